// SPDX-License-Identifier: MIT
// The supervisor as a home dashboard sees it: the state topics it adds beside
// the first ones (set points, modes, the alarm panel, each zone's flags) and
// the retained MQTT discovery messages that announce one device with its
// entities, written as JSON with Qt Core.  No connection.
#pragma once

#include "platform/interface_unit/interface_unit.h"

#include <string>
#include <utility>
#include <vector>

// One message to publish, retained: a topic and its payload.
using TopicPayload = std::pair<std::string, std::string>;

// The alarm panel's state in the dashboard's words, from what the core's
// alarm rule reports.
std::string alarmPanelState(const SupervisorReport& report);

// The dashboard's state topics under the base topic (the first topics,
// zone1, fire, heating ..., stay where and as they are).
std::vector<TopicPayload> dashboardStateTopics(const std::string& baseTopic, const SupervisorReport& report);

// Every config message of the device, in a fixed order, on the node id of
// the settings (settings.dashboard.nodeId).  `version` is the program's
// version.  No base topic or no node id: nothing to announce.
std::vector<TopicPayload> discoveryMessages(const InterfaceUnitSettings& settings, const std::string& version);

// The same topics with empty payloads: published retained, they remove the
// device from the dashboard.
std::vector<TopicPayload> discoveryRemovals(const InterfaceUnitSettings& settings);

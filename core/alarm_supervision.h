// SPDX-License-Identifier: MIT
#pragma once

#include "core/tick_snapshot.h"

struct MonitorState;

// Unit failure, fire, panic, zone delays and alarms, the audible output.
void superviseAlarms(HWND window, const TickSnapshot& snapshot);

// What the alarm rule says now, for those who show it (the dashboard): any
// alarm (a zone, fire or panic); a trip of the zone leads to its alarm, at
// once or after its delay; the zone's delay is running.
bool houseInAlarm(const MonitorState& s);
bool zoneGuarding(const MonitorState& s, int zone);
bool zoneCounting(const MonitorState& s, int zone);

// SPDX-License-Identifier: MIT
// The interface-unit link's side for the home's dashboard: the discovery
// messages after every connect, the dashboard's state topics, and the
// commands under `<base>/set/`, checked and handed to the core.
#pragma once

#include "platform/interface_unit/interface_unit.h"
#include "platform/interface_unit/link/rate_limited_lines.h"

#include <QByteArray>

#include <map>
#include <memory>
#include <string>
#include <utility>

class CodeGate;
struct ParsedCommand;
class MqttClient;

class DashboardLink {
public:
    // Reads the code file, telling the operator (owned by `owner`) when it is
    // refused.
    DashboardLink(HWND owner, const InterfaceUnitSettings& settings);
    ~DashboardLink();

    // After every connect: the discovery messages (their removal when
    // discovery is off) and the subscription to the commands.
    void connected(MqttClient& client);
    // The dashboard's state topics for a report, retained.
    void addState(const SupervisorReport& report, std::map<std::string, std::pair<QByteArray, bool>>* wanted) const;
    // True when the topic is a command's, handled here.
    bool message(const MqttClient& client, const std::string& topic, const QByteArray& payload);
    // True when the topic is a command's: a payload of `size` bytes, too long
    // for the connection to take, ignored here.
    bool tooLong(const std::string& topic, int size);
    int ignored() const { return ignored_; }
    // Each poll: the count of ignored commands not said in the last minute;
    // at the close, whatever is not said yet.
    void tellIgnored(bool closing = false);

private:
    void ignore(const std::string& topic, const QByteArray& payload, const std::string& reason);
    bool mayTell(const std::string& reason);
    void queue(const RemoteCommand& command);
    void answerPrompt(const std::string& topic, const QByteArray& payload);
    bool passesGate(const std::string& topic, const QByteArray& payload, const ParsedCommand& parsed);
    bool commandTopic(const std::string& topic) const;

    HWND owner_;
    const InterfaceUnitSettings& settings_;
    std::unique_ptr<CodeGate> gate_;
    std::string commandTopics_;  // <base>/set/#, empty without remote control
    int ignored_ = 0;
    RateLimitedLines lines_;  // by kind of reason
};

// What tests see: commands ignored (bad, retained, too early) and refused
// (wrong code, locked out) since the link was opened; commands waiting for
// the core.
int remoteCommandsIgnored();
int remoteCommandsWaiting();

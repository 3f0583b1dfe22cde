// SPDX-License-Identifier: MIT
#include "platform/interface_unit/link/dashboard_link.h"

#include "platform/interface_unit/dashboard/discovery.h"
#include "platform/interface_unit/dashboard/remote_commands.h"
#include "platform/interface_unit/link/unit_payload.h"
#include "platform/interface_unit/mqtt/mqtt_client.h"
#include "platform/interface_unit/mqtt/printable_text.h"
#include "platform/interface_unit/state_files.h"
#include "platform/prompts.h"

#include <QDateTime>

#include <cstdint>
#include <cstdio>
#include <deque>

#ifndef LOOKOUT_VERSION
// Fallback for a build that sets no version of its own; connected() passes it to
// discoveryMessages().
#define LOOKOUT_VERSION "unknown"
#endif

namespace {

// The commands accepted and not yet taken by the core, and the counts tests
// read; one link at a time.  At most one command of each kind of settings
// waits (a newer one is folded into it), and refusals, which the code's
// lock-out keeps few, up to a bound: a flood costs no memory.
std::deque<RemoteCommand> waiting;
constexpr std::size_t MOST_REFUSALS_WAITING = 64;
// Goes up together with the member ignored_, but can be read without a link object.
int ignoredCount = 0;

// The wrong codes are kept across restarts: on the wall clock.
std::int64_t wallClockMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Where the wrong codes are kept: the state folder, or nowhere (said once).
std::string keptCodesFile()
{
    std::string reason;
    const std::string folder = stateFolder(&reason);
    if (folder.empty()) {
        std::fprintf(stderr, "clookout: the wrong codes of the dashboard cannot be kept (%s); a restart forgets them\n",
                     reason.c_str());
        return std::string();
    }
    return folder + "/remote-code-failures";
}

void tellProblem(CodeGate& gate)
{
    const std::string problem = gate.takeProblem();
    if (!problem.empty())
        std::fprintf(stderr, "clookout: %s\n", problem.c_str());
}

// A topic as the error output may show it: whoever may publish under the
// command topics chooses the rest of it.
std::string printable(const std::string& topic)
{
    return printableText(QByteArray::fromStdString(topic)).toLocal8Bit().toStdString();
}

// One command more for the core.  A newer command of the same settings from
// the same side (the dashboard, a console) is folded into the one waiting.
void addWaiting(HWND owner, const RemoteCommand& command)
{
    const bool wasEmpty = waiting.empty();
    bool folded = false;
    if (remoteCommandChangesSettings(command.kind)) {
        for (RemoteCommand& earlier : waiting)
            if (earlier.kind == command.kind && earlier.fromConsole == command.fromConsole) {
                foldRemoteCommand(earlier, command);
                folded = true;
                break;
            }
    } else {
        std::size_t refusals = 0;
        for (const RemoteCommand& earlier : waiting)
            refusals += remoteCommandChangesSettings(earlier.kind) ? 0 : 1;
        folded = refusals >= MOST_REFUSALS_WAITING;  // told on stderr already
    }
    if (!folded)
        waiting.push_back(command);
    // One message for whatever waits: the core takes all of it at once.
    if (wasEmpty && !waiting.empty() && IsWindow(owner))
        PostMessage(owner, WM_REMOTE_COMMAND, 0, 0);
}

}  // namespace

DashboardLink::DashboardLink(HWND owner, const InterfaceUnitSettings& settings)
    : owner_(owner),
      settings_(settings),
      lines_([this](int unsaid, const std::string& latest) {
          std::fprintf(stderr, "clookout: %d more %s ignored since the last said, the latest: %s (%d ignored so far)\n",
                       unsaid, unsaid == 1 ? "command" : "commands", latest.c_str(), ignored_);
      })
{
    waiting.clear();
    ignoredCount = 0;
    const DashboardSettings& dashboard = settings.dashboard;
    if (!dashboard.remoteControl || settings.baseTopic.empty())
        return;
    commandTopics_ = settings.baseTopic + "/set/#";
    std::string code;
    if (!dashboard.codeFile.empty()) {
        std::string reason;
        code = readCodeFile(dashboard.codeFile, &reason);
        if (!reason.empty()) {
            std::fprintf(stderr, "clookout: the code file %s is not used: %s\n", dashboard.codeFile.c_str(),
                         reason.c_str());
            const std::string text = "The code file " + dashboard.codeFile + " is not used: " + reason +
                                     ".\n\nCommands from the dashboard that need the code are refused.";
            MessageBox(owner_, text.c_str(), "Interface Unit", MB_OK | MB_ICONEXCLAMATION);
        }
    }
    gate_ = std::make_unique<CodeGate>(std::move(code), dashboard.codeToArm, keptCodesFile());
    tellProblem(*gate_);
}

// Defined here because the header only declares CodeGate, and unique_ptr needs the complete type
// to delete it.
DashboardLink::~DashboardLink() = default;

void DashboardLink::connected(MqttClient& client)
{
    // Both branches publish retained: the broker keeps the announcements for a dashboard that
    // subscribes later, and an empty retained payload deletes the one it keeps.
    if (settings_.dashboard.discovery) {
        for (const auto& [topic, payload] : discoveryMessages(settings_, LOOKOUT_VERSION))
            client.publish(topic, QByteArray::fromStdString(payload), true);
    } else {
        // Turned off: what an earlier run announced goes from the dashboard.
        for (const auto& [topic, payload] : discoveryRemovals(settings_))
            client.publish(topic, QByteArray(), true);
    }
    if (!commandTopics_.empty())
        client.subscribe(commandTopics_);
}

// Only fills the map; Link::flush() later sends the entries that differ from what this connection
// has carried.
void DashboardLink::addState(const SupervisorReport& report,
                             std::map<std::string, std::pair<QByteArray, bool>>* wanted) const
{
    for (const auto& [topic, payload] : dashboardStateTopics(settings_.baseTopic, report))
        (*wanted)[topic] = {QByteArray::fromStdString(payload), true};
}

// Said at most once a minute for each kind of reason; the rest are counted.
bool DashboardLink::mayTell(const std::string& reason)
{
    return lines_.mayTell(RateLimitedLines::reasonKind(reason), reason);
}

void DashboardLink::tellIgnored(bool closing)
{
    lines_.tellUnsaid(closing);
}

void DashboardLink::ignore(const std::string& topic, const QByteArray& payload, const std::string& reason)
{
    ++ignored_;
    ++ignoredCount;
    if (!mayTell(reason))
        return;
    // The payload may hold a code: only its length is said.
    std::fprintf(stderr, "clookout: command ignored on %s: %s (%lld bytes; %d ignored so far)\n",
                 printable(topic).c_str(), reason.c_str(), static_cast<long long>(payload.size()), ignored_);
}

void DashboardLink::queue(const RemoteCommand& command)
{
    addWaiting(owner_, command);
}

// Compares everything but the final '#': with the base "casa-lookout" that is the 17 characters
// "casa-lookout/set/", so "casa-lookout/set" alone does not match.
bool DashboardLink::commandTopic(const std::string& topic) const
{
    // <base>/set/ and below
    return !commandTopics_.empty() &&
           topic.compare(0, commandTopics_.size() - 1, commandTopics_, 0, commandTopics_.size() - 1) == 0;
}

bool DashboardLink::tooLong(const std::string& topic, int size)
{
    if (!commandTopic(topic))
        return false;
    ++ignored_;
    ++ignoredCount;
    if (!mayTell("a payload of " + std::to_string(size) + " bytes, more than " +
                 std::to_string(LONGEST_COMMAND_PAYLOAD)))
        return true;
    std::fprintf(stderr, "clookout: command ignored on %s: a payload of %d bytes, more than %d (%d ignored so far)\n",
                 printable(topic).c_str(), size, static_cast<int>(LONGEST_COMMAND_PAYLOAD), ignored_);
    return true;
}

bool DashboardLink::message(const MqttClient& client, const std::string& topic, const QByteArray& payload)
{
    if (!commandTopic(topic))
        return false;
    // Kept on the broker from before: a retained "disarm" must not disarm at
    // every start.
    if (client.messageRetained()) {
        ignore(topic, payload, "a retained command");
        return true;
    }
    if (client.subscriptionsPending() > 0) {
        ignore(topic, payload, "the link is not ready for commands yet");
        return true;
    }
    if (promptsInUse() && topic == settings_.baseTopic + "/set/prompt") {
        answerPrompt(topic, payload);
        return true;
    }
    ParsedCommand parsed;
    std::string reason;
    if (!parseRemoteCommand(settings_.baseTopic, topic, payload.toStdString(), &parsed, &reason)) {
        ignore(topic, payload, reason);
        return true;
    }
    if (passesGate(topic, payload, parsed))
        queue(parsed.command);
    return true;
}

// Whether the code lets the command through; a refusal is said and logged,
// and counts towards the lock-out.
bool DashboardLink::passesGate(const std::string& topic, const QByteArray& payload, const ParsedCommand& parsed)
{
    bool lockedNow = false;
    const std::int64_t now = wallClockMs();
    const CodeVerdict verdict = gate_->check(parsed, now, &lockedNow);
    tellProblem(*gate_);
    switch (verdict) {
    case CodeVerdict::Accepted: return true;
    case CodeVerdict::Missing:
    case CodeVerdict::Refused: {
        ignore(topic, payload,
               !gate_->hasCode()                 ? "no code is set"
               : verdict == CodeVerdict::Missing ? "the code is missing"
                                                 : "the code is wrong");
        RemoteCommand refused;
        refused.kind = REMOTE_CODE_REFUSED;
        queue(refused);
        break;
    }
    case CodeVerdict::LockedOut: {
        const std::int64_t minutes = (gate_->lockedUntilMs() - now + 59999) / 60000;
        ignore(topic, payload,
               "too many wrong codes; coded commands are refused for " + std::to_string(minutes) + " more minutes");
        if (lockedNow) {
            RemoteCommand refused;
            refused.kind = REMOTE_CODE_REFUSED;
            queue(refused);
            RemoteCommand locked;
            locked.kind = REMOTE_LOCKED_OUT;
            queue(locked);
        }
        break;
    }
    }
    return false;
}

// "OK", or {"action": "OK", "code": "..."}: the prompt's OK, which silences
// a fire, so the code must come with it.
void DashboardLink::answerPrompt(const std::string& topic, const QByteArray& payload)
{
    ParsedCommand parsed;
    std::string reason;
    if (!parsePromptAnswer(payload.toStdString(), &parsed, &reason)) {
        ignore(topic, payload, reason);
        return;
    }
    if (!currentPrompt()) {
        ignore(topic, payload, "no prompt is open");
        return;
    }
    if (passesGate(topic, payload, parsed))
        ::answerPrompt(0, "the dashboard");
}

void queueConsoleCommand(HWND owner, const RemoteCommand& command)
{
    addWaiting(owner, command);
}

// Hands out the oldest first; on an empty queue *command is left untouched.
bool takeRemoteCommand(RemoteCommand* command)
{
    if (waiting.empty())
        return false;
    *command = waiting.front();
    waiting.pop_front();
    return true;
}

int remoteCommandsIgnored()
{
    return ignoredCount;
}

// Refusal and lock-out notices count too, as they wait in the same queue.
int remoteCommandsWaiting()
{
    return static_cast<int>(waiting.size());
}

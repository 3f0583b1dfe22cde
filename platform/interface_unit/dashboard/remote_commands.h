// SPDX-License-Identifier: MIT
// Commands from the home's dashboard: what a topic under `<base>/set/` and
// its payload ask for, whether that lowers the guard, and the code that must
// come with it.  The code is held here only, compared in constant time, and
// five wrong codes in ten minutes shut coded commands out for ten minutes.
// No toolkit, no connection: the link hands in the topic, the payload and the
// time.
#pragma once

#include "platform/interface_unit/dashboard.h"

#include <cstdint>
#include <deque>
#include <string>

// Payloads longer than this are not looked at.
constexpr std::size_t LONGEST_COMMAND_PAYLOAD = 256;

struct ParsedCommand {
    RemoteCommand command;
    bool lowersGuard = false;  // disarms, disables a zone, delays one, silences the alarm
    bool hasCode = false;
    std::string code;
    ~ParsedCommand();
};

// The command a topic and its payload ask for.  `base` is the supervisor's
// base topic.  False with the reason when the topic is not a command's or
// the payload does not fit it.
//
// Payloads: the value alone ("on", "72", "ARM_AWAY"), or a JSON object with
// the value as "value" or "action" and the code as "code".
bool parseRemoteCommand(const std::string& base, const std::string& topic, const std::string& payload,
                        ParsedCommand* parsed, std::string* reason);

// Equal texts, in a time that depends only on the length of `given`.
bool codesEqual(const std::string& given, const std::string& code);

// The first line of the code file, which must be a regular file of the
// user's own that nobody else can read or change.  Empty with the reason
// otherwise (and for an empty first line).
std::string readCodeFile(const std::string& path, std::string* reason);

enum class CodeVerdict {
    Accepted,   // no code needed, or the right one given
    Refused,    // a wrong code, or none
    LockedOut,  // too many wrong codes lately
};

// The code and the wrong codes of the last ten minutes.
class CodeGate {
public:
    CodeGate(std::string code, bool codeToArm);
    ~CodeGate();
    CodeGate(const CodeGate&) = delete;
    CodeGate& operator=(const CodeGate&) = delete;

    // `nowMs` is a steady clock in milliseconds.  `lockedNow` is set when
    // this refusal is the one that began a lock-out.
    CodeVerdict check(const ParsedCommand& command, std::int64_t nowMs, bool* lockedNow);
    bool hasCode() const { return !code_.empty(); }

    static constexpr int WRONG_CODES = 5;
    static constexpr std::int64_t WINDOW_MS = 10 * 60 * 1000;
    static constexpr std::int64_t LOCK_OUT_MS = 10 * 60 * 1000;

private:
    std::string code_;
    bool codeToArm_;
    std::deque<std::int64_t> wrong_;
    std::int64_t lockedUntil_ = 0;
    bool locked_ = false;
};

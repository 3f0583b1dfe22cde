// SPDX-License-Identifier: MIT
// Commands from the home's dashboard: what a topic under `<base>/set/` and
// its payload ask for, whether that lowers the guard, and the code that must
// come with it.  The code is held here only, compared in constant time, and
// wrong codes shut coded commands out for a while (CodeGate).  JSON is read
// with Qt Core; no connection: the link hands in the topic, the payload and
// the time.
#pragma once

#include "platform/interface_unit/dashboard.h"

#include <cstdint>
#include <deque>
#include <string>

// Payloads longer than this are not looked at.
constexpr std::size_t LONGEST_COMMAND_PAYLOAD = 256;

struct ParsedCommand {
    RemoteCommand command;
    bool lowersGuard = false;  // disarms, disables a zone, delays one, turns Audible Mode off
    bool hasCode = false;
    std::string code;
    ~ParsedCommand();
};

// The command a topic and its payload ask for.  `base` is the supervisor's
// base topic.  False with the reason when the topic is not a command's or
// the payload does not fit it.
//
// Payloads: the value alone ("on", "72", "ARM_AWAY"), or a JSON object with
// the value as "value" or "action" and the code as "code", and no other
// member.
bool parseRemoteCommand(const std::string& base, const std::string& topic, const std::string& payload,
                        ParsedCommand* parsed, std::string* reason);

// The answer to an open prompt on `<base>/set/prompt`: "OK", or a JSON object
// as a command's with the action (or value) OK and the code.  False with the
// reason for anything else.
bool parsePromptAnswer(const std::string& payload, ParsedCommand* parsed, std::string* reason);

// Equal texts, in a time that depends only on the length of `given`.
bool codesEqual(const std::string& given, const std::string& code);

// The first line of the code file, which must be a regular file of the
// user's own that nobody else can read or change.  Empty with the reason
// otherwise (and for an empty first line).
std::string readCodeFile(const std::string& path, std::string* reason);

enum class CodeVerdict {
    Accepted,   // no code needed, or the right one given
    Missing,    // the code is needed and none came: not counted as wrong
    Refused,    // a wrong code
    LockedOut,  // too many wrong codes lately
};

// The code, the wrong codes of the last ten minutes and the lock-out, kept
// in a file of the user's own so that a restart keeps them.  Five wrong
// codes within ten minutes lock coded commands out for ten minutes; each
// lock-out after it for twice as long as the one before, up to a day; the
// right code begins again at ten minutes.
class CodeGate {
public:
    // `keptFile`: where the wrong codes and the lock-out are kept (empty:
    // only in memory); read here, written after each change.
    CodeGate(std::string code, bool codeToArm, std::string keptFile = std::string());
    ~CodeGate();
    CodeGate(const CodeGate&) = delete;
    CodeGate& operator=(const CodeGate&) = delete;

    // `nowMs` is the wall clock in milliseconds (so that it means the same
    // after a restart).  `lockedNow` is set when this refusal is the one that
    // began a lock-out.
    CodeVerdict check(const ParsedCommand& command, std::int64_t nowMs, bool* lockedNow);
    bool hasCode() const { return !code_.empty(); }
    // When the lock-out ends (0: none yet), on the clock of check().
    std::int64_t lockedUntilMs() const { return lockedUntil_; }
    // What went wrong with the kept file since the last call, to be told; "" when nothing.
    std::string takeProblem();

    static constexpr int WRONG_CODES = 5;
    static constexpr std::int64_t WINDOW_MS = 10 * 60 * 1000;
    static constexpr std::int64_t FIRST_LOCK_OUT_MS = 10 * 60 * 1000;
    static constexpr std::int64_t LONGEST_LOCK_OUT_MS = 24 * 60 * 60 * 1000;

private:
    std::int64_t nextLockOutMs() const;
    void keep();

    std::string code_;
    bool codeToArm_;
    std::string keptFile_;
    std::deque<std::int64_t> wrong_;
    std::int64_t lockedUntil_ = 0;
    int lockOuts_ = 0;  // since the right code was last given
    std::string problem_;
    bool keepFailed_ = false;
};

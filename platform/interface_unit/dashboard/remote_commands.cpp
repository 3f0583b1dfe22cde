// SPDX-License-Identifier: MIT
#include "platform/interface_unit/dashboard/remote_commands.h"
#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Wipes a text that held the code before its memory is given back.
void wipe(std::string& text)
{
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A flat JSON object of strings, numbers, true, false and null: each member's
// text (a string without its quotes).  Nesting is refused: no command needs it.
class FlatJson {
public:
    explicit FlatJson(const std::string& text) : s_(text) {}
    bool parse(std::map<std::string, std::string>* members, std::string* reason)
    {
        blanks();
        if (!take('{'))
            return fail(reason, "not a JSON object");
        blanks();
        if (take('}'))
            return end(reason);
        while (true) {
            std::string key, value;
            blanks();
            if (!string(&key))
                return fail(reason, "malformed JSON");
            blanks();
            if (!take(':'))
                return fail(reason, "malformed JSON");
            blanks();
            if (peek() == '"') {
                if (!string(&value))
                    return fail(reason, "malformed JSON");
            } else if (!scalar(&value)) {
                return fail(reason, "malformed JSON");
            }
            if (members->count(key))
                return fail(reason, "a member given twice");
            (*members)[key] = value;
            blanks();
            if (take(','))
                continue;
            if (take('}'))
                return end(reason);
            return fail(reason, "malformed JSON");
        }
    }

private:
    char peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }
    bool take(char c)
    {
        if (peek() != c || at_ >= s_.size())
            return false;
        ++at_;
        return true;
    }
    void blanks()
    {
        while (at_ < s_.size() && std::strchr(" \t\r\n", s_[at_]))
            ++at_;
    }
    bool string(std::string* out)
    {
        if (!take('"'))
            return false;
        while (at_ < s_.size()) {
            const char c = s_[at_++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (at_ >= s_.size())
                return false;
            const char e = s_[at_++];
            const char* const from = "\"\\/bfnrt";
            const char* const to = "\"\\/\b\f\n\r\t";
            const char* found = std::strchr(from, e);
            if (!found || e == '\0')
                return false;  // \u and anything else: no command needs them
            *out += to[found - from];
        }
        return false;
    }
    bool scalar(std::string* out)
    {
        const std::size_t start = at_;
        while (at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) || std::strchr("+-.", s_[at_])))
            ++at_;
        *out = s_.substr(start, at_ - start);
        if (*out == "true" || *out == "false" || *out == "null")
            return true;
        if (out->empty())
            return false;
        char* end = nullptr;
        errno = 0;
        std::strtod(out->c_str(), &end);
        return errno == 0 && end && *end == '\0';
    }
    bool end(std::string* reason)
    {
        blanks();
        return at_ == s_.size() || fail(reason, "text after the JSON object");
    }
    static bool fail(std::string* reason, const char* why)
    {
        *reason = why;
        return false;
    }

    const std::string& s_;
    std::size_t at_ = 0;
};

// A whole number from low to high: "72", "72.0" (what a dashboard's slider sends).
bool wholeNumber(const std::string& text, int low, int high, int16_t* value)
{
    if (text.empty() || text.size() > 8)
        return false;
    std::size_t i = 0;
    int n = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        n = n * 10 + (text[i++] - '0');
    if (i == 0)
        return false;
    if (i < text.size()) {
        if (text[i++] != '.' || i == text.size())
            return false;
        for (; i < text.size(); ++i)
            if (text[i] != '0')
                return false;
    }
    if (n < low || n > high)
        return false;
    *value = static_cast<int16_t>(n);
    return true;
}

bool onOff(const std::string& text, int16_t* value)
{
    const std::string word = lower(text);
    if (word == "on" || word == "1" || word == "true") {
        *value = 1;
        return true;
    }
    if (word == "off" || word == "0" || word == "false") {
        *value = 0;
        return true;
    }
    return false;
}

int modeIndex(const std::string& text, const char* const (&names)[3])
{
    const std::string word = lower(text);
    for (int i = 0; i < 3; ++i)
        if (word == names[i])
            return i;
    return -1;
}

}  // namespace

ParsedCommand::~ParsedCommand()
{
    wipe(code);
}

bool parseRemoteCommand(const std::string& base, const std::string& topic, const std::string& payload,
                        ParsedCommand* parsed, std::string* reason)
{
    const std::string prefix = base + "/set/";
    if (base.empty() || topic.compare(0, prefix.size(), prefix) != 0) {
        *reason = "not a command topic";
        return false;
    }
    if (payload.size() > LONGEST_COMMAND_PAYLOAD) {
        *reason = "a payload of " + std::to_string(payload.size()) + " bytes, more than " +
                  std::to_string(LONGEST_COMMAND_PAYLOAD);
        return false;
    }
    const std::string what = topic.substr(prefix.size());

    std::string value = trimmed(payload);
    if (!value.empty() && value[0] == '{') {
        std::map<std::string, std::string> members;
        if (!FlatJson(value).parse(&members, reason))
            return false;
        const bool hasValue = members.count("value"), hasAction = members.count("action");
        if (hasValue == hasAction) {
            *reason = "a JSON command needs either \"value\" or \"action\"";
            for (auto& [key, text] : members)
                wipe(text);
            return false;
        }
        value = hasValue ? members["value"] : members["action"];
        if (members.count("code")) {
            // An empty or absent code is none ("None" is what a dashboard
            // sends when it asked for none).
            const std::string& code = members["code"];
            if (!code.empty() && code != "null" && code != "None") {
                parsed->hasCode = true;
                parsed->code = code;
            }
        }
        for (auto& [key, text] : members)
            wipe(text);
        value = trimmed(value);
    }

    RemoteCommand& c = parsed->command;
    int16_t flag = 0;
    if (what == "alarm") {
        const std::string action = lower(value);
        c.kind = REMOTE_ALARMS;
        if (action == "arm_away") {
            for (int zone = 0; zone < 4; ++zone)
                c.zoneEnabled[zone] = 1;
        } else if (action == "disarm") {
            for (int zone = 0; zone < 4; ++zone)
                c.zoneEnabled[zone] = c.zoneDelayed[zone] = 0;
            parsed->lowersGuard = true;
        } else {
            *reason = "neither ARM_AWAY nor DISARM";
            return false;
        }
        return true;
    }
    if (what.size() > 5 && what.compare(0, 4, "zone") == 0 && what[4] >= '1' && what[4] <= '4' && what[5] == '/') {
        const int zone = what[4] - '1';
        const std::string flagName = what.substr(6);
        if (flagName != "enabled" && flagName != "delayed") {
            *reason = "not a command topic";
            return false;
        }
        if (!onOff(value, &flag)) {
            *reason = "neither on nor off";
            return false;
        }
        c.kind = REMOTE_ALARMS;
        // As in the dialog: a delayed zone is enabled, a disabled one not delayed.
        if (flagName == "enabled") {
            c.zoneEnabled[zone] = flag;
            if (flag == 0)
                c.zoneDelayed[zone] = 0;
            parsed->lowersGuard = flag == 0;
        } else {
            c.zoneDelayed[zone] = flag;
            if (flag == 1)
                c.zoneEnabled[zone] = 1;
            parsed->lowersGuard = flag == 1;  // the alarm waits 30 seconds
        }
        return true;
    }
    if (what == "audible") {
        if (!onOff(value, &flag)) {
            *reason = "neither on nor off";
            return false;
        }
        c.kind = REMOTE_ALARMS;
        c.audibleOn = flag;
        parsed->lowersGuard = flag == 0;
        return true;
    }
    if (what == "temperature/target" || what == "humidity/target") {
        c.kind = what[0] == 't' ? REMOTE_TEMPERATURE : REMOTE_HUMIDITY;
        if (!wholeNumber(value, 50, 90, &c.setPoint)) {
            *reason = "not a whole number from 50 to 90";
            return false;
        }
        return true;
    }
    if (what == "temperature/mode") {
        static const char* const names[3] = {"off", "heat", "cool"};
        c.kind = REMOTE_TEMPERATURE;
        c.mode = static_cast<int16_t>(modeIndex(value, names));
        if (c.mode < 0) {
            *reason = "neither off, heat nor cool";
            return false;
        }
        return true;
    }
    if (what == "humidity/mode") {
        static const char* const names[3] = {"off", "on", "controlled"};
        c.kind = REMOTE_HUMIDITY;
        c.mode = static_cast<int16_t>(modeIndex(value, names));
        if (c.mode < 0) {
            *reason = "neither off, on nor controlled";
            return false;
        }
        return true;
    }
    if (what == "humidity/power") {
        // The dashboard's humidifier switched on: humidity follows the heating.
        if (!onOff(value, &flag)) {
            *reason = "neither on nor off";
            return false;
        }
        c.kind = REMOTE_HUMIDITY;
        c.mode = flag == 1 ? 2 : 0;
        return true;
    }
    *reason = "not a command topic";
    return false;
}

bool codesEqual(const std::string& given, const std::string& code)
{
    if (code.empty())
        return false;
    volatile unsigned char difference = given.size() == code.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference = difference | static_cast<unsigned char>(given[i] ^ code[i % code.size()]);
    return difference == 0;
}

std::string readCodeFile(const std::string& path, std::string* reason)
{
    reason->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *reason = std::string("it cannot be opened (") + std::strerror(errno) + ")";
        return std::string();
    }
    std::string code;
    *reason = privateFileProblem(fd, Privacy::Secret);
    if (reason->empty()) {
        char buffer[1024];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            *reason = std::string("it cannot be read (") + std::strerror(errno) + ")";
        } else {
            code.assign(buffer, static_cast<std::size_t>(count));
            const auto end = code.find_first_of("\r\n");
            if (end != std::string::npos)
                code.resize(end);
            if (code.empty())
                *reason = "its first line is empty";
        }
        volatile char* p = buffer;
        for (std::size_t i = 0; i < sizeof buffer; ++i)
            p[i] = 0;
    }
    ::close(fd);
    return code;
}

CodeGate::CodeGate(std::string code, bool codeToArm) : code_(std::move(code)), codeToArm_(codeToArm) {}

CodeGate::~CodeGate()
{
    wipe(code_);
}

CodeVerdict CodeGate::check(const ParsedCommand& command, std::int64_t nowMs, bool* lockedNow)
{
    *lockedNow = false;
    if (!command.lowersGuard && !codeToArm_)
        return CodeVerdict::Accepted;
    if (locked_ && nowMs < lockedUntil_)
        return CodeVerdict::LockedOut;
    locked_ = false;
    if (command.hasCode && codesEqual(command.code, code_)) {
        wrong_.clear();
        return CodeVerdict::Accepted;
    }
    while (!wrong_.empty() && nowMs - wrong_.front() >= WINDOW_MS)
        wrong_.pop_front();
    wrong_.push_back(nowMs);
    if (static_cast<int>(wrong_.size()) >= WRONG_CODES) {
        wrong_.clear();
        locked_ = true;
        lockedUntil_ = nowMs + LOCK_OUT_MS;
        *lockedNow = true;
        return CodeVerdict::LockedOut;
    }
    return CodeVerdict::Refused;
}

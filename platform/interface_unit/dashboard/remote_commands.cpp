// SPDX-License-Identifier: MIT
#include "platform/interface_unit/dashboard/remote_commands.h"
#include "platform/private_file.h"

#include "platform/interface_unit/state_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Wipes a text that held the code before its memory is given back.
void wipe(std::string& text)
{
    // Written through a volatile pointer, as the compiler could otherwise drop the zeros: nothing
    // reads the bytes again before they are released.
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

// The same for the Qt copy of a payload. data() gives a shared QByteArray a copy of its own first,
// so the array has to be the only holder of its bytes for the wipe to reach them.
void wipe(QByteArray& bytes)
{
    volatile char* p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = 0;
    bytes.clear();
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 may have.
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

// A raw control character in a string, or a member given twice, make the
// text no command, though Qt's reader lets the first through and keeps only
// the last of the second.  `text` is JSON that reader has read whole, with
// no nesting: each member is one colon outside the strings.
bool membersAsWritten(const std::string& text, int members)
{
    // {"value":"a:b","code":"1"} has two colons outside its strings and two members, so it passes.
    // {"code":"1","code":"2"} also has two colons, but the reader kept one member, so it is
    // refused.
    bool inString = false;
    int colons = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            // Skips the escaped character, so that \" does not end the string and a colon after it
            // is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ':') {
            ++colons;
        }
    }
    return colons == members;
}

// A member's value as the commands read it: a string as it is, a number in
// digits, true, false; null is none.
std::string scalarText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString().toStdString();
    case QJsonValue::Bool: return value.toBool() ? "true" : "false";
    case QJsonValue::Double: {
        // The lowest 64-bit number stands for "not whole". 72 and 72.0 both come out as "72",
        // which wholeNumber() and onOff() can read; 72.5 takes the line below and stays "72.5", to
        // be refused there.
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        if (whole != std::numeric_limits<qint64>::min())
            return std::to_string(whole);
        return QString::number(value.toDouble(), 'g', 17).toStdString();
    }
    // Null and an absent member both end here, which is how a command without a code gets an empty
    // one.
    default: return std::string();
    }
}

// A JSON object of "value" or "action" and "code", each a string, number,
// true, false or null: the value and the code as text.
bool jsonCommand(const std::string& text, std::string* value, bool* hasCode, std::string* code, std::string* reason)
{
    // On false, *reason says why. The order of the checks matters: nesting is ruled out before
    // membersAsWritten() runs, because its count of colons holds only for a flat object.
    QJsonParseError error{};
    QByteArray bytes = QByteArray::fromStdString(text);
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // The payload may hold the code, so this copy is wiped as soon as it is parsed, before a
    // return can skip it.
    wipe(bytes);
    if (error.error != QJsonParseError::NoError) {
        *reason = "malformed JSON";
        return false;
    }
    if (!document.isObject()) {
        *reason = "not a JSON object";
        return false;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (key != QLatin1String("value") && key != QLatin1String("action") && key != QLatin1String("code")) {
            *reason = "a member other than \"value\", \"action\" and \"code\"";
            return false;
        }
        if (it.value().isObject() || it.value().isArray()) {
            *reason = "malformed JSON";  // no command nests
            return false;
        }
    }
    if (!membersAsWritten(text, static_cast<int>(object.size()))) {
        *reason = "a member given twice, or a control character in a string";
        return false;
    }
    const bool hasValue = object.contains(QLatin1String("value"));
    // Equal answers mean that both members are there or neither is; exactly one has to name what
    // is asked.
    if (hasValue == object.contains(QLatin1String("action"))) {
        *reason = "a JSON command needs either \"value\" or \"action\"";
        return false;
    }
    *value = scalarText(object.value(QLatin1String(hasValue ? "value" : "action")));
    // An empty or absent code is none ("None" is what a dashboard sends when
    // it asked for none).
    const QJsonValue given = object.value(QLatin1String("code"));
    *code = scalarText(given);
    *hasCode = !code->empty() && *code != "None";
    // Clears the word "None", so that without a code the field is empty as well as hasCode being
    // false.
    if (!*hasCode)
        wipe(*code);
    return true;
}

// A whole number from low to high: "72", "72.0" (what a dashboard's slider sends).
bool wholeNumber(const std::string& text, int low, int high, int16_t* value)
{
    // Eight characters keep n at 99999999 or less, so the sum below cannot overflow an int.
    if (text.empty() || text.size() > 8)
        return false;
    std::size_t i = 0;
    int n = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        n = n * 10 + (text[i++] - '0');
    // No digit at the start: this refuses "-5", "+5" and ".5".
    if (i == 0)
        return false;
    if (i < text.size()) {
        // "72.0" leaves i at the point and then finds only zeros, so it passes as 72. "72." has
        // nothing after the point and "72.5" a digit other than zero; both are refused rather than
        // rounded.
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

// Takes what scalarText() makes of JSON true and 1 as well as the bare words, in any case. On
// false *value is left as it was.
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

// The number of the mode is its place in the list. The names have to be lower case, as only the
// given text is lowered. -1 for an unknown name is also RemoteCommand's "leave as it is", so the
// caller must refuse it and not pass it on.
int16_t modeIndex(const std::string& text, const char* const (&names)[3])
{
    const std::string word = lower(text);
    for (int i = 0; i < 3; ++i)
        if (word == names[i])
            return static_cast<int16_t>(i);
    return -1;
}

// A command's value, bare or in a JSON object with its code: the one way
// every command and the prompt's answer are read.
bool commandValue(const std::string& payload, ParsedCommand* parsed, std::string* value, std::string* reason)
{
    // Tested before anything is copied or parsed, so that an overlong payload costs no more than
    // this comparison.
    if (payload.size() > LONGEST_COMMAND_PAYLOAD) {
        *reason = "a payload of " + std::to_string(payload.size()) + " bytes, more than " +
                  std::to_string(LONGEST_COMMAND_PAYLOAD);
        return false;
    }
    *value = trimmed(payload);
    if (!value->empty() && (*value)[0] == '{') {
        // A payload that starts with a brace is JSON and may hold the code. It goes into a string
        // of its own, which is wiped whether or not it could be read; *value then takes only the
        // command's word. A bare payload leaves the code fields of parsed untouched.
        std::string json;
        json.swap(*value);
        const bool ok = jsonCommand(json, value, &parsed->hasCode, &parsed->code, reason);
        wipe(json);
        if (!ok)
            return false;
        *value = trimmed(*value);
    }
    return true;
}

}  // namespace

// The code lives no longer than the command it came with, whichever way the command ends.
ParsedCommand::~ParsedCommand()
{
    wipe(code);
}

// Goes from topic to payload to meaning. Only the fields a command speaks of are set; the others
// stay -1, which foldRemoteCommand() relies on. lowersGuard is raised here and judged later by
// CodeGate::check(), so true means well formed, not permitted. After false, parsed may be partly
// filled and must not be used.
bool parseRemoteCommand(const std::string& base, const std::string& topic, const std::string& payload,
                        ParsedCommand* parsed, std::string* reason)
{
    const std::string prefix = base + "/set/";
    // An empty base is refused by itself, since the prefix would then be just "/set/" and could
    // match a topic that belongs to no install.
    if (base.empty() || topic.compare(0, prefix.size(), prefix) != 0) {
        *reason = "not a command topic";
        return false;
    }
    // With the base "house", the topic "house/set/zone2/delayed" leaves "zone2/delayed".
    const std::string what = topic.substr(prefix.size());

    std::string value;
    if (!commandValue(payload, parsed, &value, reason))
        return false;

    RemoteCommand& c = parsed->command;
    int16_t flag = 0;
    if (what == "alarm") {
        const std::string action = lower(value);
        c.kind = REMOTE_ALARMS;
        if (action == "arm_away") {
            // The delays stay -1, so arming keeps the delay each zone already has.
            for (int zone = 0; zone < 4; ++zone)
                c.zoneEnabled[zone] = 1;
        } else if (action == "disarm") {
            // Clears the delays with the zones, as a disabled zone must not stay delayed.
            for (int zone = 0; zone < 4; ++zone)
                c.zoneEnabled[zone] = c.zoneDelayed[zone] = 0;
            parsed->lowersGuard = true;
        } else {
            *reason = "neither ARM_AWAY nor DISARM";
            return false;
        }
        return true;
    }
    // The length is tested first so that what[4] and what[5] exist. "zone2/delayed" gives index 1;
    // "zone5/enabled" falls through to the last refusal.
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
            // Only disabling touches the delay; a zone that is enabled keeps the one it has.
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
        // Switching the sound off makes an alarm easier to miss, so it counts as lowering the
        // guard; switching it on does not.
        parsed->lowersGuard = flag == 0;
        return true;
    }
    if (what == "temperature/target" || what == "humidity/target") {
        // The first letter is enough, as only the two topics tested above get here. lowersGuard is
        // not raised for set points or modes, so they need the code only when codeToArm is on.
        c.kind = what[0] == 't' ? REMOTE_TEMPERATURE : REMOTE_HUMIDITY;
        const SetPointRange range = c.kind == REMOTE_TEMPERATURE ? TEMPERATURE_SET_POINTS : HUMIDITY_SET_POINTS;
        if (!wholeNumber(value, range.lowest, range.highest, &c.setPoint)) {
            *reason =
                "not a whole number from " + std::to_string(range.lowest) + " to " + std::to_string(range.highest);
            return false;
        }
        return true;
    }
    if (what == "temperature/mode" || what == "humidity/mode") {
        const bool temperature = what[0] == 't';
        const auto& names = temperature ? TEMPERATURE_MODE_NAMES : HUMIDITY_MODE_NAMES;
        c.kind = temperature ? REMOTE_TEMPERATURE : REMOTE_HUMIDITY;
        c.mode = modeIndex(value, names);
        // A -1 let through would be a command that changes nothing, accepted without a word.
        if (c.mode < 0) {
            *reason = std::string("neither ") + names[0] + ", " + names[1] + " nor " + names[2];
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
        // Switching on always picks "controlled"; mode 1, "on", can be reached only through
        // humidity/mode.
        c.mode = flag == 1 ? 2 : 0;
        return true;
    }
    *reason = "not a command topic";
    return false;
}

// Takes "OK" in any case, bare or as {"action":"OK","code":"..."}. A bare OK parses too, but
// carries no code, so CodeGate::check() answers Missing. The RemoteCommand inside parsed is not
// filled in.
bool parsePromptAnswer(const std::string& payload, ParsedCommand* parsed, std::string* reason)
{
    // The prompt's OK silences a fire, so it asks for the code as the
    // commands that lower the guard do, read as theirs are.
    parsed->lowersGuard = true;
    std::string value;
    if (!commandValue(payload, parsed, &value, reason))
        return false;
    if (lower(value) != "ok") {
        *reason = "not an answer to the prompt (OK)";
        return false;
    }
    return true;
}

bool codesEqual(const std::string& given, const std::string& code)
{
    // An empty code would match an empty answer, and the remainder below would divide by zero.
    if (code.empty())
        return false;
    // Differences are only ever added, and the loop runs over the whole of the given text, so the
    // time taken does not tell how many leading characters were right. With "123" against "1234"
    // the length alone sets it to 1, and nothing later brings it back to 0.
    volatile unsigned char difference = given.size() == code.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference = difference | static_cast<unsigned char>(given[i] ^ code[i % code.size()]);
    return difference == 0;
}

// Returns the first line of the file, or "" with the reason. The checks are made on the open
// descriptor, not on the path, so the file that was checked is the file that is read.
std::string readCodeFile(const std::string& path, std::string* reason)
{
    reason->clear();
    // O_NONBLOCK keeps a pipe put in the file's place from holding up the program at open,
    // O_NOCTTY keeps a terminal from becoming its controlling one, and O_CLOEXEC keeps the
    // descriptor from programs it starts.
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
            // Cuts at CR as well as LF, so a file with Windows line ends gives the same code.
            // Spaces are kept: they belong to the code.
            const auto end = code.find_first_of("\r\n");
            if (end != std::string::npos)
                code.resize(end);
            if (code.empty())
                *reason = "its first line is empty";
        }
        // The buffer still holds the code and lies on the stack, where later calls could find it.
        volatile char* p = buffer;
        for (std::size_t i = 0; i < sizeof buffer; ++i)
            p[i] = 0;
    }
    ::close(fd);
    return code;
}

namespace {

// The kept file: "lock-outs N", "locked-until MS", "wrong MS MS ..." (the
// wall clock in milliseconds), one a line.
std::string keptText(int lockOuts, std::int64_t lockedUntil, const std::deque<std::int64_t>& wrong)
{
    // One lock-out and two wrong codes since give "lock-outs 1", "locked-until 5000" and "wrong
    // 7000 8000" on three lines. readKept() takes exactly this form, so the two have to change
    // together.
    std::string text =
        "lock-outs " + std::to_string(lockOuts) + "\nlocked-until " + std::to_string(lockedUntil) + "\nwrong";
    for (const std::int64_t at : wrong)
        text += " " + std::to_string(at);
    return text + "\n";
}

// lockOuts and lockedUntil are written only when the whole text was understood, but wrong may be
// left half filled after false; the constructor therefore resets all three.
bool readKept(const std::string& text, int* lockOuts, std::int64_t* lockedUntil, std::deque<std::int64_t>* wrong)
{
    long long outs = 0, until = 0;
    int used = 0;
    // sscanf returns 2 even when the word "wrong" does not follow the numbers, as %n is not
    // counted. Only used staying 0 shows that the text broke off before it.
    if (std::sscanf(text.c_str(), "lock-outs %lld\nlocked-until %lld\nwrong%n", &outs, &until, &used) != 2 ||
        used == 0 || outs < 0 || outs > 64 || until < 0)
        return false;
    const char* p = text.c_str() + used;
    wrong->clear();
    while (*p == ' ') {
        char* end = nullptr;
        errno = 0;
        const long long at = std::strtoll(p + 1, &end, 10);
        // end == p + 1 means that no number followed the space. The limit on the count keeps a
        // damaged file from filling the list beyond what check() would ever keep.
        if (errno != 0 || end == p + 1 || at < 0 || wrong->size() >= CodeGate::WRONG_CODES)
            return false;
        wrong->push_back(at);
        p = end;
    }
    if (std::strcmp(p, "\n") != 0)
        return false;
    *lockOuts = static_cast<int>(outs);
    *lockedUntil = until;
    return true;
}

}  // namespace

// Takes up the counts of the run before, so that a restart neither ends a lock-out nor gives new
// tries. An empty keptFile keeps them in memory only. A file that is missing is the normal first
// start and no problem; one refused or not understood is told through takeProblem().
CodeGate::CodeGate(std::string code, bool codeToArm, std::string keptFile)
    : code_(std::move(code)),
      codeToArm_(codeToArm),
      keptFile_(std::move(keptFile))
{
    if (keptFile_.empty())
        return;
    std::string text, reason;
    switch (readPrivateFile(keptFile_, 4096, &text, &reason)) {
    case PrivateFile::Read:
        if (!readKept(text, &lockOuts_, &lockedUntil_, &wrong_)) {
            lockOuts_ = 0;
            lockedUntil_ = 0;
            wrong_.clear();
            problem_ = "the wrong codes kept in " + keptFile_ + " are not understood; they are counted afresh";
        }
        break;
    case PrivateFile::Missing: break;
    case PrivateFile::Refused:
        problem_ = "the wrong codes kept in " + keptFile_ + " are not used (" + reason + "); they are counted afresh";
        break;
    }
}

CodeGate::~CodeGate()
{
    wipe(code_);
}

// Called after each change of the counts, so the file follows what is in memory. A failed write
// changes nothing in memory: the gate goes on counting for this run.
void CodeGate::keep()
{
    std::string reason;
    if (keptFile_.empty() || writePrivateFile(keptFile_, keptText(lockOuts_, lockedUntil_, wrong_), &reason))
        return;
    if (!keepFailed_)  // told once; it is tried again at the next change
        problem_ = "the wrong codes cannot be kept in " + keptFile_ + " (" + reason + "); a restart forgets them";
    keepFailed_ = true;
}

std::int64_t CodeGate::nextLockOutMs() const
{
    // Doubles once for each lock-out so far: the first lasts FIRST_LOCK_OUT_MS, the second twice
    // that, the fourth eight times, up to LONGEST_LOCK_OUT_MS. The loop stops at that limit, so a
    // high count cannot make the length overflow.
    std::int64_t length = FIRST_LOCK_OUT_MS;
    for (int i = 0; i < lockOuts_ && length < LONGEST_LOCK_OUT_MS; ++i)
        length *= 2;
    return std::min(length, LONGEST_LOCK_OUT_MS);
}

std::string CodeGate::takeProblem()
{
    std::string problem;
    // The swap empties the member, so each problem is handed out once and "" means there is
    // nothing new to tell.
    problem.swap(problem_);
    return problem;
}

// Decides whether a parsed command may be carried out. A command without a code is answered before
// the lock-out is looked at and is not counted as a wrong try. *lockedNow is true only for the
// call that starts a lock-out, so the caller can tell that moment from later refusals.
CodeVerdict CodeGate::check(const ParsedCommand& command, std::int64_t nowMs, bool* lockedNow)
{
    *lockedNow = false;
    if (!command.lowersGuard && !codeToArm_)
        return CodeVerdict::Accepted;
    // A dashboard's switch or thermostat sends none: nobody guessed.
    if (!command.hasCode)
        return CodeVerdict::Missing;
    // While locked, even the right code is refused, and tries are neither compared nor counted, so
    // they do not prolong the lock-out.
    if (nowMs < lockedUntil_) {
        // A clock set back never locks for longer than the longest lock-out.
        if (lockedUntil_ - nowMs > LONGEST_LOCK_OUT_MS) {
            lockedUntil_ = nowMs + LONGEST_LOCK_OUT_MS;
            keep();
        }
        return CodeVerdict::LockedOut;
    }
    if (codesEqual(command.code, code_)) {
        // Writes the file only when there is something to forget; otherwise each right code would
        // cost a write.
        if (!wrong_.empty() || lockOuts_ > 0 || lockedUntil_ > 0) {
            wrong_.clear();
            lockOuts_ = 0;
            lockedUntil_ = 0;
            keep();
        }
        return CodeVerdict::Accepted;
    }
    // Drops the oldest tries that have left the window, and those that lie ahead of now because
    // the clock was set back; the loop ends at the first one that still counts.
    while (!wrong_.empty() && (nowMs - wrong_.front() >= WINDOW_MS || wrong_.front() > nowMs))
        wrong_.pop_front();
    wrong_.push_back(nowMs);
    if (static_cast<int>(wrong_.size()) >= WRONG_CODES) {
        // The tries start again from none after the lock-out, but lockOuts_ stays until a right
        // code comes, so the next lock-out is longer.
        wrong_.clear();
        // The length has to be taken before the count goes up: with lockOuts_ at 0 it is the first
        // length, not twice it.
        lockedUntil_ = nowMs + nextLockOutMs();
        ++lockOuts_;
        *lockedNow = true;
        keep();
        return CodeVerdict::LockedOut;
    }
    // Kept before the answer is given, so a restart between two tries does not lose this one.
    keep();
    return CodeVerdict::Refused;
}

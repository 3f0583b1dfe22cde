// SPDX-License-Identifier: MIT
#include "storage/event_log.h"

#include "core/history_hook.h"
#include "core/monitor_state.h"
#include "platform/clock.h"
#include "platform/file_names.h"
#include "platform/private_file.h"
#include "storage/log_record.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const LOG_FILE = "LOGFILE.DAT";
const char* const BACKUP_FILE = "LOGFILE.BAK";

// Records that arrived while a logEvent was still running (from a tick nested
// inside one of its message boxes), written in order by the outer call.
struct HeldRecord {
    char text[RECORD_TEXT_LENGTH + 1];
};

// Records whose write failed (a full disk) wait, in order and up to about a
// generation of them, and are tried again before the next record and at the
// end of each tick: they go out as soon as there is room again.
constexpr std::size_t MOST_RECORDS_WAITING = LOG_SIZE_LIMIT / RECORD_LENGTH;

struct LogWriter {
    bool running = false;
    HeldRecord current{};  // the record being written, until it is
    bool currentPending = false;
    std::deque<HeldRecord> held;
    std::deque<HeldRecord> waiting;  // written before, but the write failed
    bool unwritableReported = false;
    std::string refusedBecause;  // why the log last found was not used, or ""
    // The box telling that the log cannot be written (its text) is shown
    // once the writing is over, and inside a tick once the tick's readings
    // have gone out: a failed write costs no reading, no report and no later
    // record.
    bool unwritableBoxDue = false;
    std::string unwritableText;
    int ticks = 0;  // ticks running, nested ones included
};

LogWriter& writer()
{
    static LogWriter instance;
    return instance;
}

// How the log was found when it was opened.
enum class Found {
    Opened,      // a regular file, open
    Missing,     // no such file
    Unreadable,  // there, but it cannot be opened for reading
    Unusable,    // not a file the log can be kept in: read-only, a folder,
                 // a FIFO, a device, a socket, a dangling link or a link to
                 // anything but a regular file, another user's file or one
                 // others may change
};

struct OpenLog {
    Found found = Found::Missing;
    int fd = -1;
    off_t size = 0;
    std::string path;  // the name it was found by
};

// Nothing the log opens may block (a FIFO in its place would wait for ever
// for its other end) or become the terminal; a link is only followed on
// purpose, below.
constexpr int OPEN_FLAGS = O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

enum class Make {
    No,
    Now,  // known to be missing: made without looking first
};

// Opens the file at `path`: one open and one fstat for a plain file, one
// open for a file it makes.  A link is followed only to a regular file, and
// a file is never made through one.
OpenLog openAt(const char* path, int access, Make make)
{
    OpenLog log;
    log.path = path;
    int fd = -1;
    errno = ENOENT;
    if (make != Make::Now)
        fd = ::open(path, access | OPEN_FLAGS | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) {
        // Written through only when the link and the folder of its file are
        // the user's own: no one else's link turns the log into another file.
        struct stat target {};
        if (::stat(path, &target) != 0 || !S_ISREG(target.st_mode) ||
            (access != O_RDONLY && !linkIsTheUsersOwn(path))) {
            log.found = Found::Unusable;
            return log;
        }
        fd = ::open(path, access | OPEN_FLAGS);
    }
    if (fd < 0 && errno == ENOENT && make == Make::Now) {
        // O_EXCL also refuses a dangling link: its target is never made.
        fd = ::open(path, access | OPEN_FLAGS | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            log.found = Found::Opened;  // a new, empty, regular file
            log.fd = fd;
            writer().refusedBecause.clear();
            return log;
        }
        if (errno == EEXIST)
            fd = ::open(path, access | OPEN_FLAGS | O_NOFOLLOW);
    }
    if (fd < 0) {
        if (errno == ENOENT) {
            log.found = Found::Missing;
        } else if ((errno == EACCES || errno == EPERM || errno == EROFS) && access != O_RDONLY) {
            // Readable but not writable is a log that cannot be written;
            // not even readable is one that cannot be opened for reading.
            const int reader = ::open(path, O_RDONLY | OPEN_FLAGS);
            log.found = reader >= 0 || errno != EACCES ? Found::Unusable : Found::Unreadable;
            if (reader >= 0)
                ::close(reader);
        } else {
            log.found = errno == EACCES ? Found::Unreadable : Found::Unusable;
        }
        return log;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        log.found = Found::Unusable;
        return log;
    }
    // The records are written only to a log of the user's own that no one
    // else may change: another's would hand them the house's events.
    if (access != O_RDONLY) {
        std::string problem = privateFileProblem(fd, Privacy::Written);
        if (!problem.empty()) {
            ::close(fd);
            log.found = Found::Unusable;
            writer().refusedBecause = std::move(problem);
            return log;
        }
        writer().refusedBecause.clear();
    }
    log.found = Found::Opened;
    log.fd = fd;
    log.size = info.st_size;
    return log;
}

// Other spellings of the two names in the working folder (logfile.dat,
// Logfile.bak, ...), learnt by one read of the folder at start and again only
// when the log has gone: an event and a rotation then open, delete and
// rename by name, without reading the folder.
struct Spellings {
    bool known = false;
    std::string log;     // "" when the log is there as spelt, or not at all
    std::string backup;  // likewise for the backup
};

Spellings& spellings()
{
    static Spellings instance;
    return instance;
}

void learnSpellings()
{
    std::vector<std::string> found = findEntries(".", {LOG_FILE, BACKUP_FILE});
    for (std::string& name : found)
        if (name == LOG_FILE || name == BACKUP_FILE)
            name.clear();  // there as spelt: another spelling beside it is not the log
    spellings() = {true, found[0], found[1]};
}

// Whether a log missing by every known name is looked for in the folder
// again: not where the folder has just been read.  A log just found missing
// or moved aside is made at once.
enum class Look { Again, KnownNames, Gone };

OpenLog findLog(int access, bool create, Look look)
{
    if (look == Look::Gone && create)
        return openAt(LOG_FILE, access, Make::Now);
    OpenLog log = openAt(LOG_FILE, access, Make::No);
    if (log.found != Found::Missing)
        return log;
    Spellings& names = spellings();
    if (!names.log.empty()) {
        log = openAt(names.log.c_str(), access, Make::No);
        if (log.found != Found::Missing)
            return log;
    }
    if (look == Look::Again || !names.known) {
        const std::string before = names.log;
        learnSpellings();
        if (!names.log.empty() && names.log != before) {
            log = openAt(names.log.c_str(), access, Make::No);
            if (log.found != Found::Missing)
                return log;
        }
    }
    return create ? openAt(LOG_FILE, access, Make::Now) : log;
}

// The log by its name: the name as the program spells it first, then the
// spelling found in the folder.  A log that is made gets the program's
// spelling.  The entry used is told to View Log.
OpenLog openLog(int access, bool create, Look look = Look::Again)
{
    OpenLog log = findLog(access, create, look);
    static std::string told;
    if (log.found == Found::Opened && log.path != told) {
        told = log.path;
        noteFileNameUsed(LOG_FILE, told);
    }
    return log;
}

// What became of an append: done, no log to append to, or a log that
// opened but took not the whole of it (a full disk).
enum class Append { Done, NotOpened, Failed };

// Appends the bytes with one write and closes the log.  A write that is cut
// short is taken back, so that no half record or half header stays in it.
Append appendTo(OpenLog& log, const char* bytes, std::size_t length)
{
    const ssize_t written = ::write(log.fd, bytes, length);
    const bool whole = written == static_cast<ssize_t>(length);
    if (!whole && written > 0)
        (void)!::ftruncate(log.fd, log.size);  // nothing more can be done when even this fails
    ::close(log.fd);
    log.fd = -1;
    if (!whole)
        return Append::Failed;
    writer().unwritableReported = false;
    writer().unwritableBoxDue = false;
    return Append::Done;
}

// Appends the bytes to the log, making it when absent; a log that is empty
// (a kill or a full disk right after it was begun) gets its header first.
Append appendToLog(const char* bytes, std::size_t length, bool headerIfEmpty, Look look = Look::KnownNames)
{
    OpenLog log = openLog(O_WRONLY, true, look);
    if (log.found != Found::Opened)
        return Append::NotOpened;
    if (headerIfEmpty && log.size == 0) {
        std::string both(LOG_HEADER, LOG_HEADER_LENGTH);
        both.append(bytes, length);
        return appendTo(log, both.data(), both.size());
    }
    return appendTo(log, bytes, length);
}

bool writeHeader(Look look = Look::KnownNames)
{
    return appendToLog(LOG_HEADER, LOG_HEADER_LENGTH, false, look) == Append::Done;
}

// Told once, until a write succeeds again; the box itself waits (see
// LogWriter).
void reportUnwritableLog()
{
    if (writer().unwritableReported)
        return;
    writer().unwritableReported = true;
    const std::string& refused = writer().refusedBecause;
    writer().unwritableText = refused.empty()
                                  ? "Logfile.dat cannot be written. Events are not being recorded."
                                  : "Logfile.dat is not used: " + refused + ". Events are not being recorded.";
    writer().unwritableBoxDue = true;
}

void showUnwritableBox(HWND window)
{
    LogWriter& log = writer();
    if (!log.unwritableBoxDue)
        return;
    log.unwritableBoxDue = false;
    MessageBox(window, log.unwritableText.c_str(), "File Error", MB_OK | MB_ICONEXCLAMATION);
}

// The stamp " mm/dd/yy  hh:mm:ss ", from the numbers themselves so that the
// user's locale cannot change it.
void buildStamp(const std::tm& now, char* stamp, std::size_t size)
{
    auto twoDigits = [](int value) { return ((value % 100) + 100) % 100; };
    std::snprintf(stamp, size, " %02d/%02d/%02d  %02d:%02d:%02d ", twoDigits(now.tm_mon + 1), twoDigits(now.tm_mday),
                  twoDigits(now.tm_year), twoDigits(now.tm_hour), twoDigits(now.tm_min), twoDigits(now.tm_sec));
}

std::array<char, RECORD_LENGTH + 1> buildRecord(const std::tm& now, const char* text)
{
    std::array<char, RECORD_LENGTH + 1> record{};
    buildStamp(now, record.data(), record.size());
    record[RECORD_TAB_AT] = '\t';
    const std::size_t textLength = strnlen(text, RECORD_TEXT_LENGTH);
    std::memcpy(record.data() + RECORD_TEXT_AT, text, textLength);
    std::memset(record.data() + RECORD_TEXT_AT + textLength, ' ', RECORD_TEXT_LENGTH - textLength);
    record[RECORD_END_AT] = '\r';
    record[RECORD_END_AT + 1] = '\n';
    return record;
}

void reportNotFound(HWND window)
{
    MessageBox(window, "Logfile.dat not found. New Logfile created.", "File Error", MB_OK | MB_ICONEXCLAMATION);
}

// The folder's own entries are moved and deleted, never what a link points
// to: a log kept as a link to a file elsewhere becomes LOGFILE.BAK as that
// link, and the new log is a plain file here.  Returns true when the log has
// gone (moved aside, or gone while the message was open) and must be begun.
bool moveLogAside(const std::string& current)
{
    // The backup as spelt, and only when it is not there by that name the
    // other spelling the folder was found to hold.
    Spellings& names = spellings();
    if (!names.known)
        learnSpellings();
    if (::unlink(BACKUP_FILE) != 0 && errno == ENOENT && !names.backup.empty())
        ::unlink(names.backup.c_str());
    names.backup.clear();
    if (::rename(current.c_str(), BACKUP_FILE) == 0) {
        if (current == names.log)
            names.log.clear();
        return true;
    }
    return errno == ENOENT;
}

// What became of a record: written, lost (no log to write it to: a missing
// log is begun and its event lost, as always), or waiting for room.
enum class Outcome { Written, Lost, Failed };

Outcome outcomeOf(Append append)
{
    if (append == Append::Done)
        return Outcome::Written;
    reportUnwritableLog();
    return append == Append::Failed ? Outcome::Failed : Outcome::Lost;
}

Outcome writeRecord(HWND window, const char* text)
{
    // 1-2. The log is opened (for reading, as its check needs, and for the
    // append) and its size taken; a log that is not there, or cannot be
    // read, is begun and this event lost.
    OpenLog log = openLog(O_RDWR, false);
    if (log.found == Found::Missing || log.found == Found::Unreadable) {
        reportNotFound(window);
        if (!writeHeader(log.found == Found::Missing ? Look::Gone : Look::KnownNames))
            reportUnwritableLog();
        return Outcome::Lost;
    }
    if (log.found == Found::Unusable) {
        reportUnwritableLog();
        return Outcome::Lost;
    }

    // 3. Rotation.
    if (log.size > LOG_SIZE_LIMIT) {
        ::close(log.fd);
        log.fd = -1;
        char message[128];
        std::snprintf(message, sizeof message, "%s exceeds %s bytes. \n%s will be rebuilt.", "Logfile.dat", "45K",
                      "Logfile.dat");
        MessageBox(window, message, "File Size", MB_OK | MB_ICONHAND);
        // A log that could not be moved aside still has its header: the record
        // goes on after its last one rather than behind a second header.  A log
        // that went away while the message was open is begun afresh.
        if (moveLogAside(log.path))
            writeHeader(Look::Gone);
        // 4-6. The clock is read after the rotation; the record is appended.
        return outcomeOf(appendToLog(buildRecord(localNow(), text).data(), RECORD_LENGTH, true));
    }

    // 4-6. The record goes through the file just opened; an empty log (a
    // kill or a full disk right after it was begun) gets its header first.
    const auto record = buildRecord(localNow(), text);
    if (log.size == 0) {
        std::string both(LOG_HEADER, LOG_HEADER_LENGTH);
        both.append(record.data(), RECORD_LENGTH);
        return outcomeOf(appendTo(log, both.data(), both.size()));
    }
    return outcomeOf(appendTo(log, record.data(), RECORD_LENGTH));
}

// One record written as the one being written, so that an end of the
// session inside one of its boxes still finds it.
Outcome attempt(HWND window, const HeldRecord& record)
{
    LogWriter& log = writer();
    log.current = record;
    log.currentPending = true;
    const Outcome outcome = writeRecord(window, record.text);
    log.currentPending = false;
    return outcome;
}

void keepWaiting(const HeldRecord& record)
{
    // Beyond the bound the record is only in the history, which had it at once.
    LogWriter& log = writer();
    if (log.waiting.size() < MOST_RECORDS_WAITING)
        log.waiting.push_back(record);
}

// The records that wait for room, then those held while a box of the log was
// open, in the order they came; a record that finds others waiting waits
// behind them.
void writeInOrder(HWND window)
{
    LogWriter& log = writer();
    log.running = true;
    while (!log.waiting.empty()) {
        const HeldRecord record = log.waiting.front();
        log.waiting.pop_front();
        if (attempt(window, record) == Outcome::Failed) {
            log.waiting.push_front(record);
            break;
        }
    }
    while (!log.held.empty()) {
        const HeldRecord record = log.held.front();
        log.held.pop_front();
        if (!log.waiting.empty() || attempt(window, record) == Outcome::Failed)
            keepWaiting(record);
    }
    log.running = false;
}

}  // namespace

void createLogFile()
{
    writeHeader();
}

void logEvent(HWND window)
{
    // The event is taken now: a tick nested inside one of the message boxes
    // below puts its own text into eventText.
    HeldRecord event{};
    std::memcpy(event.text, monitorState.eventText, strnlen(monitorState.eventText, RECORD_TEXT_LENGTH));

    // The history has every record at once, with the time of its event,
    // whatever box of the log is open and however long the record then
    // waits for the log.
    historyLogged(event.text);

    LogWriter& log = writer();
    log.held.push_back(event);
    // Called again from inside one of the running call's message boxes:
    // the running call writes this record when its own is done.
    if (log.running)
        return;
    writeInOrder(window);
    if (log.ticks == 0)
        showUnwritableBox(window);
}

void beginTickLog()
{
    ++writer().ticks;
}

void endTickLog(HWND window)
{
    LogWriter& log = writer();
    if (log.ticks > 0)
        --log.ticks;
    // Not while a call is writing: it is inside one of its boxes and goes on
    // with the records when that is answered.
    if (log.running)
        return;
    if (!log.waiting.empty())
        writeInOrder(window);
    showUnwritableBox(window);
}

void logText(HWND window, const char* text)
{
    setEventText(text);
    logEvent(window);
}

void writeHeldRecords()
{
    LogWriter& log = writer();
    if (!log.running && log.waiting.empty())
        return;
    if (log.running) {
        OpenLog found = openLog(O_RDONLY, false);
        if (found.fd >= 0)
            ::close(found.fd);
        if (found.found == Found::Missing || found.found == Found::Unreadable) {
            // The running call was telling of a missing log: its event is
            // lost, as always then, and the log is begun.
            writeHeader();
            log.currentPending = false;
        }
    }
    // The record being written came first, then those waiting for room, then
    // those held meanwhile; the history has had each of them already.
    std::deque<HeldRecord> records;
    if (log.currentPending)
        records.push_back(log.current);
    records.insert(records.end(), log.waiting.begin(), log.waiting.end());
    records.insert(records.end(), log.held.begin(), log.held.end());
    log.currentPending = false;
    log.waiting.clear();
    log.held.clear();
    // Appended as they stand: no message can be answered any more, so an
    // oversized log waits for the next run to be rotated.
    for (const HeldRecord& record : records)
        appendToLog(buildRecord(localNow(), record.text).data(), RECORD_LENGTH, true);
}

void checkLogFileAtStart(HWND window)
{
    // 1. The existence test, where the log is written: the working folder
    // only.  A log that cannot be opened for reading counts as not there.
    learnSpellings();
    OpenLog log = openLog(O_RDONLY, false, Look::KnownNames);
    if (log.fd >= 0)
        ::close(log.fd);
    // 2. A missing log is reported and begun.
    if (log.found == Found::Missing || log.found == Found::Unreadable) {
        reportNotFound(window);
        createLogFile();
    } else if (log.found == Found::Unusable) {
        reportUnwritableLog();
        showUnwritableBox(window);
    }
}

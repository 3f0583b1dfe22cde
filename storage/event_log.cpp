#include "storage/event_log.h"

#include "core/monitor_state.h"
#include "platform/clock.h"
#include "platform/file_names.h"

#include <array>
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
constexpr std::size_t EVENT_WIDTH = 23;

const char HEADER[] =
    "        Casa Lookout Log File  \r\n"
    "\r\n"
    "   Date      Time          Event\r\n"
    "\r\n";

// Records that arrived while a logEvent was still running (from a tick nested
// inside one of its message boxes), written in order by the outer call.
struct HeldRecord {
    char text[EVENT_WIDTH + 1];
};

struct LogWriter {
    bool running = false;
    HeldRecord current{};   // the running call's own record, until it is written
    bool currentPending = false;
    std::deque<HeldRecord> held;
    bool unwritableReported = false;
};

LogWriter& writer()
{
    static LogWriter instance;
    return instance;
}

// Appends the bytes with one write.  A write that is cut short is taken back,
// so that no half record or half header stays in the log.
bool appendToLog(const char* bytes, std::size_t length)
{
    const std::string path = resolveFileName(LOG_FILE);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0)
        return false;
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    const ssize_t written = ::write(fd, bytes, length);
    const bool whole = written == static_cast<ssize_t>(length);
    if (!whole && sized)
        (void)::ftruncate(fd, before.st_size);
    ::close(fd);
    if (whole)
        writer().unwritableReported = false;
    return whole;
}

bool writeHeader()
{
    return appendToLog(HEADER, sizeof HEADER - 1);
}

// Told once, until a write succeeds again.
void reportUnwritableLog(HWND window)
{
    if (writer().unwritableReported)
        return;
    writer().unwritableReported = true;
    MessageBox(window, "Logfile.dat cannot be written. Events are not being recorded.", "File Error",
               MB_OK | MB_ICONEXCLAMATION);
}

// The stamp " mm/dd/yy  hh:mm:ss ", from the numbers themselves so that the
// user's locale cannot change it.
void buildStamp(const std::tm& now, char* stamp, std::size_t size)
{
    auto twoDigits = [](int value) { return ((value % 100) + 100) % 100; };
    std::snprintf(stamp, size, " %02d/%02d/%02d  %02d:%02d:%02d ", twoDigits(now.tm_mon + 1), twoDigits(now.tm_mday),
                  twoDigits(now.tm_year), twoDigits(now.tm_hour), twoDigits(now.tm_min), twoDigits(now.tm_sec));
}

// Stamp, TAB, the first 23 characters of the event, CR LF: 46 bytes.
constexpr std::size_t RECORD_LENGTH = 20 + 1 + EVENT_WIDTH + 2;

std::array<char, RECORD_LENGTH + 1> buildRecord(const std::tm& now, const char* text)
{
    std::array<char, RECORD_LENGTH + 1> record{};
    buildStamp(now, record.data(), record.size());
    std::size_t length = 20;
    record[length++] = '\t';
    const std::size_t textLength = strnlen(text, EVENT_WIDTH);
    std::memcpy(record.data() + length, text, textLength);
    std::memset(record.data() + length + textLength, ' ', EVENT_WIDTH - textLength);
    length += EVENT_WIDTH;
    record[length++] = '\r';
    record[length++] = '\n';
    return record;
}

void writeRecord(HWND window, const char* text)
{
    // 1-2. The log's size; a log that is not there is begun and this event lost.
    struct stat info {};
    if (::stat(resolveFileName(LOG_FILE).c_str(), &info) != 0) {
        MessageBox(window, "Logfile.dat not found. New Logfile created.", "File Error", MB_OK | MB_ICONEXCLAMATION);
        if (!writeHeader())
            reportUnwritableLog(window);
        return;
    }

    // 3. Rotation; something other than a file in the log's place is left alone.
    if (S_ISREG(info.st_mode) && info.st_size > LOG_SIZE_LIMIT) {
        char message[128];
        std::snprintf(message, sizeof message, "%s exceeds %s bytes. \n%s will be rebuilt.", "Logfile.dat", "45K",
                      "Logfile.dat");
        MessageBox(window, message, "File Size", MB_OK | MB_ICONHAND);
        ::unlink(resolveFileName(BACKUP_FILE).c_str());
        // A log that could not be moved aside still has its header: the record
        // goes on after its last one rather than behind a second header.  A log
        // that went away while the message was open is begun afresh.
        struct stat after {};
        if (::rename(resolveFileName(LOG_FILE).c_str(), resolveFileName(BACKUP_FILE).c_str()) == 0 ||
            ::stat(resolveFileName(LOG_FILE).c_str(), &after) != 0)
            createLogFile();
    }

    // 4-6. The clock is read after any rotation; the record is appended.
    if (!appendToLog(buildRecord(localNow(), text).data(), RECORD_LENGTH))
        reportUnwritableLog(window);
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
    std::memcpy(event.text, monitorState.eventText, strnlen(monitorState.eventText, EVENT_WIDTH));

    LogWriter& log = writer();
    if (log.running) {
        // Called again from inside one of the running call's message boxes:
        // the running call writes this record when its own is done.
        log.held.push_back(event);
        return;
    }
    log.running = true;
    log.current = event;
    log.currentPending = true;
    writeRecord(window, event.text);
    log.currentPending = false;
    while (!log.held.empty()) {
        const HeldRecord record = log.held.front();
        log.held.pop_front();
        writeRecord(window, record.text);
    }
    log.running = false;
}

void writeHeldRecords()
{
    LogWriter& log = writer();
    if (!log.running)
        return;
    struct stat info {};
    if (::stat(resolveFileName(LOG_FILE).c_str(), &info) != 0) {
        // The running call was telling of a missing log: its event is lost, as
        // always then, and the log is begun.
        writeHeader();
        log.currentPending = false;
    }
    std::deque<HeldRecord> records;
    if (log.currentPending)
        records.push_back(log.current);
    records.insert(records.end(), log.held.begin(), log.held.end());
    log.currentPending = false;
    log.held.clear();
    // Appended as they stand: no message can be answered any more, so an
    // oversized log waits for the next run to be rotated.
    for (const HeldRecord& record : records)
        appendToLog(buildRecord(localNow(), record.text).data(), RECORD_LENGTH);
}

void checkLogFileAtStart(HWND window)
{
    OFSTRUCT info;
    if (OpenFile(LOG_FILE, &info, OF_EXIST) == HFILE_ERROR) {
        MessageBox(window, "Logfile.dat not found. New Logfile created.", "File Error", MB_OK | MB_ICONEXCLAMATION);
        createLogFile();
    }
}

#include "storage/event_log.h"

#include "core/monitor_state.h"
#include "platform/clock.h"
#include "platform/file_names.h"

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

    // 4-5. The clock is read after any rotation.
    const std::tm now = localNow();
    char stamp[32];
    buildStamp(now, stamp, sizeof stamp);

    // 6. Stamp, TAB, the first 23 characters of the event, CR LF: 46 bytes.
    char record[64];
    std::size_t length = std::strlen(stamp);
    std::memcpy(record, stamp, length);
    record[length++] = '\t';
    const std::size_t textLength = strnlen(text, EVENT_WIDTH);
    std::memcpy(record + length, text, textLength);
    std::memset(record + length + textLength, ' ', EVENT_WIDTH - textLength);
    length += EVENT_WIDTH;
    record[length++] = '\r';
    record[length++] = '\n';
    if (!appendToLog(record, length))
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
    writeRecord(window, event.text);
    while (!log.held.empty()) {
        const HeldRecord record = log.held.front();
        log.held.pop_front();
        writeRecord(window, record.text);
    }
    log.running = false;
}

void checkLogFileAtStart(HWND window)
{
    OFSTRUCT info;
    if (OpenFile(LOG_FILE, &info, OF_EXIST) == HFILE_ERROR) {
        MessageBox(window, "Logfile.dat not found. New Logfile created.", "File Error", MB_OK | MB_ICONEXCLAMATION);
        createLogFile();
    }
}

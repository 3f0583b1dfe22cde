// SPDX-License-Identifier: MIT
#include "history/log_past.h"

#include "platform/file_names.h"
#include "platform/private_file.h"
#include "storage/log_record.h"

#include <cctype>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace history {

namespace {

// Turns the log files of a folder into timed records in two separate steps. readLogPast finds the
// files and joins their raw bytes; parseLogRecords then cuts such text at each CR LF and keeps the
// lines that parseRecord accepts. The size limit is tested before each read, so a file may run
// over it by less than one buffer.
constexpr std::size_t READ_LIMIT = 8u << 20;

bool digits(std::string_view part, std::size_t at, int& value)
{
    // The caller must see to it that at + 1 lies inside part. The cast is needed because isdigit
    // is undefined for negative char values.
    if (!std::isdigit(static_cast<unsigned char>(part[at])) || !std::isdigit(static_cast<unsigned char>(part[at + 1])))
        return false;
    value = (part[at] - '0') * 10 + (part[at + 1] - '0');
    return true;
}

// One record of the log as storage/log_record.h lays it out, CR LF included.
bool parseRecord(std::string_view line, PastRecord& record)
{
    // The length is tested first because the fixed offsets below are read without a bounds check.
    if (line.size() != RECORD_LENGTH)
        return false;
    const std::string_view date = recordDate(line);  // MM/DD/YY
    const std::string_view time = recordTime(line);  // HH:MM:SS
    if (line[0] != ' ' || date[2] != '/' || date[5] != '/' || line[RECORD_DATE_AT + RECORD_DATE_LENGTH] != ' ' ||
        line[RECORD_TIME_AT - 1] != ' ' || time[2] != ':' || time[5] != ':' || line[RECORD_STAMP_LENGTH - 1] != ' ' ||
        line[RECORD_TAB_AT] != '\t')
        return false;
    int month, day, year, hour, minute, second;
    if (!digits(date, 0, month) || !digits(date, 3, day) || !digits(date, 6, year) || !digits(time, 0, hour) ||
        !digits(time, 3, minute) || !digits(time, 6, second))
        return false;
    // A second of 60 is let through for leap seconds; mktime normally carries it into the next
    // minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    std::tm local{};
    // Two-digit years: 70 to 99 are the 1900s, the rest this century.
    local.tm_year = year >= 70 ? year : year + 100;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Minus one lets mktime work out whether daylight saving applied, as the stamp does not say.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1))
        return false;
    record.t = t;
    record.text = recordText(line);
    while (!record.text.empty() && record.text.back() == ' ')
        record.text.pop_back();
    return true;
}

std::string readSome(const std::string& path)
{
    std::string bytes;
    if (path.empty())
        return bytes;
    // Without O_NONBLOCK, opening a FIFO of this name would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    // A log someone else may have written is not the house's past.
    if (privateFileProblem(fd, Privacy::Written).empty()) {
        char buffer[65536];
        ssize_t got;
        // A read error ends the loop just as the end of the file does, and the bytes got so far
        // are kept.
        while (bytes.size() < READ_LIMIT && (got = ::read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

std::vector<PastRecord> parseLogRecords(const std::string& bytes)
{
    std::vector<PastRecord> records;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos)
            break;  // a torn last line
        PastRecord record;
        if (parseRecord(std::string_view(bytes).substr(at, end + 2 - at), record))
            records.push_back(std::move(record));
        // Moves on after a refused line too, so one bad line costs only itself.
        at = end + 2;
    }
    return records;
}

std::string readLogPast(const std::string& folder)
{
    const std::vector<std::string> found = findEntries(folder, {"LOGFILE.BAK", "LOGFILE.DAT"});
    std::string past;
    for (const std::string& name : found)
        if (!name.empty())
            past += readSome(folder + "/" + name);
    return past;
}

}  // namespace history

// SPDX-License-Identifier: MIT
// The event log's file format: the header a log begins with, and its records
// of 46 bytes.  Plain C++, for the log and for anything that reads it.
#pragma once

#include <cstddef>
#include <string_view>

// A log longer than this is moved aside to LOGFILE.BAK before the next
// record, so that a log never holds much more.
constexpr long LOG_SIZE_LIMIT = 46080;

// The four header lines at the top of every log.
constexpr char LOG_HEADER[] = "        Casa Lookout Log File  \r\n"
                              "\r\n"
                              "   Date      Time          Event\r\n"
                              "\r\n";
constexpr std::size_t LOG_HEADER_LENGTH = sizeof LOG_HEADER - 1;

// One record:
//
//   " MM/DD/YY  HH:MM:SS " TAB event-text CR LF
//    0         1         2 2    2          4  4
//    0         0         0 0    1          4  5
//
// the stamp in 20 characters (the date at 1, the time at 11, in the C
// locale), a TAB, the event's first 23 characters padded with blanks, CR LF.
constexpr std::size_t RECORD_DATE_AT = 1;
constexpr std::size_t RECORD_DATE_LENGTH = 8;
constexpr std::size_t RECORD_TIME_AT = 11;
constexpr std::size_t RECORD_TIME_LENGTH = 8;
constexpr std::size_t RECORD_STAMP_LENGTH = 20;
constexpr std::size_t RECORD_TAB_AT = RECORD_STAMP_LENGTH;
constexpr std::size_t RECORD_TEXT_AT = RECORD_TAB_AT + 1;
constexpr std::size_t RECORD_TEXT_LENGTH = 23;
constexpr std::size_t RECORD_END_AT = RECORD_TEXT_AT + RECORD_TEXT_LENGTH;
constexpr std::size_t RECORD_LENGTH = RECORD_END_AT + 2;
static_assert(RECORD_LENGTH == 46);

// The parts of a record; each is empty for a line too short to hold it.
constexpr std::string_view recordDate(std::string_view record)
{
    return record.size() >= RECORD_LENGTH ? record.substr(RECORD_DATE_AT, RECORD_DATE_LENGTH) : std::string_view();
}
constexpr std::string_view recordTime(std::string_view record)
{
    return record.size() >= RECORD_LENGTH ? record.substr(RECORD_TIME_AT, RECORD_TIME_LENGTH) : std::string_view();
}
constexpr std::string_view recordText(std::string_view record)
{
    return record.size() >= RECORD_LENGTH ? record.substr(RECORD_TEXT_AT, RECORD_TEXT_LENGTH) : std::string_view();
}

// SPDX-License-Identifier: MIT
// The record format that readers of the log share, held against what the log
// itself writes.
#include "storage/event_log.h"
#include "storage/event_texts.h"
#include "storage/log_record.h"
#include "tests/support/monitor_fixture.h"

#include <string>
#include <string_view>

namespace {

// Writes two records through the event log and takes them apart again with recordDate(),
// recordTime() and recordText(), so that writer and readers cannot drift apart unnoticed. A line
// too short for a record must give empty parts.
class LogRecordTest : public MonitorTest {};

TEST_F(LogRecordTest, TheLogsRecordsHaveTheirPartsWhereTheFormatSays)
{
    createLogFile();
    setEventText(EVENT_FIRE_ACKNOWLEDGED);  // longer than the record keeps
    logEvent(window);
    setEventText("Short");
    logEvent(window);
    const std::string log = readFile(inWork("LOGFILE.DAT"));
    ASSERT_EQ(log.size(), LOG_HEADER_LENGTH + 2 * RECORD_LENGTH);
    EXPECT_EQ(log.substr(0, LOG_HEADER_LENGTH), LOG_HEADER);

    // The view is made from log itself and not from log.substr(), whose temporary string would be
    // gone after this line.
    const std::string_view first = std::string_view(log).substr(LOG_HEADER_LENGTH, RECORD_LENGTH);
    EXPECT_EQ(recordDate(first), "03/07/93");
    EXPECT_EQ(recordTime(first), "21:05:03");
    EXPECT_EQ(recordText(first), "Fire Alarm Acknowledged");
    EXPECT_EQ(first[RECORD_TAB_AT], '\t');
    EXPECT_EQ(first.substr(RECORD_END_AT), "\r\n");

    const std::string_view second = std::string_view(log).substr(LOG_HEADER_LENGTH + RECORD_LENGTH, RECORD_LENGTH);
    // A short text is filled with blanks to the 23 characters that "Fire Alarm Acknowledged" takes
    // up, so every record has the same length.
    EXPECT_EQ(recordText(second), "Short                  ");
}

TEST_F(LogRecordTest, ALineTooShortForARecordHasNoParts)
{
    const std::string_view headerLine = "   Date      Time          Event\r\n";
    EXPECT_TRUE(recordDate(headerLine).empty());
    EXPECT_TRUE(recordTime(headerLine).empty());
    EXPECT_TRUE(recordText(headerLine).empty());
}

}  // namespace

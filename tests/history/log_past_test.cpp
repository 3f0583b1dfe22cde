// SPDX-License-Identifier: MIT
// The log's past read back record by record: a record as the log writes it
// is taken, and a line with any part of its stamp out of place is passed over.
#include "history/log_past.h"
#include "storage/log_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string GOOD = " 03/02/93  09:10:30 \tHumidifier on          \r\n";

struct LineCase {
    const char* what;
    std::size_t at;   // where the record is changed
    const char* put;  // what is put there in place of as many characters
    bool taken;
};

TEST(LogPast, OnlyWholeRecordsWithTheirStampInPlaceAreTaken)
{
    const LineCase cases[] = {
        {"a record as the log writes it", 0, " ", true},
        {"a leading blank missing", 0, "x", false},
        {"a date without its first slash", 3, "-", false},
        {"a date without its second slash", 6, "-", false},
        {"no blank after the date", 9, "0", false},
        {"no blank before the time", 10, "0", false},
        {"a time without its first colon", 13, ".", false},
        {"a time without its second colon", 16, ".", false},
        {"no blank after the time", 19, "0", false},
        {"a blank in place of the tab", 20, " ", false},
        {"a letter in the day", 4, "x", false},
        {"a letter in the second", 18, "x", false},
        {"month 13", 1, "13", false},
        {"hour 24", 11, "24", false},
    };
    for (const LineCase& c : cases) {
        std::string line = GOOD;
        line.replace(c.at, std::char_traits<char>::length(c.put), c.put);
        const std::vector<history::PastRecord> records =
            history::parseLogRecords(std::string(LOG_HEADER) + line + GOOD);
        ASSERT_EQ(records.size(), c.taken ? 2u : 1u) << c.what;
        EXPECT_EQ(records.back().text, "Humidifier on") << c.what;
    }
}

TEST(LogPast, ALineLongerOrShorterThanARecordIsPassedOver)
{
    const std::string longer = " 03/02/93  09:10:30 \tHumidifier on           \r\n";
    const std::string shorter = " 03/02/93  09:10:30 \tHumidifier on         \r\n";
    ASSERT_EQ(GOOD.size(), RECORD_LENGTH);
    EXPECT_EQ(history::parseLogRecords(longer + shorter + GOOD).size(), 1u);
    EXPECT_TRUE(history::parseLogRecords(GOOD.substr(0, RECORD_LENGTH - 1)).empty());  // torn
}

}  // namespace

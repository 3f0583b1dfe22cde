// SPDX-License-Identifier: MIT
#include "core/monitor_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Checks the small helpers of the monitor state: reading a decimal number from text, counting up
// to a ceiling, and storing the event text.
struct DecimalCase {
    const char* text;
    int16_t value;
};

class DecimalValueTest : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalValueTest, FollowsTheStandardRule)
{
    EXPECT_EQ(decimalValue(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// The cases fix the rule: leading spaces and tabs are skipped but a newline is not, one sign may
// follow, and digits are read up to the first other character. Without digits right after the sign
// the result is 0, and values out of range stop at 32767 or -32768.
INSTANTIATE_TEST_SUITE_P(Texts, DecimalValueTest,
                         testing::Values(DecimalCase{"68", 68}, DecimalCase{"07", 7}, DecimalCase{" \t 42", 42},
                                         DecimalCase{"+5", 5}, DecimalCase{"-12", -12}, DecimalCase{"7x", 7},
                                         DecimalCase{"", 0}, DecimalCase{"ab", 0}, DecimalCase{"-", 0},
                                         DecimalCase{" + 3", 0}, DecimalCase{"\n5", 0},
                                         DecimalCase{"99999999999", 32767}, DecimalCase{"-99999999", -32768}));

TEST(CountTick, CountsUpAndStopsAt32767)
{
    int16_t counter = 0;
    countTick(counter);
    EXPECT_EQ(counter, 1);
    // A plain increment past 32767 would not fit the counter's type, so the second call from here
    // must leave it unchanged.
    counter = 32766;
    countTick(counter);
    EXPECT_EQ(counter, 32767);
    countTick(counter);
    EXPECT_EQ(counter, 32767);
}

TEST(SetEventText, CopiesTheWholeTextWithItsBlanks)
{
    // This test has no fixture, so it restores the shared monitorState itself. The second text is
    // two characters shorter than the first, which would reveal leftovers of the longer one.
    MonitorState saved = monitorState;
    setEventText("Fire Alarm Acknowledged  ");
    EXPECT_EQ(std::string(monitorState.eventText), "Fire Alarm Acknowledged  ");
    EXPECT_EQ(std::strlen(monitorState.eventText), 25u);
    setEventText("Casa Lookout started   ");
    EXPECT_EQ(std::string(monitorState.eventText), "Casa Lookout started   ");
    monitorState = saved;
}

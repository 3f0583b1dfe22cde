// SPDX-License-Identifier: MIT
#include "platform/diagnostics.h"
#include "tests/support/monitor_fixture.h"
#include "ui/panel/date_time_line.h"

#include <cstring>

namespace {

// Checks the date and time line at three stages. DateTimeLine gives formatDateTimeLine a fixed
// moment and settings built in memory, and compares the whole string, padding included.
// IntlSettingsTest mostly works through the global intlSettings: a test may write win.ini first,
// then readIntlSettings fills the global, and drawDateTime draws with it. The file therefore has
// to be written before the settings are read, and the settings read before the line is drawn.
IntlSettings defaults()
{
    IntlSettings s{};
    std::strcpy(s.dateSeparator, "/");
    std::strcpy(s.timeSeparator, ":");
    std::strcpy(s.amSuffix, "AM");
    std::strcpy(s.pmSuffix, "PM");
    return s;
}

std::string lineFor(const std::tm& when, const IntlSettings& settings)
{
    char line[DATE_TIME_BUFFER];
    // Filling the buffer with '#' makes a missing terminator or a skipped position show up in the
    // compared string, where leftover zeros could hide it.
    std::memset(line, '#', sizeof line);
    formatDateTimeLine(when, settings, line);
    return line;
}

struct LineCase {
    int16_t dateOrder, clockMode;
    const char* dateSeparator;
    int year, month, day, hour, minute, second;
    const char* line;
};

class DateTimeLine : public testing::TestWithParam<LineCase> {};

TEST_P(DateTimeLine, IsBuiltInTheUsersConventions)
{
    const LineCase& c = GetParam();
    // Only the order, clock mode and date separator vary by case; the time separator and the
    // suffixes stay at ":", "AM" and "PM".
    IntlSettings settings = defaults();
    settings.dateOrder = c.dateOrder;
    settings.clockMode = c.clockMode;
    std::strcpy(settings.dateSeparator, c.dateSeparator);
    EXPECT_EQ(lineFor(makeLocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second), settings), c.line);
}

INSTANTIATE_TEST_SUITE_P(Examples, DateTimeLine,
                         testing::Values(
                             // Wednesday 4 March 1992, 14:05:09
                             LineCase{0, 0, "/", 1992, 3, 4, 14, 5, 9, "  Wed  3/04/92            2:05:09 PM "},
                             LineCase{1, 1, ".", 1992, 3, 4, 14, 5, 9, "  Wed  4.03.92            14:05:09 "},
                             LineCase{2, 0, "/", 1992, 3, 4, 14, 5, 9, "  Wed  92/03/04            2:05:09 PM "},
                             // The 12-hour clock around midnight and noon, the 24-hour clock's two digits
                             LineCase{0, 0, "/", 1992, 3, 4, 0, 0, 0, "  Wed  3/04/92            12:00:00 AM "},
                             LineCase{0, 0, "/", 1992, 3, 4, 12, 0, 0, "  Wed  3/04/92            12:00:00 PM "},
                             LineCase{0, 0, "/", 1992, 3, 4, 13, 0, 0, "  Wed  3/04/92            1:00:00 PM "},
                             LineCase{0, 0, "/", 1992, 3, 4, 11, 59, 59, "  Wed  3/04/92            11:59:59 AM "},
                             LineCase{0, 1, "/", 1992, 3, 4, 0, 1, 0, "  Wed  3/04/92            00:01:00 "},
                             // The first number never has a leading zero
                             LineCase{2, 0, "/", 2005, 1, 1, 9, 0, 0, "  Sat  5/01/01            9:00:00 AM "},
                             LineCase{0, 0, "/", 2005, 1, 1, 9, 0, 0, "  Sat  1/01/05            9:00:00 AM "},
                             // Other values fall back to month, day, year and the 12-hour clock
                             LineCase{3, 2, "/", 1992, 3, 4, 14, 5, 9, "  Wed  3/04/92            2:05:09 PM "},
                             LineCase{-1, -1, "/", 1992, 3, 4, 14, 5, 9, "  Wed  3/04/92            2:05:09 PM "},
                             // An empty separator runs the numbers together
                             LineCase{0, 1, "", 1999, 12, 31, 23, 59, 59, "  Fri  123199            23:59:59 "}));

class IntlSettingsTest : public MonitorTest {};

TEST_F(IntlSettingsTest, DefaultsWithoutWinIni)
{
    // The test writes no win.ini of its own, so these values are the ones used when the keys are
    // absent.
    readIntlSettings();
    EXPECT_EQ(intlSettings.dateOrder, 0);
    EXPECT_EQ(intlSettings.clockMode, 0);
    EXPECT_STREQ(intlSettings.dateSeparator, "/");
    EXPECT_STREQ(intlSettings.timeSeparator, ":");
    EXPECT_STREQ(intlSettings.amSuffix, "AM");
    EXPECT_STREQ(intlSettings.pmSuffix, "PM");
}

TEST_F(IntlSettingsTest, ValuesAreCutToTheirFieldsAndAnEmptyKeyStaysEmpty)
{
    // The values are longer than what is kept: the time separator keeps one character (".-" gives
    // ".") and the suffixes four ("morning" gives "morn"). A key that is present without a value
    // does not fall back to "/".
    writeFile(inConfig("win.ini"),
              "[intl]\r\niDate=2\r\niTime=1\r\nsDate=\r\nsTime=.-\r\ns1159=morning\r\ns2359=evening\r\n");
    readIntlSettings();
    EXPECT_EQ(intlSettings.dateOrder, 2);
    EXPECT_EQ(intlSettings.clockMode, 1);
    EXPECT_STREQ(intlSettings.dateSeparator, "");
    EXPECT_STREQ(intlSettings.timeSeparator, ".");
    EXPECT_STREQ(intlSettings.amSuffix, "morn");
    EXPECT_STREQ(intlSettings.pmSuffix, "even");
}

TEST_F(IntlSettingsTest, DrawsTheLineCentredAtOnceAndGivesItsContextBack)
{
    // Only the afternoon suffix is given, so the "/" and ":" in the expected line come from the
    // defaults.
    writeFile(inConfig("win.ini"), "[intl]\r\ns2359=pm\r\n");
    readIntlSettings();
    // The clock must be fixed before drawing, because drawDateTime takes no time argument:
    // 14:05:09 becomes 2:05:09 with the suffix "pm".
    setClockSource([] { return makeLocalTime(1992, 3, 4, 14, 5, 9); });
    drawDateTime(window);
    // The log is not cleared first, so these three calls must be all that was recorded.
    EXPECT_EQ(scripted::callTexts(),
              (std::vector<std::string>{"GetDC(256)",
                                        "DrawText(\"  Wed  3/04/92            2:05:09 pm \",-1,71,34,379,54,0x121)",
                                        "ReleaseDC(256)"}));
    EXPECT_EQ(liveDeviceContextCount(), 0);
}

TEST_F(IntlSettingsTest, TheLongestLineFitsItsBuffer)
{
    // The longest case has a two-digit month and hour and a four-character suffix: 2 + 3 + 2
    // characters up to the date, 8 for the date, 12 spaces, 8 for the time, then 1 + 4 + 1, which
    // makes 41. The terminator needs one more.
    IntlSettings settings = defaults();
    std::strcpy(settings.amSuffix, "abcd");
    const std::string line = lineFor(makeLocalTime(1999, 12, 29, 10, 59, 59), settings);
    EXPECT_EQ(line, "  Wed  12/29/99            10:59:59 abcd ");
    EXPECT_EQ(line.size(), 41u);
}

}  // namespace

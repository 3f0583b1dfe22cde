// SPDX-License-Identifier: MIT
// The panel in words: every paint describes each lamp by the colour it has
// just been given, the values and fields by the texts just drawn, and the
// date line by its words; none of it enters the book of drawing calls.
#include "platform/accessibility.h"
#include "tests/support/monitor_fixture.h"
#include "ui/panel/date_time_line.h"
#include "ui/panel/panel_description.h"
#include "ui/panel/status_panel.h"

#include <algorithm>
#include <ostream>

namespace {

// Paints through the scripted platform and then reads back what was stored for each part of the
// window. Tests set flags in monitorState, call paintPanel or drawDateTime, and look a part up
// with item() or list them all with accessibleItems. Stored descriptions last from one paint to
// the next and count their updates, which lets the lamp cases tell a fresh description from one
// left alone. The log of drawing calls is separate and can be cleared without losing them.
class DescriptionTest : public MonitorTest {
protected:
    static const scripted::AccessibleItem& item(int id)
    {
        // Returned for a part that was not described, so the test fails with a message and the
        // caller can still read the fields without following a null pointer.
        static const scripted::AccessibleItem none{};
        const scripted::AccessibleItem* found = scripted::accessibleItem(window, id);
        EXPECT_NE(found, nullptr) << "part " << id << " not described";
        return found ? *found : none;
    }
};

// The fill and the words are separate expectations: a disabled zone is not filled but is still
// described, while an odd flag on an enabled zone gives neither.
struct LampCase {
    const char* name;
    int16_t enabled, tripped, inAlarm;
    const char* fill;   // the lamp's colour as painted; nullptr: not painted
    const char* state;  // the words; nullptr: the earlier description stays
    UINT flags;
};

// GoogleTest finds this by argument type and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const LampCase& c, std::ostream* out)
{
    *out << c.name;
}

// Colours are COLORREF values with red in the lowest byte, so 0x0000FFFF is red plus green, which
// is yellow.
const LampCase LAMP_CASES[] = {
    {"Disabled", 0, 1, 1, nullptr, "disabled", AI_INDICATOR | AI_UNAVAILABLE},
    {"DisabledByAnOddFlag", 2, 0, 0, nullptr, "disabled", AI_INDICATOR | AI_UNAVAILABLE},
    {"Armed", 1, 0, 0, "0x0000FF00", "armed", AI_INDICATOR},
    {"Tripped", 1, 1, 0, "0x0000FFFF", "tripped", AI_INDICATOR},
    {"InAlarm", 1, 1, 1, "0x000000FF", "in alarm", AI_INDICATOR},
    {"OddTripFlagPaintsNothing", 1, 2, 0, nullptr, nullptr, 0},
    {"OddAlarmFlagPaintsNothing", 1, 1, 2, nullptr, nullptr, 0},
};

class LampDescription : public DescriptionTest, public testing::WithParamInterface<LampCase> {};

TEST_P(LampDescription, SaysWhatTheLampWasPainted)
{
    const LampCase& c = GetParam();
    // Zone 3 is armed first; then it takes the case's flags.
    monitorState.zoneEnabled[2] = 1;
    monitorState.zoneTripped[2] = 0;
    paintPanel(window);
    monitorState.zoneEnabled[2] = c.enabled;
    monitorState.zoneTripped[2] = c.tripped;
    monitorState.zoneInAlarm[2] = c.inAlarm;
    // Drops the first paint's calls, whose green fill would otherwise count for the case. The
    // descriptions and their update counts stay.
    scripted::clearCalls();
    paintPanel(window);

    const auto calls = scripted::callTexts();
    // The prefix matches a fill of zone 3's lamp in any colour, so a case without a fill also
    // rules out a wrong one.
    const bool filled = std::any_of(calls.begin(), calls.end(),
                                    [](const std::string& call) { return call.rfind("FillRect(261,", 0) == 0; });
    EXPECT_EQ(filled, c.fill != nullptr);
    if (c.fill) {
        // The fill lies one pixel inside the lamp's frame: 260 to 285 across becomes 261 to 284,
        // and 115 to 140 down becomes 116 to 139.
        EXPECT_NE(std::find(calls.begin(), calls.end(), std::string("FillRect(261,116,284,139,") + c.fill + ")"),
                  calls.end());
    }

    const scripted::AccessibleItem& lamp = item(PART_ZONE_LAMP + 2);
    EXPECT_EQ(lamp.name, "Zone 3");
    // Where the case gives no words, the "armed" of the first paint must still stand, flags
    // included.
    EXPECT_EQ(lamp.text, c.state ? c.state : "armed");
    EXPECT_EQ(lamp.flags, c.state ? c.flags : AI_INDICATOR);
    EXPECT_EQ(lamp.rect.left, 260);
    EXPECT_EQ(lamp.rect.top, 115);
    EXPECT_EQ(lamp.rect.right, 285);
    EXPECT_EQ(lamp.rect.bottom, 140);
    // Each paint that describes the lamp counts, even if the words are the same: the Armed case
    // expects 2 as well. An odd flag leaves the count at 1.
    EXPECT_EQ(lamp.updates, c.state ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LampDescription, testing::ValuesIn(LAMP_CASES),
                         [](const testing::TestParamInfo<LampCase>& info) { return std::string(info.param.name); });

TEST_F(DescriptionTest, EachPartOfThePanelIsNamedWithWhatItShows)
{
    // The poll supplies the current values 70 and 40. It also trips zone 2, which the test does
    // not do itself; without that flag the zone would read "armed" although zoneInAlarm is set.
    pollReadings();
    setText(monitorState.setTemperature, "68");
    setText(monitorState.setHumidity, "50");
    monitorState.zoneEnabled[1] = 1;
    monitorState.zoneInAlarm[1] = 1;
    monitorState.audibleOn = 1;
    monitorState.heatingOn = 1;
    paintPanel(window);

    // The whole list is compared, so an extra part fails too. The date line is absent because
    // paintPanel does not draw it, and the idle humidifier is present with empty text.
    const std::vector<std::pair<int, std::pair<std::string, std::string>>> expected = {
        {PART_ZONE_LAMP + 0, {"Zone 1", "disabled"}},
        {PART_ZONE_LAMP + 1, {"Zone 2", "in alarm"}},
        {PART_ZONE_LAMP + 2, {"Zone 3", "disabled"}},
        {PART_ZONE_LAMP + 3, {"Zone 4", "disabled"}},
        {PART_SET_TEMPERATURE, {"Set temperature", "68"}},
        {PART_CURRENT_TEMPERATURE, {"Current temperature", "70"}},
        {PART_SET_HUMIDITY, {"Set humidity", "50"}},
        {PART_CURRENT_HUMIDITY, {"Current humidity", "40"}},
        {PART_STATUS, {"Status", "Audible Enabled"}},
        {PART_HEAT_COOL, {"Heating and cooling", "Heating"}},
        {PART_HUMIDIFIER, {"Humidifier", ""}},
    };
    std::vector<std::pair<int, std::pair<std::string, std::string>>> described;
    for (const auto& part : scripted::accessibleItems(window))
        described.push_back({part.id, {part.name, part.text}});
    EXPECT_EQ(described, expected);
    EXPECT_EQ(item(PART_SET_TEMPERATURE).flags, AI_TEXT);
}

TEST_F(DescriptionTest, TheFieldsFollowTheirTexts)
{
    monitorState.fireInput = 1;
    monitorState.heatingOn = 1;
    monitorState.coolingOn = 1;  // drawn over Heating
    monitorState.humidifierOn = 1;
    // A one-character value is drawn together with its terminator, but its description must hold
    // the one character only.
    setText(monitorState.setTemperature, "7");
    paintPanel(window);
    EXPECT_EQ(item(PART_STATUS).text, "Fire Detected");
    EXPECT_EQ(item(PART_HEAT_COOL).text, "Cooling");
    EXPECT_EQ(item(PART_HUMIDIFIER).text, "Humidification");
    EXPECT_EQ(item(PART_SET_TEMPERATURE).text, "7");

    // The second paint checks that fields going quiet replace their old words with empty text
    // instead of keeping them.
    monitorState.fireInput = 0;
    monitorState.heatingOn = 0;
    monitorState.coolingOn = 0;
    monitorState.humidifierOn = 0;
    paintPanel(window);
    EXPECT_EQ(item(PART_STATUS).text, "Audible Disabled");
    EXPECT_EQ(item(PART_HEAT_COOL).text, "");
    EXPECT_EQ(item(PART_HUMIDIFIER).text, "");
}

TEST_F(DescriptionTest, TheDateLineIsItsWordsWithoutThePadding)
{
    setText(intlSettings.dateSeparator, "/");
    setText(intlSettings.timeSeparator, ":");
    setText(intlSettings.amSuffix, "AM");
    setText(intlSettings.pmSuffix, "PM");
    drawDateTime(window);
    const scripted::AccessibleItem& line = item(PART_DATE_TIME);
    EXPECT_EQ(line.name, "Date and time");
    // The drawn line has spaces at both ends and twelve between date and time; here the ends are
    // trimmed and each run inside becomes one space.
    EXPECT_EQ(line.text, "Sun 3/07/93 9:05:03 PM");
    EXPECT_EQ(line.rect.left, DATE_TIME_RECT.left);
    EXPECT_EQ(line.rect.bottom, DATE_TIME_RECT.bottom);
    EXPECT_EQ(line.flags, AI_TEXT);
}

TEST_F(DescriptionTest, DescriptionsStayOutOfTheBookOfCalls)
{
    paintPanel(window);
    drawDateTime(window);
    // Without a description the loop below would pass and prove nothing.
    ASSERT_FALSE(scripted::accessibleItems(window).empty());
    for (const auto& call : scripted::callTexts())
        EXPECT_EQ(call.find("Accessible"), std::string::npos) << call;
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "platform/diagnostics.h"
#include "tests/support/monitor_fixture.h"
#include "ui/panel/status_panel.h"

#include <algorithm>

namespace {

// Checks paintPanel by the text of the drawing calls it makes on the scripted platform. SetUp
// stores the set values and polls once for the readings; each test then changes flags in
// monitorState and calls paint(), which clears the log and returns the calls of that single paint.
// Tests compare the full sequence, the slice cut out by fieldCalls, or one kind of call picked
// from the log. Because most comparisons cover exact lists, the order of drawing is part of what
// is tested.
class PanelTest : public MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        setText(monitorState.setTemperature, "68");
        setText(monitorState.setHumidity, "50");
        // Besides the current values 70 and 40, the poll leaves trip flags that later tests build
        // on, such as the one for zone 2.
        pollReadings();
    }

    // The log is left in place after the paint, so a test may ignore the result and ask callTexts
    // for one kind of call.
    static std::vector<std::string> paint()
    {
        scripted::clearCalls();
        paintPanel(window);
        return scripted::callTexts();
    }

    // The calls between the fixed drawing and the lamps: the three fields
    // and the four values.
    static std::vector<std::string> fieldCalls(const std::vector<std::string>& calls)
    {
        // Both marker calls must be in the log. The end marker contains the set temperature, so a
        // test using this slice has to leave it at "68". The slice stops before that first value,
        // which leaves the calls of the three fields.
        const auto first = std::find(calls.begin(), calls.end(), "LineTo(320,270)");
        const auto last = std::find(calls.begin(), calls.end(), "TextOut(74,199,\"68\")");
        return std::vector<std::string>(first + 1, last);
    }
};

// These calls do not depend on monitorState. The four lamp frames and the four value boxes are 25
// wide and stand 95 apart: 70, 165, 260, 355. The last call is also the marker where fieldCalls
// starts.
const std::vector<std::string> FIXED_PART = {"TextOut(145,10,\"Date\")",
                                             "TextOut(275,10,\"Time\")",
                                             "Rectangle(70,30,380,55)",
                                             "TextOut(200,70,\"Alarms\")",
                                             "TextOut(82,95,\"1\")",
                                             "TextOut(177,95,\"2\")",
                                             "TextOut(272,95,\"3\")",
                                             "TextOut(367,95,\"4\")",
                                             "Rectangle(70,115,95,140)",
                                             "Rectangle(165,115,190,140)",
                                             "Rectangle(260,115,285,140)",
                                             "Rectangle(355,115,380,140)",
                                             "TextOut(90,155,\"Temperature\")",
                                             "TextOut(299,155,\"Humidity\")",
                                             "TextOut(73,175,\"Set\")",
                                             "TextOut(155,175,\"Current\")",
                                             "TextOut(262,175,\"Set\")",
                                             "TextOut(344,175,\"Current\")",
                                             "Rectangle(70,195,95,220)",
                                             "Rectangle(165,195,190,220)",
                                             "Rectangle(260,195,285,220)",
                                             "Rectangle(355,195,380,220)",
                                             "MoveTo(0,245)",
                                             "LineTo(450,245)",
                                             "MoveTo(130,245)",
                                             "LineTo(130,270)",
                                             "MoveTo(320,245)",
                                             "LineTo(320,270)"};

TEST_F(PanelTest, DrawsTheWholePanelInOrder)
{
    // Three lamps in three colours from few flags: zone 1 is only enabled and turns green, zone 2
    // was tripped by the poll and turns yellow, and zone 4 turns red because the alarm flag set
    // here adds to its trip. Zone 3 stays disabled and has no FillRect.
    monitorState.zoneEnabled[0] = 1;
    monitorState.zoneEnabled[1] = 1;
    monitorState.zoneEnabled[3] = 1;
    monitorState.zoneInAlarm[3] = 1;
    monitorState.audibleOn = 1;
    monitorState.heatingOn = 1;
    monitorState.humidifierOn = 1;

    // The three brushes are created before anything is drawn and deleted after the last lamp, just
    // before the context is released.
    std::vector<std::string> expected = {"GetDC(256)", "CreateSolidBrush(0x000000FF)", "CreateSolidBrush(0x0000FF00)",
                                         "CreateSolidBrush(0x0000FFFF)"};
    expected.insert(expected.end(), FIXED_PART.begin(), FIXED_PART.end());
    // Each coloured field sets the text colour back to black, so the four values that follow are
    // drawn in black without a colour call of their own.
    const std::vector<std::string> rest = {"SetTextColor(0x00199619)",
                                           "TextOut(170,250,\"Audible Enabled \")",
                                           "SetTextColor(0x00000000)",
                                           "SetTextColor(0x000000FF)",
                                           "TextOut(40,250,\"Heating \")",
                                           "SetTextColor(0x00000000)",
                                           "SetTextColor(0x00199619)",
                                           "TextOut(337,250,\"Humidification \")",
                                           "SetTextColor(0x00000000)",
                                           "TextOut(74,199,\"68\")",
                                           "TextOut(264,199,\"50\")",
                                           "TextOut(169,199,\"70\")",
                                           "TextOut(359,199,\"40\")",
                                           "FillRect(71,116,94,139,0x0000FF00)",
                                           "FillRect(166,116,189,139,0x0000FFFF)",
                                           "FillRect(356,116,379,139,0x000000FF)",
                                           "DeleteObject(0x000000FF)",
                                           "DeleteObject(0x0000FFFF)",
                                           "DeleteObject(0x0000FF00)",
                                           "ReleaseDC(256)"};
    expected.insert(expected.end(), rest.begin(), rest.end());

    EXPECT_EQ(paint(), expected);
    // Every context and brush taken for the paint must have been given back, or repeated paints
    // would use them up.
    EXPECT_EQ(liveDeviceContextCount(), 0);
    EXPECT_EQ(liveBrushCount(), 0);
}

TEST_F(PanelTest, QuietFieldsAreBlanksInBlack)
{
    // Quiet fields are still drawn, as 8 and 15 spaces, the lengths of "Heating " and
    // "Humidification ". They need no colour call because the status field has just restored
    // black.
    EXPECT_EQ(fieldCalls(paint()),
              (std::vector<std::string>{"SetTextColor(0x000000FF)", "TextOut(170,250,\"Audible Disabled\")",
                                        "SetTextColor(0x00000000)", "TextOut(40,250,\"        \")",
                                        "TextOut(360,250,\"               \")"}));
}

struct StatusCase {
    int16_t fireInput, audibleOn, externalInput;
    const char* colour;
    const char* text;
};

class StatusField : public PanelTest, public testing::WithParamInterface<StatusCase> {};

// The status field is drawn first of the three, so its colour, text and return to black are the
// first three calls of the slice.
TEST_P(StatusField, ShowsFireOverTheAudibleState)
{
    monitorState.fireInput = GetParam().fireInput;
    monitorState.audibleOn = GetParam().audibleOn;
    monitorState.externalInput = GetParam().externalInput;
    const auto calls = fieldCalls(paint());
    // Stops the test here if the slice is too short, since the lines below index into it.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::string("SetTextColor(") + GetParam().colour + ")");
    EXPECT_EQ(calls[1], std::string("TextOut(170,250,\"") + GetParam().text + "\")");
    EXPECT_EQ(calls[2], "SetTextColor(0x00000000)");
}

// Flags count only when they are exactly 1. A fire flag of 2 is not shown as fire, and it also
// keeps the field from saying enabled although the other two flags are 1. Enabled needs both
// audibleOn and externalInput. Each text is 16 characters long, so a new one covers the old.
INSTANTIATE_TEST_SUITE_P(Cases, StatusField,
                         testing::Values(StatusCase{1, 1, 1, "0x000000FF", "Fire Detected   "},
                                         StatusCase{1, 0, 0, "0x000000FF", "Fire Detected   "},
                                         StatusCase{0, 1, 1, "0x00199619", "Audible Enabled "},
                                         StatusCase{0, 1, 0, "0x000000FF", "Audible Disabled"},
                                         StatusCase{0, 0, 1, "0x000000FF", "Audible Disabled"},
                                         StatusCase{0, 2, 1, "0x000000FF", "Audible Disabled"},
                                         StatusCase{2, 1, 1, "0x000000FF", "Audible Disabled"}));

TEST_F(PanelTest, CoolingIsBlueAndTheHumidifierBlanksStandFurtherRight)
{
    monitorState.coolingOn = 1;
    const auto calls = fieldCalls(paint());
    // Skips the three calls of the status field. "Cooling " starts at 40 and has 8 characters,
    // just like "Heating ", so either covers the other. The blanks start at 360, while the word
    // Humidification starts at 337.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 3, calls.end()),
              (std::vector<std::string>{"SetTextColor(0x00FF0000)", "TextOut(40,250,\"Cooling \")",
                                        "SetTextColor(0x00000000)", "TextOut(360,250,\"               \")"}));
}

struct LampCase {
    int16_t enabled, tripped, inAlarm;
    const char* fill;  // nullptr: not filled
};

class ZoneLamp : public PanelTest, public testing::WithParamInterface<LampCase> {};

// All four zones get the same flags, so one case checks that every lamp follows the same rule and
// has its own place.
TEST_P(ZoneLamp, IsFilledByTheZoneState)
{
    for (int zone = 0; zone < 4; ++zone) {
        monitorState.zoneEnabled[zone] = GetParam().enabled;
        monitorState.zoneTripped[zone] = GetParam().tripped;
        monitorState.zoneInAlarm[zone] = GetParam().inAlarm;
    }
    paint();
    // Stays empty for a case without a fill, which then requires that no FillRect is made at all.
    std::vector<std::string> expected;
    if (GetParam().fill) {
        // The lamps' insides are 95 apart: zone index 3 gives 71 + 285 = 356 and 94 + 285 = 379.
        for (int zone = 0; zone < 4; ++zone)
            expected.push_back("FillRect(" + std::to_string(71 + 95 * zone) + ",116," + std::to_string(94 + 95 * zone) +
                               ",139," + GetParam().fill + ")");
    }
    EXPECT_EQ(scripted::callTexts("FillRect"), expected);
}

// An alarm flag without a trip leaves the lamp green, as {1, 0, 1} shows. A value of 2 in any of
// the three flags gives no fill, even where the other two are 1.
INSTANTIATE_TEST_SUITE_P(Cases, ZoneLamp,
                         testing::Values(LampCase{1, 0, 0, "0x0000FF00"}, LampCase{1, 0, 1, "0x0000FF00"},
                                         LampCase{1, 1, 0, "0x0000FFFF"}, LampCase{1, 1, 1, "0x000000FF"},
                                         LampCase{0, 1, 1, nullptr}, LampCase{0, 0, 0, nullptr},
                                         LampCase{2, 1, 1, nullptr}, LampCase{1, 2, 0, nullptr},
                                         LampCase{1, 1, 2, nullptr}));

// Values are drawn two characters at a time whatever their length, so "7" is followed by its
// terminator, which the log writes as \0. The test searches the TextOut calls directly because
// fieldCalls needs "68" as its end marker.
TEST_F(PanelTest, AOneCharacterValueShowsItsTerminator)
{
    setText(monitorState.setTemperature, "7");
    paint();
    const auto drawn = scripted::callTexts("TextOut");
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "TextOut(74,199,\"7\\0\")"), drawn.end());
}

}  // namespace

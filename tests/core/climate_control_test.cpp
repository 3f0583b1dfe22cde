// SPDX-License-Identifier: MIT
#include "core/climate_control.h"
#include "core/monitoring_cycle.h"
#include "storage/event_log.h"
#include "tests/support/monitor_fixture.h"

#include <algorithm>

namespace {

// Drives the climate rules by calling evaluateReadings directly, with no poll in between, so the
// texts a test writes into monitorState are the ones judged. What follows shows up in three places
// the tests compare: the state fields, the recorded InvalidateRect calls and the event log. The
// temperature count carries over from tick to tick, and a unit runs once it reaches 30. The
// humidifier is decided after the heating within the same tick, so it can depend on the result.
// Two parameterised suites cover the edges of the rules, the single tests cover sequences of
// ticks.
const char* const HEAT_COOL = "InvalidateRect(256,1,246,129,269,1)";
const char* const HUMIDIFIER = "InvalidateRect(256,321,246,449,269,1)";

// Alarm supervision stays quiet here: no zone is tripped.
class ClimateTest : public MonitorTest {
protected:
    // Both readings start equal to their set points, in the middle of the band, so a test that
    // changes only one of them gets no effect from the other. The log file is created here because
    // the tests compare its records.
    void SetUp() override
    {
        MonitorTest::SetUp();
        createLogFile();
        setText(monitorState.setTemperature, "70");
        setText(monitorState.currentTemperature, "70");
        setText(monitorState.setHumidity, "50");
        setText(monitorState.currentHumidity, "50");
    }

    static void tickWithTemperature(const char* reading)
    {
        setText(monitorState.currentTemperature, reading);
        evaluateReadings(window);
    }

    // Compares the whole call text, so a repaint with another rectangle or another last argument
    // is not counted. The count runs over the calls recorded so far, not just those of the last
    // tick.
    static int invalidations(const std::string& text)
    {
        const auto all = scripted::callTexts("InvalidateRect");
        return static_cast<int>(std::count(all.begin(), all.end(), text));
    }
};

// ---------------------------------------------------------------------------
// The temperature count at the band's edges
// ---------------------------------------------------------------------------

struct CountCase {
    // 1 heats, 2 cools, 0 is off; 5 stands for a value the rule doesn't know.
    int16_t mode;
    const char* reading;  // set point 70
    // Starting from 5 tells the three outcomes apart: 6 means the tick counted, 5 that the count
    // was left alone, 0 that it was cleared.
    int16_t countAfter;   // from 5
};

class TemperatureBand : public ClimateTest, public testing::WithParamInterface<CountCase> {};

TEST_P(TemperatureBand, CountsOnlyOutsideTheBand)
{
    monitorState.temperatureMode = GetParam().mode;
    monitorState.temperatureCount = 5;
    tickWithTemperature(GetParam().reading);
    EXPECT_EQ(monitorState.temperatureCount, GetParam().countAfter)
        << "mode " << GetParam().mode << " reading " << GetParam().reading;
}

// With a set point of 70, heat mode counts at 68 and below, holds from 69 to 71 and clears at 72
// and above. Cool mode is the mirror image: 72 counts and 68 clears. Mode 0 clears the count even
// at 60, and mode 5 leaves it at 5 on both sides of the band.
INSTANTIATE_TEST_SUITE_P(Edges, TemperatureBand,
                         testing::Values(CountCase{1, "67", 6}, CountCase{1, "68", 6}, CountCase{1, "69", 5},
                                         CountCase{1, "70", 5}, CountCase{1, "71", 5}, CountCase{1, "72", 0},
                                         CountCase{2, "72", 6}, CountCase{2, "71", 5}, CountCase{2, "69", 5},
                                         CountCase{2, "68", 0}, CountCase{0, "60", 0}, CountCase{5, "60", 5},
                                         CountCase{5, "80", 5}));

TEST_F(ClimateTest, HeatingStartsOnThe30thTooColdTick)
{
    monitorState.temperatureMode = 1;
    for (int tick = 0; tick < 29; ++tick)
        tickWithTemperature("68");
    // 29 cold ticks leave the count one short of 30, so there must be no repaint and no record
    // yet.
    EXPECT_EQ(monitorState.heatingOn, 0);
    EXPECT_EQ(invalidations(HEAT_COOL), 0);
    EXPECT_TRUE(loggedEvents().empty());

    tickWithTemperature("68");
    EXPECT_EQ(monitorState.heatingOn, 1);
    EXPECT_EQ(monitorState.coolingOn, 0);
    EXPECT_EQ(invalidations(HEAT_COOL), 1);
    // Records are compared with their padding: the text is filled with blanks to 23 characters, so
    // trimming the expected string breaks the match.
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{"Heating unit started   "});
}

TEST_F(ClimateTest, OnlyTooColdTicksCountWhenTheReadingAlternates)
{
    monitorState.temperatureMode = 1;
    for (int cold = 1; cold <= 29; ++cold) {
        tickWithTemperature("60");
        // 69 lies inside the band and neither raises nor clears the count. After 29 pairs it
        // stands at 29, not 58, and the next cold tick makes it 30.
        tickWithTemperature("69");
    }
    EXPECT_EQ(monitorState.heatingOn, 0);
    tickWithTemperature("60");
    EXPECT_EQ(monitorState.heatingOn, 1);
}

TEST_F(ClimateTest, HeatingRunsInsideTheBandAndStopsOnTheFirstTooWarmTick)
{
    monitorState.temperatureMode = 1;
    monitorState.temperatureCount = 29;
    tickWithTemperature("60");
    // These readings hold the count at 30, which is what keeps the unit running; it does not stop
    // on reaching the set point, only at 72.
    for (const char* reading : {"69", "70", "71"})
        tickWithTemperature(reading);
    EXPECT_EQ(monitorState.heatingOn, 1);
    tickWithTemperature("72");
    EXPECT_EQ(monitorState.heatingOn, 0);
    EXPECT_EQ(monitorState.temperatureCount, 0);
    // One repaint for the start and one for the stop; the three ticks inside the band add none.
    EXPECT_EQ(invalidations(HEAT_COOL), 2);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Heating unit started   ", "Temperature normal     "}));
}

TEST_F(ClimateTest, CountStopsAt32767AndTheHeatingKeepsRunning)
{
    monitorState.temperatureMode = 1;
    // The first tick reaches the largest int16_t value and the other three must stay there. A
    // count that wrapped to a negative number would fall below 30, stop the heating and add a
    // record to the log.
    monitorState.temperatureCount = 32766;
    for (int tick = 0; tick < 4; ++tick)
        tickWithTemperature("60");
    EXPECT_EQ(monitorState.temperatureCount, 32767);
    EXPECT_EQ(monitorState.heatingOn, 1);
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{"Heating unit started   "});
}

TEST_F(ClimateTest, ModeOffStopsTheUnitAndClearsTheCount)
{
    monitorState.temperatureMode = 2;
    monitorState.temperatureCount = 29;
    tickWithTemperature("80");
    ASSERT_EQ(monitorState.coolingOn, 1);
    monitorState.temperatureMode = 0;
    tickWithTemperature("80");
    EXPECT_EQ(monitorState.temperatureCount, 0);
    EXPECT_EQ(monitorState.coolingOn, 0);
    EXPECT_EQ(monitorState.heatingOn, 0);
    // Switching the mode off gives the same record as a reading that returns to normal.
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Cooling unit started   ", "Temperature normal     "}));
}

TEST_F(ClimateTest, ChangingHeatToCoolWithTheCountReachedSwapsTheUnitsInOneRecord)
{
    monitorState.temperatureMode = 1;
    monitorState.temperatureCount = 29;
    tickWithTemperature("60");
    tickWithTemperature("70");
    // Drops the repaint of the heating's start, so the one counted below belongs to the swap. The
    // log is not affected and still holds the first record.
    scripted::clearCalls();
    monitorState.temperatureMode = 2;
    // 70 is inside the band for cool mode too, so the count stays at 30 and the cooling starts on
    // this tick, without 30 warm ticks of its own.
    tickWithTemperature("70");
    EXPECT_EQ(monitorState.coolingOn, 1);
    EXPECT_EQ(monitorState.heatingOn, 0);
    EXPECT_EQ(invalidations(HEAT_COOL), 1);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Heating unit started   ", "Cooling unit started   "}));
}

TEST_F(ClimateTest, TheCountIsSharedByHeatAndCoolMode)
{
    monitorState.temperatureMode = 2;
    monitorState.temperatureCount = 12;
    tickWithTemperature("70");
    monitorState.temperatureMode = 1;
    // The 12 counted under cool mode carry over: 12 + 17 = 29 is still short, and the 18th cold
    // tick gives 30.
    for (int tick = 1; tick <= 17; ++tick)
        tickWithTemperature("60");
    EXPECT_EQ(monitorState.heatingOn, 0);
    tickWithTemperature("60");
    EXPECT_EQ(monitorState.heatingOn, 1);
}

TEST_F(ClimateTest, AnUnknownModeLeavesCountAndUnitsAsTheyAre)
{
    monitorState.temperatureMode = 1;
    monitorState.temperatureCount = 29;
    tickWithTemperature("60");
    monitorState.temperatureMode = 5;
    // Too warm, too cold and normal in turn: under a known mode at least one of them would change
    // the count of 30.
    for (const char* reading : {"90", "50", "70"})
        tickWithTemperature(reading);
    EXPECT_EQ(monitorState.heatingOn, 1);
    EXPECT_EQ(monitorState.temperatureCount, 30);
    EXPECT_EQ(loggedEvents().size(), 1u);
}

TEST_F(ClimateTest, ASetPointWithoutDigitsCountsAsZero)
{
    monitorState.temperatureMode = 2;
    setText(monitorState.setTemperature, "");
    monitorState.temperatureCount = 29;
    // Against a set point of 0, 2 is the lowest reading that cool mode counts, so 29 becomes 30
    // and the cooling starts.
    tickWithTemperature("02");
    EXPECT_EQ(monitorState.coolingOn, 1);
}

// ---------------------------------------------------------------------------
// The humidifier
// ---------------------------------------------------------------------------

struct HumidifierCase {
    int16_t humidityMode;
    const char* reading;  // set point 50
    int16_t temperatureMode;
    // Used to set up the tick as well as to check it; it can be 1 only together with temperature
    // mode 1.
    int16_t heating;  // the heating as this tick decides it
    int16_t before;
    int16_t after;
};

class HumidifierRule : public ClimateTest, public testing::WithParamInterface<HumidifierCase> {};

TEST_P(HumidifierRule, FollowsTheFiveTestsInOrder)
{
    const HumidifierCase& c = GetParam();
    monitorState.humidityMode = c.humidityMode;
    monitorState.temperatureMode = c.temperatureMode;
    // Heat mode with the count reached and a cold reading runs the heating;
    // a reading inside the band below 30 counts keeps it off.
    monitorState.temperatureCount = c.heating == 1 ? 30 : 0;
    // With the count at 30 or more, 60 keeps the heating on in heat mode; 70 leaves a count of 0
    // where it is, so no unit runs.
    setText(monitorState.currentTemperature, c.heating == 1 ? "60" : "70");
    monitorState.heatingOn = c.heating;
    monitorState.humidifierOn = c.before;
    setText(monitorState.currentHumidity, c.reading);
    evaluateReadings(window);
    // Checks the premise first: if the heating differs from the case's column, the humidifier
    // result below says nothing about its own rule.
    EXPECT_EQ(monitorState.heatingOn, c.temperatureMode == 1 ? c.heating : 0);
    EXPECT_EQ(monitorState.humidifierOn, c.after);
}

// The humidity band has the same width: 48 is too dry, 52 too humid, and 49 to 51 keep the present
// state. Mode 1 needs only dry air, mode 2 also needs the heating on, and mode 0 switches off.
// Cool mode switches off even at 30. Mode 5 never starts the unit here, yet 52 or more, as with
// 60, and cool mode still stop it.
INSTANTIATE_TEST_SUITE_P(Cases, HumidifierRule,
                         testing::Values(HumidifierCase{1, "49", 0, 0, 0, 0}, HumidifierCase{1, "49", 0, 0, 1, 1},
                                         HumidifierCase{1, "49", 1, 0, 1, 1}, HumidifierCase{1, "51", 1, 0, 1, 1},
                                         HumidifierCase{1, "51", 1, 0, 0, 0}, HumidifierCase{1, "48", 1, 0, 0, 1},
                                         HumidifierCase{1, "52", 1, 0, 1, 0}, HumidifierCase{2, "48", 1, 1, 0, 1},
                                         HumidifierCase{2, "48", 1, 0, 1, 0}, HumidifierCase{2, "50", 1, 0, 1, 1},
                                         HumidifierCase{2, "52", 1, 1, 1, 0}, HumidifierCase{0, "30", 1, 1, 1, 0},
                                         HumidifierCase{1, "30", 2, 0, 1, 0}, HumidifierCase{2, "30", 2, 0, 1, 0},
                                         HumidifierCase{5, "30", 1, 0, 1, 1}, HumidifierCase{5, "30", 1, 0, 0, 0},
                                         HumidifierCase{5, "60", 1, 0, 1, 0}, HumidifierCase{5, "30", 2, 0, 1, 0}));

TEST_F(ClimateTest, HumidifierChangesAreRepaintedAndLogged)
{
    monitorState.humidityMode = 1;
    setText(monitorState.currentHumidity, "48");
    evaluateReadings(window);
    setText(monitorState.currentHumidity, "50");
    evaluateReadings(window);
    setText(monitorState.currentHumidity, "52");
    evaluateReadings(window);
    // The middle tick at 50 changes nothing, so three ticks give two repaints and two records.
    EXPECT_EQ(invalidations(HUMIDIFIER), 2);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Humidifier on          ", "Humidifier off         "}));
}

TEST_F(ClimateTest, ControlledHumidifierStartsAndStopsWithTheHeating)
{
    monitorState.humidityMode = 2;
    monitorState.temperatureMode = 1;
    monitorState.temperatureCount = 29;
    setText(monitorState.currentHumidity, "40");
    tickWithTemperature("60");
    EXPECT_EQ(monitorState.humidifierOn, 1);
    // The air is still too dry at 40; the humidifier stops because the heating stops on this same
    // tick. The order of the records shows the heating being decided first.
    tickWithTemperature("75");
    EXPECT_EQ(monitorState.humidifierOn, 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Heating unit started   ", "Humidifier on          ",
                                                        "Temperature normal     ", "Humidifier off         "}));
}

TEST_F(ClimateTest, ControlledHumidifierKeepsRunningWhenTheHeatingStopsInsideTheHumidityBand)
{
    monitorState.humidityMode = 2;
    monitorState.temperatureMode = 1;
    monitorState.temperatureCount = 29;
    setText(monitorState.currentHumidity, "40");
    tickWithTemperature("60");
    // Unlike 40, a humidity of 50 is inside the band, which keeps the present state before the
    // heating is asked about.
    setText(monitorState.currentHumidity, "50");
    tickWithTemperature("75");
    EXPECT_EQ(monitorState.heatingOn, 0);
    EXPECT_EQ(monitorState.humidifierOn, 1);
}

TEST_F(ClimateTest, AnEmptyHumiditySetPointKeepsTheHumidifierOff)
{
    monitorState.humidityMode = 1;
    monitorState.humidifierOn = 1;
    setText(monitorState.setHumidity, "");
    // With a set point of 0 the upper edge is 2, so this reading already counts as too humid.
    setText(monitorState.currentHumidity, "02");
    evaluateReadings(window);
    EXPECT_EQ(monitorState.humidifierOn, 0);
}

TEST_F(ClimateTest, FirstTickLogsOnlyAUnitItStarts)
{
    monitorState.humidityMode = 1;
    setText(monitorState.currentHumidity, "50");
    evaluateReadings(window);
    // The units are off and stay off; only a change is logged and repainted, not the first
    // evaluation as such.
    EXPECT_TRUE(loggedEvents().empty());
    EXPECT_TRUE(scripted::callTexts("InvalidateRect").empty());
}

}  // namespace

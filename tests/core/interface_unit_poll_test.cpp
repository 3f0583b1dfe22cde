// SPDX-License-Identifier: MIT
// The poll and the tick with a linked interface unit (the scripted host's):
// what has not been heard stays quiet, what has is taken in order, and the
// supervisor's state goes back after each evaluation.
#include "core/monitoring_cycle.h"
#include "platform/interface_unit/scripted/scripted_interface_unit.h"
#include "storage/event_log.h"
#include "tests/support/monitor_fixture.h"

#include <algorithm>

namespace {

// Feeds scripted interface unit readings through the poll and the whole tick, and checks what
// reaches monitorState, the screen, the log and the supervisor. A test links a set of readings,
// then calls pollInterfaceUnit for the copying alone or monitorTick for poll, evaluation and
// report together. Each reading carries its own heard flag, and the poll treats an unheard one by
// its kind: dashes, a quiet default or the old value kept. Since monitorState lives on between
// ticks, the sequence tests run one tick first and then look only at what the next ones change.
class LinkedPollTest : public MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        createLogFile();
        readIntlSettings();
    }

    // Builds a set in which just the listed readings are heard. The rest keep value 0 and heard 0
    // from the zeroed struct, so a listed 0, such as a fire input that is off, differs from one
    // left out.
    static InterfaceUnitReadings heard(std::initializer_list<std::pair<UnitReading, int>> values)
    {
        InterfaceUnitReadings readings{};
        for (const auto& [reading, value] : values) {
            readings.value[reading] = static_cast<int16_t>(value);
            readings.heard[reading] = 1;
        }
        return readings;
    }

    static int invalidations(const std::string& text)
    {
        const auto all = scripted::callTexts("InvalidateRect");
        return static_cast<int>(std::count(all.begin(), all.end(), text));
    }
};

TEST_F(LinkedPollTest, NothingHeardIsQuietAndShowsAsDashes)
{
    // Set to 1 beforehand, so that a poll which wrote 0 for an unheard input would show.
    monitorState.fireInput = 1;
    monitorState.panicInput = 1;
    monitorState.unitNotResponding = 1;
    scripted::linkInterfaceUnit(InterfaceUnitReadings{});
    pollInterfaceUnit();
    EXPECT_STREQ(monitorState.currentTemperature, "--");
    EXPECT_STREQ(monitorState.currentHumidity, "--");
    for (int zone = 0; zone < 4; ++zone)
        EXPECT_EQ(monitorState.zoneTripped[zone], 0) << zone;
    EXPECT_EQ(monitorState.externalInput, 1);  // as the fixed poll gives it
    EXPECT_EQ(monitorState.fireInput, 1);      // not heard: not written
    EXPECT_EQ(monitorState.panicInput, 1);
    // This flag comes with the readings as a whole and has no heard mark, so the poll overwrites
    // the 1 set above.
    EXPECT_EQ(monitorState.unitNotResponding, 0);
}

TEST_F(LinkedPollTest, HeardReadingsAreTakenAsThePanelShowsThem)
{
    InterfaceUnitReadings readings = heard({{UNIT_TEMPERATURE, 7},
                                            {UNIT_HUMIDITY, 55},
                                            {UNIT_ZONE3, 1},
                                            {UNIT_EXTERNAL_INPUT, 0},
                                            {UNIT_FIRE, 1},
                                            {UNIT_PANIC, 1}});
    readings.unitNotResponding = 1;
    scripted::linkInterfaceUnit(readings);
    pollInterfaceUnit();
    // A single digit is padded to two characters, 7 becoming 07.
    EXPECT_STREQ(monitorState.currentTemperature, "07");
    EXPECT_STREQ(monitorState.currentHumidity, "55");
    // Zones are numbered from 1 but stored from 0: zone 2 was not heard and reads as not tripped,
    // while zone 3 is at index 2.
    EXPECT_EQ(monitorState.zoneTripped[1], 0);
    EXPECT_EQ(monitorState.zoneTripped[2], 1);
    EXPECT_EQ(monitorState.externalInput, 0);
    EXPECT_EQ(monitorState.fireInput, 1);
    EXPECT_EQ(monitorState.panicInput, 1);
    EXPECT_EQ(monitorState.unitNotResponding, 1);
}

TEST_F(LinkedPollTest, AnUnheardTemperatureOrHumidityStartsAndStopsNothing)
{
    setText(monitorState.setTemperature, "68");
    setText(monitorState.setHumidity, "50");
    monitorState.temperatureMode = 1;  // heating wanted
    // One short of starting the heating. If dashes counted as a temperature of 0, far below the
    // set point of 68, the first tick would reach 30 and start it.
    monitorState.temperatureCount = 29;
    monitorState.humidityMode = 1;
    monitorState.humidifierOn = 1;
    scripted::linkInterfaceUnit(InterfaceUnitReadings{});
    for (int tick = 0; tick < 3; ++tick)
        monitorTick(window);
    EXPECT_EQ(monitorState.temperatureCount, 29);
    EXPECT_EQ(monitorState.heatingOn, 0);
    EXPECT_EQ(monitorState.humidifierOn, 1);
    EXPECT_TRUE(loggedEvents().empty());

    // Once heard, a cold house starts the heating and a humid one stops the humidifier.
    scripted::linkInterfaceUnit(heard({{UNIT_TEMPERATURE, 60}, {UNIT_HUMIDITY, 70}}));
    // 60 is at least 2 below 68, so the held count goes from 29 to 30 at once; 70 is at least 2
    // above 50, which stops the humidifier.
    monitorTick(window);
    EXPECT_EQ(monitorState.heatingOn, 1);
    EXPECT_EQ(monitorState.humidifierOn, 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Heating unit started   ", "Humidifier off         "}));
}

TEST_F(LinkedPollTest, ATickRepaintsOnlyTheReadingsThatChanged)
{
    scripted::linkInterfaceUnit(heard({{UNIT_TEMPERATURE, 70}, {UNIT_HUMIDITY, 40}}));
    monitorTick(window);
    // Clears the calls of the first tick, which filled in the readings; the link is set again
    // before the next tick.
    scripted::reset();
    scripted::linkInterfaceUnit(heard({{UNIT_TEMPERATURE, 70}, {UNIT_HUMIDITY, 40}}));
    monitorTick(window);
    EXPECT_TRUE(scripted::callTexts("InvalidateRect").empty());

    // The temperature goes from 70 to 71 and zone 1 trips while the humidity stays at 40, so two
    // of the three areas below are repainted once and the third not at all.
    scripted::linkInterfaceUnit(heard({{UNIT_TEMPERATURE, 71}, {UNIT_HUMIDITY, 40}, {UNIT_ZONE1, 1}}));
    monitorTick(window);
    EXPECT_EQ(invalidations("InvalidateRect(256,166,196,189,219,1)"), 1);
    EXPECT_EQ(invalidations("InvalidateRect(256,356,196,379,219,1)"), 0);
    EXPECT_EQ(invalidations("InvalidateRect(256,71,116,379,139,1)"), 1);
}

TEST_F(LinkedPollTest, TheUnitNotRespondingRunsTheFailurePath)
{
    InterfaceUnitReadings readings = heard({{UNIT_TEMPERATURE, 70}});
    readings.unitNotResponding = 1;
    scripted::linkInterfaceUnit(readings);
    monitorTick(window);
    // ASSERT rather than EXPECT, because the next line indexes the first box and must not run on
    // an empty list.
    ASSERT_EQ(scripted::messageBoxes().size(), 1u);
    EXPECT_EQ(scripted::messageBoxes()[0].caption, " Interface Unit ");
    // The alert is logged before the stop, so the log gives the cause ahead of its effect.
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Interface Unit Alert   ", "Casa Lookout stopped   "}));
}

TEST_F(LinkedPollTest, EachTickReportsTheStateAfterItsEvaluation)
{
    monitorState.zoneEnabled[0] = 1;
    monitorState.audibleOn = 1;
    scripted::linkInterfaceUnit(heard({{UNIT_TEMPERATURE, 70}, {UNIT_ZONE1, 1}, {UNIT_EXTERNAL_INPUT, 1}}));
    monitorTick(window);  // zone 1 tripped without a delay: in alarm at once
    // One tick gives exactly one report, and it already contains the alarm which that tick raised.
    ASSERT_EQ(scripted::supervisorReports().size(), 1u);
    const SupervisorReport& report = scripted::supervisorReports().back();
    EXPECT_EQ(report.zoneEnabled[0], 1);
    EXPECT_EQ(report.zoneTripped[0], 1);
    EXPECT_EQ(report.zoneInAlarm[0], monitorState.zoneInAlarm[0]);
    EXPECT_EQ(report.output[UNIT_AUDIBLE], monitorState.audibleOutput);
    // Takes exactly two characters, so the comparison does not depend on a terminator in the
    // report's field.
    EXPECT_EQ(std::string(report.temperature, 2), "70");
    EXPECT_EQ(std::string(report.humidity, 2), "--");
}

// What the alarm rule says goes with the report, so that nobody who shows
// the state restates the rule: zone 2 delayed and not enabled guards, counts
// its delay and goes into alarm after it; zone 3 enabled without a delay
// guards; zone 4 neither.
TEST_F(LinkedPollTest, TheReportSaysWhatTheAlarmRuleSays)
{
    monitorState.zoneDelayed[1] = 1;
    monitorState.zoneEnabled[2] = 1;
    // Zone 4 is tripped but neither enabled nor delayed, so it must not count or alarm; zone 3
    // guards without being tripped.
    scripted::linkInterfaceUnit(heard({{UNIT_ZONE2, 1}, {UNIT_ZONE4, 1}}));
    for (int tick = 1; tick <= 30; ++tick) {
        monitorTick(window);
        const SupervisorReport& report = scripted::supervisorReports().back();
        SCOPED_TRACE(tick);
        EXPECT_EQ(report.zoneGuarding[0], 0);
        EXPECT_EQ(report.zoneGuarding[1], 1);
        EXPECT_EQ(report.zoneGuarding[2], 1);
        EXPECT_EQ(report.zoneGuarding[3], 0);
        // The delay ends on the 30th tripped tick: on ticks 1 to 29 zone 2 counts and the house is
        // quiet, on tick 30 counting gives way to the alarm.
        EXPECT_EQ(report.zoneCounting[1], tick < 30 ? 1 : 0);
        EXPECT_EQ(report.zoneInAlarm[1], tick < 30 ? 0 : 1);
        EXPECT_EQ(report.houseInAlarm, tick < 30 ? 0 : 1);
        // One sum covers both flags, which must each be 0.
        EXPECT_EQ(report.zoneCounting[3] + report.zoneInAlarm[3], 0);
    }
    monitorState.fireInput = 0;
    monitorState.zoneDelayed[1] = 0;
    // Zone 2 is no longer heard and so no longer tripped, and with its delay off it doesn't guard
    // either. That leaves the panic input as the only thing that can keep the house in alarm.
    scripted::linkInterfaceUnit(heard({{UNIT_PANIC, 1}}));
    monitorTick(window);
    EXPECT_EQ(scripted::supervisorReports().back().zoneInAlarm[1], 0);
    EXPECT_EQ(scripted::supervisorReports().back().houseInAlarm, 1);  // the panic
}

TEST_F(LinkedPollTest, WithoutALinkNothingIsReported)
{
    monitorTick(window);
    EXPECT_TRUE(scripted::supervisorReports().empty());
    // The fixed poll supplies 70 here; dashes appear only when a link exists and has not delivered
    // a temperature.
    EXPECT_STREQ(monitorState.currentTemperature, "70");
}

TEST_F(LinkedPollTest, StartOpensTheLinkFromTheSettingsAndStopClosesIt)
{
    // Must be written before the start, since the host and the zone topic expected below are read
    // from it.
    writeFile(inConfig("clookout.ini"), "[ Configuration]\r\nsTemper=68\r\n"
                                        "[Interface Unit]\r\nsHost=127.0.0.1\r\nsZone1=house/zone1\r\n");
    startMonitoring(window);
    EXPECT_EQ(scripted::openedInterfaceUnit().host, "127.0.0.1");
    EXPECT_EQ(scripted::openedInterfaceUnit().readings[UNIT_ZONE1].topic, "house/zone1");
    // No tick has run yet: the start itself already replaces the reading with dashes, as the new
    // link has heard nothing.
    EXPECT_STREQ(monitorState.currentTemperature, "--");
    EXPECT_FALSE(scripted::interfaceUnitClosed());
    stopMonitoring(window);
    EXPECT_TRUE(scripted::interfaceUnitClosed());
}

// The status field's inputs from the unit and the fire box's answer each
// repaint it on the tick that changes them, erased, and only then.
TEST_F(LinkedPollTest, TheStatusFieldIsRepaintedOnTheTicksThatChangeIt)
{
    const std::string status = "InvalidateRect(256,131,246,320,269,1)";
    monitorState.audibleOn = 1;
    struct Tick {
        const char* what;
        InterfaceUnitReadings readings;
        // Expected repaints of the status field in this tick; -1 leaves the number unchecked, as
        // for the first tick, whose changes depend on the state before it.
        int repaints;
    };
    // The rows form one sequence, each starting from the state the row before it left, so their
    // order matters. In the row where the external input stays off, the fire is not heard and
    // keeps its 0. With nothing heard, the external input falls back to 1, which is a change and
    // costs one repaint; the last row leaves it at 1 and costs none.
    const Tick ticks[] = {
        {"the first tick", heard({{UNIT_EXTERNAL_INPUT, 1}, {UNIT_FIRE, 0}}), -1},
        {"nothing changes", heard({{UNIT_EXTERNAL_INPUT, 1}, {UNIT_FIRE, 0}}), 0},
        {"a fire, confirmed: shown, then audible off", heard({{UNIT_EXTERNAL_INPUT, 1}, {UNIT_FIRE, 1}}), 2},
        {"the fire stays", heard({{UNIT_EXTERNAL_INPUT, 1}, {UNIT_FIRE, 1}}), 0},
        {"the fire clears", heard({{UNIT_EXTERNAL_INPUT, 1}, {UNIT_FIRE, 0}}), 1},
        {"the external input goes off", heard({{UNIT_EXTERNAL_INPUT, 0}, {UNIT_FIRE, 0}}), 1},
        {"it stays off", heard({{UNIT_EXTERNAL_INPUT, 0}}), 0},
        {"no longer heard: on, as unheard", heard({}), 1},
        {"the other readings change", heard({{UNIT_TEMPERATURE, 80}, {UNIT_ZONE2, 1}}), 0},
    };
    for (const Tick& tick : ticks) {
        // Makes the count start from zero for this row; monitorState is left as it is.
        scripted::reset();
        scripted::linkInterfaceUnit(tick.readings);
        monitorTick(window);
        if (tick.repaints >= 0) {
            EXPECT_EQ(invalidations(status), tick.repaints) << tick.what;
        }
    }
    // Confirming the fire switched this off, which accounts for the second repaint in that row.
    EXPECT_EQ(monitorState.audibleOn, 0);
}

// The box of a fire opens with the field already asked to show the fire.
TEST_F(LinkedPollTest, TheFireIsOnTheStatusFieldBeforeItsBoxOpens)
{
    const std::string status = "InvalidateRect(256,131,246,320,269,1)";
    monitorState.audibleOn = 1;
    scripted::linkInterfaceUnit(heard({{UNIT_FIRE, 0}}));
    // A first tick without a fire takes the initial repaints, which the reset then drops from the
    // count.
    monitorTick(window);
    scripted::reset();
    // Stays -1 if no box opens, so a missing box can't pass for a count of 0.
    int atTheBox = -1;
    // Runs while the box is open, in the middle of the tick, so it sees only the repaints asked
    // for up to then.
    scripted::setMessageBoxAnswer([&](const scripted::MessageBoxCall&) {
        atTheBox = invalidations(status);
        return IDOK;
    });
    scripted::linkInterfaceUnit(heard({{UNIT_FIRE, 1}}));
    monitorTick(window);
    EXPECT_EQ(atTheBox, 1);
    EXPECT_EQ(invalidations(status), 2);  // and again once OK has switched the audible alarm off
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "core/monitoring_cycle.h"
#include "storage/event_log.h"
#include "tests/support/monitor_fixture.h"

#include <algorithm>
#include <cstring>

namespace {

// Exercises the monitoring cycle without a linked interface unit: start, poll, tick, evaluation
// and stop. The poll then yields fixed readings, so the expected log records and paint calls can
// be written out exactly. A tick draws the date line, polls and then evaluates, while some tests
// call the evaluation directly to control what it sees. The last two let a message box's answer
// start a second evaluation inside the first, which is how the snapshot each evaluation takes is
// checked.
class CycleTest : public MonitorTest {};

TEST_F(CycleTest, PollWritesTheFixedReadingsAndNothingElse)
{
    // Every field starts opposite to what the fixed poll writes, where it writes one, so a skipped
    // write shows up as well as an extra one.
    monitorState.zoneTripped[0] = 1;  // zones 1 and 3 are not the poll's
    monitorState.zoneTripped[2] = 1;
    monitorState.fireInput = 1;
    monitorState.panicInput = 1;
    monitorState.unitNotResponding = 1;
    monitorState.externalInput = 0;
    pollInterfaceUnit();
    EXPECT_STREQ(monitorState.currentTemperature, "70");
    EXPECT_STREQ(monitorState.currentHumidity, "40");
    EXPECT_EQ(monitorState.zoneTripped[0], 1);
    EXPECT_EQ(monitorState.zoneTripped[1], 1);
    EXPECT_EQ(monitorState.zoneTripped[2], 1);
    EXPECT_EQ(monitorState.zoneTripped[3], 1);
    EXPECT_EQ(monitorState.externalInput, 1);
    EXPECT_EQ(monitorState.fireInput, 0);
    EXPECT_EQ(monitorState.panicInput, 0);
    EXPECT_EQ(monitorState.unitNotResponding, 0);
}

// A console of the service shows the service's panel from its report: what
// it takes back is the state the report was made of, field for field, and
// nothing the report does not carry.
TEST_F(CycleTest, AReportTakenBackIsTheStateItWasMadeOf)
{
    MonitorState& s = monitorState;
    std::strcpy(s.currentTemperature, "71");
    std::strcpy(s.currentHumidity, "--");
    std::strcpy(s.setTemperature, "66");
    std::strcpy(s.setHumidity, "45");
    s.temperatureMode = 2;
    s.humidityMode = 1;
    for (int zone = 0; zone < 4; ++zone) {
        s.zoneEnabled[zone] = zone != 1;
        s.zoneDelayed[zone] = zone == 2;
        s.zoneTripped[zone] = zone >= 2;
        s.zoneInAlarm[zone] = zone == 3;
    }
    s.fireInput = 1;
    s.panicInput = 1;
    s.externalInput = 0;
    s.heatingOn = 1;
    s.humidifierOn = 1;
    s.audibleOutput = 1;
    s.audibleOn = 1;
    s.unitNotResponding = 1;
    s.fireLogState = 2;  // alarm supervision's own: no report carries it
    const MonitorState made = s;
    const SupervisorReport report = supervisorReport();
    EXPECT_EQ(report.houseInAlarm, 1);

    s = MonitorState{};
    EXPECT_TRUE(takeReportedState(report));
    EXPECT_EQ(supervisorReport(), report);
    EXPECT_EQ(s.fireLogState, 0);
    s.fireLogState = made.fireLogState;
    EXPECT_EQ(std::memcmp(&s, &made, sizeof s), 0) << "every field set above came back";
    EXPECT_FALSE(takeReportedState(report)) << "the same report again changes nothing";
}

TEST_F(CycleTest, StartReadsConventionsSettingsLogsStartPollsAndPaints)
{
    writeFile(inConfig("win.ini"), "[intl]\r\niDate=1\r\n");
    writeFile(inConfig("clookout.ini"),
              "[ Configuration]\r\nalarm1Set=1\r\nalarm2Set=1\r\nalarm3Set=1\r\nalarm4Set=1\r\n");
    startMonitoring(window);

    EXPECT_EQ(intlSettings.dateOrder, 1);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Logfile.dat not found. New Logfile created."});
    const std::string log = readFile(inWork("LOGFILE.DAT"));
    EXPECT_EQ(log.size(), 117u);
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{"Casa Lookout started   "});
    // The panel shows the poll's readings; no evaluation has run, so the
    // tripped zones 2 and 4 are yellow, the quiet ones green.
    EXPECT_EQ(
        scripted::callTexts("FillRect"),
        (std::vector<std::string>{"FillRect(71,116,94,139,0x0000FF00)", "FillRect(166,116,189,139,0x0000FFFF)",
                                  "FillRect(261,116,284,139,0x0000FF00)", "FillRect(356,116,379,139,0x0000FFFF)"}));
    const auto texts = scripted::callTexts("TextOut");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "TextOut(169,199,\"70\")"), texts.end());
    EXPECT_EQ(monitorState.zoneInAlarm[1], 0);
    EXPECT_EQ(monitorState.zoneDelayCount[1], 0);
    EXPECT_TRUE(scripted::callTexts("DrawText").empty());  // the date line waits for the first tick
}

TEST_F(CycleTest, FirstStartWithNoFilesReportsBothAndBeginsTheLogWithTheStartRecord)
{
    startMonitoring(window);
    // The log's box comes before the settings' box, because the log is opened first.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Logfile.dat not found. New Logfile created.",
                                                    "Clookout.ini not found. New initialize file created."}));
    EXPECT_EQ(readFile(inWork("LOGFILE.DAT")), "        Casa Lookout Log File  \r\n\r\n"
                                               "   Date      Time          Event\r\n\r\n"
                                               " 03/07/93  21:05:03 \tCasa Lookout started   \r\n");
    EXPECT_STREQ(monitorState.setTemperature, "68");
    EXPECT_STREQ(monitorState.setHumidity, "50");
}

TEST_F(CycleTest, AQuietTickOnlyRedrawsTheDateLine)
{
    createLogFile();
    readIntlSettings();
    monitorTick(window);
    EXPECT_EQ(scripted::callTexts(),
              (std::vector<std::string>{"GetDC(256)",
                                        "DrawText(\"  Sun  3/07/93            9:05:03 PM \",-1,71,34,379,54,0x121)",
                                        "ReleaseDC(256)"}));
    EXPECT_TRUE(loggedEvents().empty());
}

TEST_F(CycleTest, TickDrawsTheLineBeforeThePollAndTheEvaluation)
{
    createLogFile();
    monitorState.zoneEnabled[1] = 1;
    monitorState.fireInput = 1;  // the poll clears it before the evaluation
    monitorTick(window);
    const auto calls = scripted::callTexts();
    // Stops the test here if too few calls were recorded, since the lines below index up to
    // calls[3].
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "GetDC(256)");
    EXPECT_EQ(calls[2], "ReleaseDC(256)");
    EXPECT_EQ(calls[3], "InvalidateRect(256,71,116,379,139,1)");
    // Had the evaluation run before the poll, the fireInput set above would still be 1 and would
    // have opened the fire's box.
    EXPECT_TRUE(scripted::messageBoxes().empty());
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{"Alarm Zone 2 in alarm  "});
}

TEST_F(CycleTest, StopSavesTheSettingsThenLogsTheStopRecord)
{
    createLogFile();
    // The value differs from the default 68, so finding 72 in the file shows that the current
    // state was saved.
    setText(monitorState.setTemperature, "72");
    setText(monitorState.setHumidity, "45");
    stopMonitoring(window);
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{"Casa Lookout stopped   "});
    EXPECT_NE(readFile(inConfig("clookout.ini")).find("sTemper=72"), std::string::npos);
}

// A nested evaluation takes its own snapshot: the outer one, interrupted by the
// "File Size" box while logging zone 2, still knows that zone 4 was out of
// alarm when it began, and logs it.
TEST_F(CycleTest, ANestedEvaluationLeavesTheOuterSnapshotAlone)
{
    createLogFile();
    // The padding makes the log long enough for the "File Size" box to open when a record is
    // written, which gives the test its way into the middle of an evaluation.
    writeFile(inWork("LOGFILE.DAT"), readFile(inWork("LOGFILE.DAT")) + std::string(46080, 'x'));
    // evaluateReadings does not poll, so the readings it judges must be in place before it is
    // called.
    pollReadings();
    monitorState.zoneEnabled[1] = 1;
    monitorState.zoneEnabled[3] = 1;
    int nested = 0;
    scripted::setMessageBoxAnswer([&](const scripted::MessageBoxCall& box) {
        // The counter goes up for "File Size" boxes alone, and only the first of them starts the
        // nested evaluation. Without that condition a box opened by the nested one could recurse
        // again.
        if (box.caption == "File Size" && nested++ == 0)
            evaluateReadings(window);
        return IDOK;
    });
    evaluateReadings(window);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Alarm Zone 2 in alarm  ", "Alarm Zone 4 in alarm  "}));
}

// A unit change that a nested tick has logged is logged again by the outer
// tick, which compares against its own snapshot.
TEST_F(CycleTest, AChangeLoggedByANestedTickIsLoggedAgainByTheOuterTick)
{
    createLogFile();
    pollReadings();
    monitorState.temperatureMode = 1;
    monitorState.temperatureCount = 29;
    setText(monitorState.setTemperature, "75");
    monitorState.panicInput = 1;
    scripted::setMessageBoxAnswer([](const scripted::MessageBoxCall&) {
        evaluateReadings(window);
        return IDOK;
    });
    evaluateReadings(window);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Panic Alarm Tripped    ", "Heating unit started   ",
                                                        "Heating unit started   "}));
    const auto repaints = scripted::callTexts("InvalidateRect");
    EXPECT_EQ(std::count(repaints.begin(), repaints.end(), "InvalidateRect(256,1,246,129,269,1)"), 2);
}

}  // namespace

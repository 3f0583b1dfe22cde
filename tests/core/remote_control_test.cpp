// SPDX-License-Identifier: MIT
// The dashboard's commands against the scripted host: applied as the
// dialogs' OK with one record each, a repaint and the settings on disk;
// waiting for their own dialog and for the tick; nothing after the stop.
#include "core/monitoring_cycle.h"
#include "core/remote_control.h"
#include "platform/interface_unit/scripted/scripted_interface_unit.h"
#include "tests/support/monitor_fixture.h"

namespace {

class RemoteControlTest : public MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        writeFile(inWork("LOGFILE.DAT"),
                  "        Casa Lookout Log File  \r\n\r\n   Date      Time          Event\r\n\r\n");
        writeFile(inConfig("clookout.ini"), "[ Configuration]\r\nsTemper=68\r\nsHumidity=50\r\nalarm1Set=1\r\n");
        startMonitoring(window);
        scripted::clearCalls();
    }

    // The zone is counted from 0, so alarms(1, 1) enables zone 2. The other zones keep the
    // command's default of -1, which leaves them as they are.
    static RemoteCommand alarms(int zone, int enabled)
    {
        RemoteCommand command;
        command.kind = REMOTE_ALARMS;
        command.zoneEnabled[zone] = static_cast<int16_t>(enabled);
        return command;
    }
    // A mode of -1 changes the set point and leaves the mode alone, in the same way as for the
    // zones.
    static RemoteCommand setPoint(RemoteCommandKind kind, int point, int mode)
    {
        RemoteCommand command;
        command.kind = kind;
        command.setPoint = static_cast<int16_t>(point);
        command.mode = static_cast<int16_t>(mode);
        return command;
    }
    static RemoteCommand only(RemoteCommandKind kind)
    {
        RemoteCommand command;
        command.kind = kind;
        return command;
    }
    static int repaints() { return static_cast<int>(scripted::callTexts("InvalidateRect").size()); }

    const std::string STARTED = "Casa Lookout started   ";
};

TEST_F(RemoteControlTest, EachCommandIsAppliedAsTheDialogsOkWithARecordARepaintAndTheFileWritten)
{
    scripted::queueRemoteCommand(alarms(1, 1));
    scripted::queueRemoteCommand(setPoint(REMOTE_TEMPERATURE, 75, 1));
    scripted::queueRemoteCommand(setPoint(REMOTE_HUMIDITY, 60, -1));
    applyRemoteCommands(window);
    EXPECT_EQ(monitorState.zoneEnabled[1], 1);
    EXPECT_EQ(monitorState.zoneEnabled[0], 1);  // -1 leaves it
    EXPECT_STREQ(monitorState.setTemperature, "75");
    EXPECT_EQ(monitorState.temperatureMode, 1);
    EXPECT_STREQ(monitorState.setHumidity, "60");
    EXPECT_EQ(monitorState.humidityMode, 0);
    EXPECT_EQ(loggedEvents(),
              (std::vector<std::string>{STARTED, logged(ALARMS_SET_REMOTELY), logged(THERMOSTAT_SET_REMOTELY),
                                        logged(HUMIDITY_SET_REMOTELY)}));
    EXPECT_EQ(scripted::callTexts("InvalidateRect"), (std::vector<std::string>(3, "InvalidateRect(256,NULL,1)")));
    const std::string saved = readFile(inConfig("clookout.ini"));
    EXPECT_NE(saved.find("sTemper=75\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("alarm2Set=1\r\n"), std::string::npos) << saved;

    // The same again changes nothing: no record, no repaint.
    scripted::queueRemoteCommand(alarms(1, 1));
    scripted::queueRemoteCommand(setPoint(REMOTE_TEMPERATURE, 75, 1));
    applyRemoteCommands(window);
    EXPECT_EQ(loggedEvents().size(), 4u);
    EXPECT_EQ(repaints(), 3);
}

TEST_F(RemoteControlTest, RefusalsAndTheLockOutAreLoggedAndChangeNothing)
{
    scripted::queueRemoteCommand(only(REMOTE_CODE_REFUSED));
    scripted::queueRemoteCommand(only(REMOTE_LOCKED_OUT));
    applyRemoteCommands(window);
    EXPECT_EQ(loggedEvents(),
              (std::vector<std::string>{STARTED, logged(REMOTE_CODE_REFUSED_TEXT), logged(REMOTE_CODE_LOCKED_TEXT)}));
    EXPECT_EQ(repaints(), 0);
    // Every record fits the log's 23 characters whole.
    for (const char* text : {ALARMS_SET_REMOTELY, THERMOSTAT_SET_REMOTELY, HUMIDITY_SET_REMOTELY,
                             REMOTE_CODE_REFUSED_TEXT, REMOTE_CODE_LOCKED_TEXT}) {
        EXPECT_EQ(std::string(text).size(), 25u) << text;
        EXPECT_EQ(std::string(text).find_last_not_of(' ') + 1 <= 23, true) << text;
    }
}

TEST_F(RemoteControlTest, ACommandWaitsForItsOwnDialogAndForTheTick)
{
    settingsDialogOpened(REMOTE_ALARMS);
    scripted::queueRemoteCommand(alarms(2, 1));
    scripted::queueRemoteCommand(setPoint(REMOTE_TEMPERATURE, 80, -1));
    applyRemoteCommands(window);
    EXPECT_EQ(monitorState.zoneEnabled[2], 0);        // waits for Set Alarms
    EXPECT_STREQ(monitorState.setTemperature, "80");  // another dialog's: at once

    // The dialog's OK stores its own boxes; the command comes after it.
    monitorState.zoneEnabled[3] = 1;
    holdRemoteCommands(true);  // closed inside a tick's box
    settingsDialogClosed(window, REMOTE_ALARMS);
    EXPECT_EQ(monitorState.zoneEnabled[2], 0);
    holdRemoteCommands(false);
    applyRemoteCommands(window);
    EXPECT_EQ(monitorState.zoneEnabled[2], 1);
    EXPECT_EQ(monitorState.zoneEnabled[3], 1);
    EXPECT_EQ(loggedEvents(),
              (std::vector<std::string>{STARTED, logged(THERMOSTAT_SET_REMOTELY), logged(ALARMS_SET_REMOTELY)}));
}

// A dashboard, or anyone who may publish on its topics, sends commands as
// fast as the broker takes them, behind a tick's open box and then between
// ticks: the core holds one of each kind, applies the newest once a tick,
// and records each kind and writes the file at most once a minute.
TEST_F(RemoteControlTest, AFloodIsHeldOneOfEachKindAppliedOnceATickAndRecordedOnceAMinute)
{
    auto tick = [this] {
        holdRemoteCommands(true);
        monitorTick(window);
        holdRemoteCommands(false);
        applyRemoteCommands(window);
    };
    auto savedPoint = [this] {
        const std::string saved = readFile(inConfig("clookout.ini"));
        const auto at = saved.find("sTemper=");
        return at == std::string::npos ? std::string() : saved.substr(at + 8, 2);
    };
    const std::string thermostat = logged(THERMOSTAT_SET_REMOTELY);
    const std::string alarmsSet = logged(ALARMS_SET_REMOTELY);

    holdRemoteCommands(true);  // a box of a tick is open
    for (int i = 0; i < 200000; ++i) {
        scripted::queueRemoteCommand(setPoint(REMOTE_TEMPERATURE, 70 + i % 2, -1));
        scripted::queueRemoteCommand(alarms(2, i % 2));  // zone 3, which never trips
        if (i % 1000 == 999) {
            applyRemoteCommands(window);  // the link's message, handled inside the box
            ASSERT_LE(remoteCommandsPending(), 2);
        }
    }
    holdRemoteCommands(false);
    applyRemoteCommands(window);
    EXPECT_STREQ(monitorState.setTemperature, "71");  // the newest of them
    EXPECT_EQ(monitorState.zoneEnabled[2], 1);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, thermostat, alarmsSet}));
    EXPECT_EQ(savedPoint(), "71");

    // Between two ticks: the first for a kind is applied, the rest wait for
    // the tick, which applies only the newest.
    struct Case {
        int quietTicks;         // ticks that apply nothing, first
        std::vector<int> sent;  // set points, between two ticks
        const char* setAfterSending;
        const char* setAfterTheTick;
    };
    const Case cases[] = {
        {0, {72, 73, 74}, "71", "74"},  // one applied since the last tick: all wait, the newest wins
        {0, {75, 76}, "74", "76"},      // the tick applied one: the same
        {1, {77, 78}, "77", "78"},      // the first after a quiet tick is taken at once
        {1, {78, 78}, "78", "78"},      // the same again changes nothing
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.quietTicks; ++i)
            tick();
        for (int point : c.sent) {
            scripted::queueRemoteCommand(setPoint(REMOTE_TEMPERATURE, point, -1));
            applyRemoteCommands(window);
        }
        EXPECT_STREQ(monitorState.setTemperature, c.setAfterSending);
        tick();
        EXPECT_STREQ(monitorState.setTemperature, c.setAfterTheTick);
    }
    // Within the minute: taken, neither recorded nor written yet.
    EXPECT_EQ(loggedEvents().size(), 3u);
    EXPECT_EQ(savedPoint(), "71");
    while (loggedEvents().size() == 3u && scripted::callTexts("InvalidateRect").size() < 1000)
        tick();
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, thermostat, alarmsSet, thermostat}));
    EXPECT_EQ(savedPoint(), "78");

    // A change after that record is recorded at the stop, before its record.
    scripted::queueRemoteCommand(setPoint(REMOTE_TEMPERATURE, 60, -1));
    tick();
    EXPECT_STREQ(monitorState.setTemperature, "60");
    stopMonitoring(window);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, thermostat, alarmsSet, thermostat, thermostat,
                                                        "Casa Lookout stopped   "}));
    EXPECT_EQ(savedPoint(), "60");
}

// A console's OK and the dashboard's command are never folded into one: the
// dashboard's change keeps its record, the console's has none of its own.
TEST_F(RemoteControlTest, AConsolesCommandIsNeverFoldedWithTheDashboards)
{
    RemoteCommand console = setPoint(REMOTE_TEMPERATURE, 81, -1);
    console.fromConsole = true;
    holdRemoteCommands(true);
    scripted::queueRemoteCommand(console);
    scripted::queueRemoteCommand(setPoint(REMOTE_TEMPERATURE, 80, -1));
    applyRemoteCommands(window);
    EXPECT_EQ(remoteCommandsPending(), 2);
    holdRemoteCommands(false);
    applyRemoteCommands(window);
    EXPECT_STREQ(monitorState.setTemperature, "81");  // the console's, one a tick
    EXPECT_NE(readFile(inConfig("clookout.ini")).find("sTemper=81\r\n"), std::string::npos);
    monitorTick(window);
    applyRemoteCommands(window);
    EXPECT_STREQ(monitorState.setTemperature, "80");
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, logged(THERMOSTAT_SET_REMOTELY)}));
}

TEST_F(RemoteControlTest, NothingIsAppliedOnceTheStopHasBegun)
{
    stopMonitoring(window);
    const std::string saved = readFile(inConfig("clookout.ini"));
    // This command would switch zone 1 off, and the settings file had it on, so applying it after
    // the stop would show in the state, in the log and in the file.
    scripted::queueRemoteCommand(alarms(0, 0));
    applyRemoteCommands(window);
    EXPECT_EQ(monitorState.zoneEnabled[0], 1);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, "Casa Lookout stopped   "}));
    EXPECT_EQ(readFile(inConfig("clookout.ini")), saved);
}

}  // namespace

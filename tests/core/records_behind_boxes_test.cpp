// SPDX-License-Identifier: MIT
// Records while a box of the log is open, with a linked interface unit: the
// history has each at once with its own time, whatever box is open; a write
// that fails for want of room costs the tick neither its reading nor its
// report, and the record goes out as soon as there is room again.
#include "core/history_hook.h"
#include "core/monitoring_cycle.h"
#include "platform/interface_unit/scripted/scripted_interface_unit.h"
#include "storage/event_log.h"
#include "tests/support/monitor_fixture.h"

#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

const std::string HEADER = "        Casa Lookout Log File  \r\n\r\n   Date      Time          Event\r\n\r\n";
// As the log and the history have them: 23 characters.
const std::string ZONE1 = "Alarm Zone 1 in alarm  ";
const std::string ZONE3 = "Alarm Zone 3 in alarm  ";

// What the history heard: each record's text and the second it heard it at,
// and each tick's temperature.
std::vector<std::pair<std::string, int>> historyRecords;
std::vector<std::string> historyTemperatures;

class RecordsBehindBoxes : public MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &savedLimit);
        historyRecords.clear();
        historyTemperatures.clear();
        HistoryHooks hooks;
        hooks.logged = [](const char* text) { historyRecords.emplace_back(text, localNow().tm_sec); };
        hooks.ticked = [](HWND) { historyTemperatures.emplace_back(monitorState.currentTemperature); };
        setHistoryHooks(hooks);
        readIntlSettings();
        monitorState.zoneEnabled[0] = 1;
        monitorState.zoneEnabled[2] = 1;
        at(1);
    }
    void TearDown() override
    {
        setrlimit(RLIMIT_FSIZE, &savedLimit);
        setHistoryHooks({});
        MonitorTest::TearDown();
    }

    // The unit has heard the temperature and whether zones 1 and 3 are tripped.
    static void unitHears(int temperature, int zone1, int zone3)
    {
        InterfaceUnitReadings readings{};
        readings.value[UNIT_TEMPERATURE] = static_cast<int16_t>(temperature);
        readings.value[UNIT_ZONE1] = static_cast<int16_t>(zone1);
        readings.value[UNIT_ZONE1 + 2] = static_cast<int16_t>(zone3);
        readings.heard[UNIT_TEMPERATURE] = readings.heard[UNIT_ZONE1] = readings.heard[UNIT_ZONE1 + 2] = 1;
        scripted::linkInterfaceUnit(readings);
    }
    static void at(int second)
    {
        setClockSource([second] { return makeLocalTime(1993, 3, 7, 21, 5, second); });
    }
    static std::string record(int second, const std::string& text)
    {
        return " 03/07/93  21:05:0" + std::to_string(second) + " \t" + text + "\r\n";
    }
    static bool reported(const char* temperature)
    {
        const auto& reports = scripted::supervisorReports();
        return !reports.empty() && std::string(reports.back().temperature, 2) == temperature;
    }
    void roomFor(std::size_t bytes)
    {
        rlimit limit = savedLimit;
        limit.rlim_cur = readFile(inWork("LOGFILE.DAT")).size() + bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    void roomAgain() { setrlimit(RLIMIT_FSIZE, &savedLimit); }

    rlimit savedLimit{};
};

TEST_F(RecordsBehindBoxes, AFullDiskCostsNoReadingAndTheRecordGoesOutWhenThereIsRoomAgain)
{
    writeFile(inWork("LOGFILE.DAT"), HEADER);
    unitHears(63, 1, 0);
    roomFor(10);
    bool boxOpened = false;
    scripted::setMessageBoxAnswer([&](const scripted::MessageBoxCall& box) {
        EXPECT_EQ(box.text, "Logfile.dat cannot be written. Events are not being recorded.");
        boxOpened = true;
        // The tick whose write failed had reported and kept its reading first.
        EXPECT_TRUE(reported("63"));
        EXPECT_EQ(historyTemperatures, std::vector<std::string>{"63"});
        // A tick inside the box, with room again: the waiting record goes
        // out now, then the new one.
        roomAgain();
        at(3);
        unitHears(64, 1, 1);
        monitorTick(window);
        EXPECT_EQ(readFile(inWork("LOGFILE.DAT")), HEADER + record(3, ZONE1) + record(3, ZONE3));
        EXPECT_TRUE(reported("64"));
        return IDOK;
    });
    monitorTick(window);
    EXPECT_TRUE(boxOpened);
    EXPECT_EQ(scripted::messageBoxes().size(), 1u);
    // The history had each record when its event happened.
    EXPECT_EQ(historyRecords, (std::vector<std::pair<std::string, int>>{{ZONE1, 1}, {ZONE3, 3}}));
}

TEST_F(RecordsBehindBoxes, ARecordBehindTheFileSizeBoxIsInTheHistoryAtOnce)
{
    writeFile(inWork("LOGFILE.DAT"), HEADER + std::string(46081 - HEADER.size() - 2, 'x') + "\r\n");
    const std::string full = readFile(inWork("LOGFILE.DAT"));
    unitHears(70, 0, 1);
    scripted::setMessageBoxAnswer([&](const scripted::MessageBoxCall&) {
        at(2);
        unitHears(70, 1, 1);
        monitorTick(window);
        // Zone 1's record waits for the log, not for the history.
        EXPECT_EQ(historyRecords, (std::vector<std::pair<std::string, int>>{{ZONE3, 1}, {ZONE1, 2}}));
        EXPECT_EQ(readFile(inWork("LOGFILE.DAT")), full);
        at(5);  // the box is answered
        return IDOK;
    });
    monitorTick(window);
    // The log's own rule: one rotation, the records stamped when written.
    EXPECT_EQ(readFile(inWork("LOGFILE.BAK")), full);
    EXPECT_EQ(readFile(inWork("LOGFILE.DAT")), HEADER + record(5, ZONE3) + record(5, ZONE1));
}

}  // namespace

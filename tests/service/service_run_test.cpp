// SPDX-License-Identifier: MIT
// The service as a service manager runs it, with no display variables at all
// and a broker of the test's own: the readings followed in the state topics,
// the records in the log, the rows in the history, a fire prompt published
// while the ticks run on and answered by the dashboard with the code; the
// unit's failure ends the run with an exit code of its own and the next try
// waits.
#include "tests/e2e/e2e_fixture.h"

#include "storage/event_texts.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/mqtt_peer.h"

#include <QElapsedTimer>

#include <sqlite3.h>
#include <sys/stat.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

const std::string CODE = "31-07 b";

std::string event(const char* text)
{
    return std::string(text).substr(0, 23);
}

int rowsIn(const std::string& database, const std::string& table)
{
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// The libraries the running process has mapped.
std::string mappedFiles(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::ostringstream bytes;
    bytes << maps.rdbuf();  // a process that has ended gives no bytes rather than a throw
    return bytes.str();
}

class ServiceRun : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(broker.start());
        phone = std::make_unique<Peer>(broker, "phone");
        ASSERT_TRUE(phone->connect());
        codeFile = inWork("remote.code");
        writeFile(codeFile, CODE + "\n");
        ::chmod(codeFile.c_str(), 0600);
    }

    void prepare()
    {
        const int zone1[4] = {1, 0, 0, 0};
        const int none[4] = {0, 0, 0, 0};
        prepareFiles(settingsFile("68", "50", 0, 0, zone1, none, 1) + "\r\n" + unitSection(broker) +
                     "sBaseTopic=lookout\r\nsTemperature=house/temperature\r\nsZone1=house/zone1\r\n"
                     "sFire=house/smoke\r\niRemoteControl=1\r\nsRemoteCodeFile=" +
                     codeFile + "\r\n");
    }

    void answer(const std::string& code)
    {
        phone->publish("lookout/set/prompt", "{\"action\":\"OK\",\"code\":\"" + code + "\"}");
    }

    MqttBroker broker;
    std::unique_ptr<Peer> phone;
    std::string codeFile;
    ProgramProcess service;
};

TEST_F(ServiceRun, WatchesTheHouseWithNoDisplayAndTheDashboardAnswersTheFirePrompt)
{
    prepare();
    service.startService(workDir());
    ASSERT_TRUE(phone->hears("lookout/status", "online")) << service.errors();
    EXPECT_EQ(mappedFiles(service.pid()).find("libQt6Gui"), std::string::npos) << "a toolkit of windows is loaded";

    // Readings the house keeps on the broker (retained) reach it however
    // late it subscribes.
    phone->publish("house/temperature", "72", true);
    ASSERT_TRUE(phone->hears("lookout/temperature", "72")) << service.errors();
    phone->publish("house/zone1", "ON", true);
    ASSERT_TRUE(phone->hears("lookout/zone1", "in alarm")) << service.errors();
    phone->publish("house/zone1", "OFF", true);
    ASSERT_TRUE(phone->hears("lookout/zone1", "armed")) << service.errors();

    phone->publish("house/smoke", "ON", true);
    ASSERT_TRUE(phone->hears("lookout/prompt", "A Fire Alarm has been detected !")) << service.errors();
    EXPECT_TRUE(service.says("clookout: prompt \"Fire Alarm Detection\": A Fire Alarm has been detected !"));
    // The ticks run on beneath the prompt.
    phone->publish("house/temperature", "74", true);
    ASSERT_TRUE(phone->hears("lookout/temperature", "74")) << service.errors();

    // A wrong code leaves it open; the right one is its OK.
    answer("wrong");
    ASSERT_TRUE(waitFor([&] { return service.says("the code is wrong"); })) << service.errors();
    EXPECT_EQ(phone->latest["lookout/prompt"], "A Fire Alarm has been detected !");
    answer(CODE);
    ASSERT_TRUE(phone->hears("lookout/prompt", "")) << service.errors();
    EXPECT_TRUE(service.says("\"Fire Alarm Detection\" answered with OK from the dashboard"));
    // Its OK silences the alarm's sound, kept at once.
    ASSERT_TRUE(waitFor([&] { return settings().find("audibleon=0") != std::string::npos; })) << settings();

    phone->publish("house/smoke", "OFF", true);
    ASSERT_TRUE(phone->hears("lookout/fire", "off")) << service.errors();
    ASSERT_TRUE(waitFor([&] { return loggedEvents().size() >= 7; })) << log();

    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForEnd()) << service.errors();
    EXPECT_FALSE(service.crashed());
    EXPECT_EQ(service.exitCode(), 0) << service.errors();
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{event(EVENT_STARTED), event(EVENT_ZONE_IN_ALARM[0]),
                                                        event(EVENT_ZONE_CLEARED[0]), event(EVENT_FIRE_DETECTED),
                                                        event(EVENT_FIRE_ACKNOWLEDGED), "Remote code refused    ",
                                                        event(EVENT_FIRE_CLEARED), event(EVENT_STOPPED)}))
        << service.errors();
    EXPECT_TRUE(phone->hears("lookout/status", "offline"));
    // The history beside the log has the run's records and readings.
    EXPECT_EQ(rowsIn(inWork("history.sqlite"), "events"), 8);
    EXPECT_GT(rowsIn(inWork("history.sqlite"), "changes"), 0);
}

TEST_F(ServiceRun, AUnitThatDoesNotRespondEndsTheRunWithItsOwnCodeAndTheNextTryWaits)
{
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, none, none, 0) + "\r\n[Interface Unit]\r\nsHost=127.0.0.1\r\niPort=" +
                 std::to_string(freeLoopbackPort()) + "\r\niOfflineLimit=1\r\n");
    const std::time_t before = std::time(nullptr);
    service.startService(workDir());
    ASSERT_TRUE(service.waitForEnd(30000)) << service.errors();
    EXPECT_FALSE(service.crashed());
    EXPECT_EQ(service.exitCode(), 69) << service.errors();
    EXPECT_EQ(loggedEvents(),
              (std::vector<std::string>{event(EVENT_STARTED), event(EVENT_UNIT_ALERT), event(EVENT_STOPPED)}));
    EXPECT_TRUE(service.says("prompt \"Interface Unit\": The Interface Unit is not responding !"));
    EXPECT_TRUE(service.says("the next try waits 60 s")) << service.errors();
    const std::string note = readFile(inWork("unit-failures"));
    long long endedAt = 0;
    ASSERT_EQ(std::sscanf(note.c_str(), "1 %lld\n", &endedAt), 1) << note;
    EXPECT_GE(endedAt, before);

    // The manager's next start waits out the pause, and a stop meanwhile ends
    // it with nothing logged and the note kept for the try after.
    ProgramProcess next;
    next.startService(workDir());
    ASSERT_TRUE(waitFor([&] { return next.says("the next try is in"); })) << next.errors();
    next.signal(SIGTERM);
    ASSERT_TRUE(next.waitForEnd()) << next.errors();
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_EQ(loggedEvents().size(), 3u) << log();
    EXPECT_EQ(readFile(inWork("unit-failures")), note);
}

TEST_F(ServiceRun, AnotherCopyHoldingTheHouseKeepsTheServiceOut)
{
    prepare();
    service.startService(workDir());
    ASSERT_TRUE(phone->hears("lookout/status", "online")) << service.errors();
    ProgramProcess second;
    second.startService(workDir() + "/elsewhere");
    ASSERT_TRUE(second.waitForEnd()) << second.errors();
    EXPECT_EQ(second.exitCode(), 75);
    EXPECT_TRUE(second.says("another copy of Casa Lookout")) << second.errors();
    EXPECT_FALSE(fileExists(inWork("elsewhere/LOGFILE.DAT")));
    EXPECT_TRUE(service.running());
}

// A box of two lines, the full log's, is one line of the journal, which
// reads a line at a time.
TEST_F(ServiceRun, AFullLogsBoxIsSaidOnOneLineOfTheJournal)
{
    prepareFiles(defaultSettingsFile());
    writeFile(inWork("LOGFILE.DAT"), logHeader() + std::string(46080 - logHeader().size(), 'x') + "\r\n");
    service.startService(workDir());
    ASSERT_TRUE(waitFor([&] { return service.says("\"File Size\" answered"); })) << service.errors();
    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForEnd()) << service.errors();
    EXPECT_TRUE(service.says("clookout: \"File Size\" answered with OK: Logfile.dat exceeds 45K bytes. Logfile.dat "
                             "will be rebuilt.\n"))
        << service.errors();
    EXPECT_TRUE(fileExists(inWork("LOGFILE.BAK")));
}

// Without a session bus no console can attach: said once in the journal,
// not on every tick, and the house is watched as ever.
TEST_F(ServiceRun, WithoutASessionBusTheJournalSaysOnceThatNoConsoleCanAttach)
{
    prepareFiles(defaultSettingsFile());
    service.startService(workDir(), {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + inWork("no-bus")}});
    ASSERT_TRUE(waitFor([&] { return service.says("no console can attach"); })) << service.errors();
    // A few ticks more, each of which would have said it again.
    QElapsedTimer ticks;
    ticks.start();
    waitFor([&] { return ticks.elapsed() > 3500; });
    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForEnd()) << service.errors();
    EXPECT_EQ(service.exitCode(), 0);
    const std::string said = service.errors();
    int times = 0;
    for (auto at = said.find("no console can attach"); at != std::string::npos;
         at = said.find("no console can attach", at + 1))
        ++times;
    EXPECT_EQ(times, 1) << said;
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{event(EVENT_STARTED), event(EVENT_STOPPED)}));
}

}  // namespace

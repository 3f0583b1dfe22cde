// SPDX-License-Identifier: MIT
// The real program, started by hand or unattended, with a full log's box
// open that nobody answers: a zone alarm meanwhile waits for the log (no
// generation is lost), but is in the history at once with the time of its
// zone's change, so that a kill while the box is open loses it from neither.
#include "tests/e2e/e2e_fixture.h"

#include "tests/support/mqtt_broker.h"
#include "tests/support/mqtt_peer.h"

#include <sqlite3.h>

#include <csignal>
#include <filesystem>

namespace {

// The program's arguments: none, or an unattended start.
class RecordsBehindBoxesRun : public ProgramTest, public ::testing::WithParamInterface<std::vector<std::string>> {
protected:
    // The first value of the query's first row, "" when it has none.
    std::string ask(const std::string& sql) const
    {
        sqlite3* db = nullptr;
        std::string answer;
        const std::string uri = "file:" + inWork("history.sqlite") + "?mode=ro";
        if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
                answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return answer;
    }
    // When the history has the record, and when its zone went into alarm.
    std::string recordTime(int zone) const
    {
        return ask("SELECT t FROM events WHERE text = 'Alarm Zone " + std::to_string(zone) + " in alarm'");
    }
    std::string alarmTime(int zone) const
    {
        return ask("SELECT min(t) FROM changes WHERE quantity = " + std::to_string(11 + zone) + " AND value & 4");
    }
};

TEST_P(RecordsBehindBoxesRun, AnAlarmBehindTheFileSizeBoxIsInTheHistoryAtOnceAndSurvivesAKill)
{
    MqttBroker broker;
    ASSERT_TRUE(broker.start());
    Peer house(broker, "house");
    ASSERT_TRUE(house.connect());
    const int enabled[4] = {1, 1, 0, 0};
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, enabled, none, 0) + "\r\n" + unitSection(broker) +
                 "sZone1=house/zone1\r\nsZone2=house/zone2\r\n");
    // The start record takes the log just past its limit: the next record
    // opens the File Size box.
    writeFile(inWork("LOGFILE.DAT"), logHeader() + std::string(46080 - 46 - logHeader().size() - 1, 'x') + "\r\n");
    ProgramProcess program;
    program.start(workDir(), {}, GetParam());
    ASSERT_TRUE(waitFor([&] { return log().find("Casa Lookout started") != std::string::npos; })) << program.errors();
    const std::string full = log();
    ASSERT_GT(full.size(), 46080u);

    house.publish("house/zone1", "ON", true);  // its record opens the box
    ASSERT_TRUE(pumpUntil([&] { return !recordTime(1).empty(); }, 15000)) << program.errors();
    house.publish("house/zone2", "ON", true);  // its record waits behind the box
    EXPECT_TRUE(
        pumpUntil([&] { return !recordTime(2).empty() && !alarmTime(1).empty() && !alarmTime(2).empty(); }, 15000))
        << program.errors();
    program.signal(SIGKILL);
    ASSERT_TRUE(program.waitForEnd());

    // In the history with the time of the event, not of a later write: zone
    // 2's record and its change came in one tick; zone 1's change was kept by
    // the first tick inside the box.
    ASSERT_FALSE(recordTime(1).empty() || recordTime(2).empty() || alarmTime(1).empty() || alarmTime(2).empty());
    EXPECT_LE(std::stoll(recordTime(1)), std::stoll(alarmTime(1)));
    EXPECT_LE(std::stoll(recordTime(2)), std::stoll(alarmTime(2)));
    EXPECT_LE(std::stoll(alarmTime(2)) - std::stoll(recordTime(2)), 1);
    // The log as it was: no generation lost, the records waiting for the box.
    EXPECT_EQ(log(), full);
    EXPECT_FALSE(std::filesystem::exists(inWork("LOGFILE.BAK")));
}

// A full log at an unattended start: its box, of two lines, is answered and
// said on one line of the terminal, which a journal reads a line at a time.
TEST_F(ProgramTest, AnUnattendedStartSaysAFullLogsBoxOnOneLine)
{
    prepareFiles(defaultSettingsFile());
    writeFile(inWork("LOGFILE.DAT"), logHeader() + std::string(46080 - logHeader().size(), 'x') + "\r\n");
    ProgramProcess program;
    program.start(workDir(), {}, {"--unattended-start"});
    ASSERT_TRUE(waitFor([&] { return program.errors().find("\"File Size\" answered") != std::string::npos; }))
        << program.errors();
    ASSERT_TRUE(waitFor([&] { return log().find("Casa Lookout started") != std::string::npos; })) << program.errors();
    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForEnd()) << program.errors();
    EXPECT_NE(program.errors().find("clookout: \"File Size\" answered with OK: Logfile.dat exceeds 45K bytes. "
                                    "Logfile.dat will be rebuilt.\n"),
              std::string::npos)
        << program.errors();
    EXPECT_TRUE(std::filesystem::exists(inWork("LOGFILE.BAK")));
}

INSTANTIATE_TEST_SUITE_P(Starts, RecordsBehindBoxesRun,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--unattended-start"}),
                         [](const auto& info) { return info.param.empty() ? "ByHand" : "Unattended"; });

}  // namespace

// SPDX-License-Identifier: MIT
// The folding: raw changes of the readings and outputs older than the raw
// window become hourly rows (lowest, time-weighted mean, highest, seconds
// known while running; an output's mean is its share of the hour), an hour
// at a time; what changes seldom keeps its raw rows; a stop is a gap.
#include "tests/history/history_fixture.h"

#include "history/period_sums.h"
#include "history/quarter_rows.h"
#include "history/row_keys.h"
#include "history/schema.h"
#include "history/store.h"
#include "storage/event_texts.h"

#include <atomic>
#include <iterator>
#include <tuple>
#include <vector>

namespace {

using history::HouseState;
using history::Store;
using history::StoreOptions;

// 1700000000 is 800 seconds into its hour, so H0 is 1699999200. The tests need an exact hour
// start, because the hourly rows are looked up by it and the expected seconds are counted from it.
constexpr std::int64_t H0 = 1700000000 - 1700000000 % 3600;  // an hour's start
constexpr std::int64_t DAY = 86400;

// Drives a Store directly, without the monitoring cycle: a test hands it house states with their
// times, waits in flush, moves the clock and asks for folding itself. What was written is read
// back through a separate read-only connection, so a test sees only what is committed.
class Folding : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        StoreOptions options;
        options.path = inWork("history.sqlite");
        // With one raw day, an hour can be folded once the clock stands at least a day past that
        // hour's end. The tests therefore set the clock to the end of the last hour to fold plus
        // DAY.
        options.rawDays = 1;
        options.foldHoursPerPass = 0;  // only when the test asks
        options.clock = [this] { return clock.load(); };
        store = std::make_unique<Store>(options);
        store->start(H0);
    }
    void TearDown() override
    {
        // The store goes first, while the folder that holds its file and the clock its lambda
        // reads through this fixture both still exist.
        store.reset();
        TempFolderTest::TearDown();
    }

    // The house with the set points as the program's defaults.
    static HouseState house(std::optional<int> temperature, int heating)
    {
        // The loop gives each quantity up to UNIT_LINKED a known value of 0, and the lines after
        // it overwrite some, so they must come second. A temperature of nullopt stands for a
        // reading not heard, which is not the same as 0.
        HouseState state;
        for (int q = history::FIRST_QUANTITY; q <= history::UNIT_LINKED; ++q)
            state.value[q] = 0;
        state.set(history::TEMPERATURE, temperature);
        state.value[history::HUMIDITY] = 40;
        state.value[history::SET_TEMPERATURE] = 68;
        state.value[history::HEATING] = heating;
        return state;
    }
    Rows hourly(std::int64_t hour, const char* name)
    {
        // The values come back as text: lowest, mean in thousandths, highest and seconds known. An
        // hour without a row for the quantity gives an empty Rows, which is how a gap is checked.
        return queryFile(
            inWork("history.sqlite"),
            "SELECT low, mean_milli, high, seconds FROM hourly JOIN quantities ON id = quantity WHERE hour = " +
                std::to_string(hour) + " AND name = '" + name + "'");
    }

    // Atomic, since a test moves it while the store is running and may be reading it. It is
    // declared before the store, so it also outlives it.
    std::atomic<std::int64_t> clock{H0};
    std::unique_ptr<Store> store;
};

TEST_F(Folding, AnHourBecomesItsLowMeanHighAndAnOutputItsShare)
{
    // Temperature: 70 for 1800 seconds and 74 for 1800 give a mean of 72, stored as 72000.
    // Heating: on from second 900 to 1800, which is 900 of 3600 seconds, stored as 250.
    store->observe(H0, house(70, 0));
    store->observe(H0 + 900, house(70, 1));
    store->observe(H0 + 1800, house(74, 0));
    // The next hour: nothing changes until the stop half way through it.
    store->stopped(H0 + 3600 + 1800);
    // The changes must be committed before the fold, and the short raw window must not yet have
    // moved past them.
    ASSERT_TRUE(store->flush(20000));

    // The clock less the raw day is H0 + 7200, just the end of the second hour.
    clock = H0 + 2 * 3600 + DAY;  // both hours are past the raw window
    store->foldNow(100);
    // The limit of 100 passes is far more than needed: folding ends at the raw window after two
    // hours.
    EXPECT_EQ(store->status().foldedHours, 2u);
    EXPECT_EQ(hourly(H0, "temperature"), (Rows{{"70", "72000", "74", "3600"}}));
    EXPECT_EQ(hourly(H0, "heating"), (Rows{{"0", "250", "1", "3600"}})) << "ran a quarter of the hour";
    // No change was observed in this hour. The 74 from H0 + 1800 carries over the hour's start and
    // counts up to the stop, 1800 seconds, and the half hour after the stop counts for nothing.
    EXPECT_EQ(hourly(H0 + 3600, "temperature"), (Rows{{"74", "74000", "74", "1800"}})) << "held until the stop";
    EXPECT_EQ(hourly(H0 + 3600, "humidity"), (Rows{{"40", "40000", "40", "1800"}}));
    EXPECT_EQ(hourly(H0 + 7200, "temperature"), Rows{}) << "the program was off: a gap";

    // The folded quantities' raw rows are gone; the others stay for ever.
    EXPECT_EQ(queryFile(inWork("history.sqlite"),
                        "SELECT count(*) FROM changes_named WHERE name IN ('temperature', 'humidity', 'heating')"),
              (Rows{{"0"}}));
    // Three states were observed with the same set point, yet there is one row: a value is written
    // when it changes, not at each observation.
    EXPECT_EQ(queryFile(inWork("history.sqlite"), "SELECT value FROM changes_named WHERE name = 'set_temperature'"),
              (Rows{{"68"}}));
    // The 1 is from the start in SetUp and the 0 from the stop.
    EXPECT_EQ(
        queryFile(inWork("history.sqlite"), "SELECT group_concat(value, '') FROM changes_named WHERE name = 'running'"),
        (Rows{{"10"}}));
}

TEST_F(Folding, AReadingNotHeardCountsNoSecondsAndTheWindowIsKeptRaw)
{
    // 70 holds for 1200 seconds, nothing is known for the next 1200, and 72 holds for the last
    // 1200. The mean is taken over the 2400 known seconds alone, so it is 71000; counting the
    // unheard third as 0 would pull both the low and the mean down.
    store->observe(H0, house(70, 0));
    store->observe(H0 + 1200, house(std::nullopt, 0));
    store->observe(H0 + 2400, house(72, 0));
    store->observe(H0 + DAY, house(73, 0));  // a day later: inside the raw window
    ASSERT_TRUE(store->flush(20000));
    // The raw window now begins at H0 + 5400, in the middle of the second hour. Only whole hours
    // are folded, so folding ends at H0 + 3600 however many passes are allowed.
    clock = H0 + DAY + 3600 + 1800;  // only the first hour is past the window
    store->foldNow(1000);
    EXPECT_EQ(hourly(H0, "temperature"), (Rows{{"70", "71000", "72", "2400"}})) << "the unheard third is no value";
    EXPECT_EQ(
        queryFile(inWork("history.sqlite"), "SELECT value FROM changes_named WHERE name = 'temperature' ORDER BY t"),
        (Rows{{"73"}}))
        << "the last day's changes stay raw";
    // folded_until is the end of the last folded hour, not the edge of the raw window: H0 + 3600
    // rather than H0 + 5400.
    EXPECT_EQ(queryFile(inWork("history.sqlite"), "SELECT value FROM meta WHERE key = 'folded_until'"),
              (Rows{{std::to_string(H0 + 3600)}}));
}

TEST_F(Folding, FoldsInStepsOfAnHourEachItsOwnTransaction)
{
    // The temperature runs from 60 to 79 three times an hour and differs at each minute, so each
    // hour has 60 raw changes. Heating is 0 in the first half of each hour and 1 in the second.
    for (int minute = 0; minute < 6 * 60; ++minute)
        store->observe(H0 + minute * 60, house(60 + minute % 20, minute / 30 % 2));
    store->stopped(H0 + 6 * 3600);
    ASSERT_TRUE(store->flush(20000));
    // The window begins exactly at the stop, so all six hours may be folded.
    clock = H0 + 6 * 3600 + DAY;
    // The readings' hours are summed first, their raw changes kept.
    store->foldNow(1);
    // After one pass the first hour has its temperature row, but its 60 raw changes are still
    // there, and such an hour is not yet counted in foldedHours.
    EXPECT_EQ(store->status().foldedHours, 0u);
    EXPECT_EQ(queryFile(inWork("history.sqlite"), "SELECT count(*) FROM hourly_named WHERE name = 'temperature'"),
              (Rows{{"1"}}));
    EXPECT_EQ(queryFile(inWork("history.sqlite"),
                        "SELECT count(*) FROM changes WHERE quantity = 1 AND t < " + std::to_string(H0 + 3600)),
              (Rows{{"60"}}));
    store->foldNow(100);
    // The second call carries on from the half-done state. The six rows and 21600 seconds below
    // show that the hour summed earlier is neither lost nor counted twice.
    EXPECT_EQ(store->status().foldedHours, 6u);
    EXPECT_EQ(
        queryFile(inWork("history.sqlite"),
                  "SELECT count(*), min(low), max(high), sum(seconds) FROM hourly_named WHERE name = 'temperature'"),
        (Rows{{"6", "60", "79", std::to_string(6 * 3600)}}));
    // The heating ran every other half hour: half of each hour.
    EXPECT_EQ(
        queryFile(inWork("history.sqlite"), "SELECT min(mean), max(mean) FROM hourly_named WHERE name = 'heating'"),
        (Rows{{"0.5", "0.5"}}));
}

}  // namespace

namespace {

// A history of the first version, as its program left it: opened by this
// one, it is migrated in place and keeps every row.
TEST(HistoryMigration, AFirstVersionFileIsMigratedAndKeepsItsRows)
{
    // mkdtemp writes the folder's name over the X's, so the pattern must be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/lookout-migration-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string path = folder + "/history.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string v1 = std::string("PRAGMA auto_vacuum = INCREMENTAL; PRAGMA journal_mode = WAL; BEGIN;") +
                           history::migrationSql(0) +
                           "PRAGMA application_id = " + std::to_string(history::APPLICATION_ID) +
                           "; PRAGMA user_version = 1;"
                           "INSERT INTO changes VALUES (1000, 1, 1, 70), (1000, 21, 2, 1);"
                           "INSERT INTO hourly VALUES (0, 1, 68, 69500, 71, 3600), (3600, 1, 70, 70000, 70, 1800);"
                           "INSERT INTO events VALUES (1000, 3, 'Alarm Zone 2 in alarm', 0),"
                           " (1001, 4, 'Humidifier on', 0);"
                           "INSERT INTO meta VALUES ('next_seq', 5); COMMIT;";
    ASSERT_EQ(sqlite3_exec(db, v1.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    {
        // The store lives in this block only, so it is gone before the checks below open the file.
        history::StoreOptions options;
        options.path = path;
        options.clock = [] { return std::int64_t{2000}; };  // nothing old enough to fold
        history::Store store(options);
        store.start(2000);
        store.logged(2001, "Humidifier off");
        ASSERT_TRUE(store.flush(20000));
        // A migration that succeeds is silent: the user would otherwise be told of a problem that
        // is none.
        EXPECT_TRUE(store.takeProblem() == std::nullopt) << "nothing to tell";
    }
    EXPECT_EQ(queryFile(path, "PRAGMA user_version"), (Rows{{std::to_string(history::SCHEMA_VERSION)}}));
    EXPECT_EQ(queryFile(path, "PRAGMA freelist_count"), (Rows{{"0"}})) << "the earlier tables' pages given back";
    EXPECT_EQ(queryFile(path, "SELECT t, value FROM changes_named WHERE name = 'temperature'"), (Rows{{"1000", "70"}}));
    EXPECT_EQ(queryFile(path, "SELECT hour, low, mean, high FROM hourly_named ORDER BY hour"),
              (Rows{{"0", "68", "69.5", "71"}, {"3600", "70", "70.0", "70"}}));
    // No daily row was inserted above, so the migration must have made this one from the two
    // hours: lowest 68, highest 71, and 3600 + 1800 = 5400 seconds.
    EXPECT_EQ(queryFile(path, "SELECT day, low, high, seconds FROM daily"), (Rows{{"0", "68", "71", "5400"}}));
    EXPECT_EQ(queryFile(path, "SELECT text, alert FROM events ORDER BY seq"),
              (Rows{{"Alarm Zone 2 in alarm", "1"}, {"Humidifier on", "0"}, {"Humidifier off", "0"}}));
    // The migrated records keep their times, and the new one follows them.
    EXPECT_EQ(queryFile(path, "SELECT t FROM events ORDER BY seq"), (Rows{{"1000"}, {"1001"}, {"2001"}}));
    std::filesystem::remove_all(folder);
}

// A history of the third version (each hour a row of its own): migrated in
// one transaction, every view reads as it read before, the hours now six to a
// row, and each quarter's records counted.
TEST(HistoryMigration, AThirdVersionFileReadsTheSameThroughEveryView)
{
    char pattern[] = "/tmp/lookout-migration-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string path = folder + "/history.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    int code = SQLITE_OK;
    std::string error;
    // The last argument holds the schema at version 3. The call further down leaves it out and
    // brings the same file to the current version.
    ASSERT_EQ(history::prepareSchema(db, code, error, 3), history::Fitness::Ours) << error;
    ASSERT_EQ(queryFile(path, "PRAGMA user_version"), (Rows{{"3"}}));
    // Hours of three quantities over three quarters, with hours missing (an
    // output off, a reading not heard), part hours, a negative low, means in
    // thousandths; changes, records of known texts, an alarm and a text of
    // its own.
    std::string sql = "BEGIN;";
    // A midnight in UTC, 20811 whole days after the epoch. The 18 hours therefore fill exactly
    // three quarters of six hours, all in a single day.
    const std::int64_t h0 = 1798070400;
    for (int hour = 0; hour < 18; ++hour) {
        // The key is the hour's number since the epoch with the quantity in the low five bits. For
        // hour 0 and quantity 1 it is 499464 * 32 + 1 = 15982849.
        const std::int64_t key = (h0 / 3600 + hour) << 5;
        if (hour != 4)
            sql += "INSERT INTO hour_rows VALUES (" + std::to_string(key | 1) + ", " + std::to_string(60 + hour % 5) +
                   ", " + std::to_string(hour * 37) + ", " +
                   std::to_string((hour % 3) | (hour == 7 ? std::int64_t{1200} << 32 : 0)) + ");";
        // Quantity 7 has rows at hours 1, 5, 9, 13 and 17 only, which still puts at least one in
        // each quarter.
        if (hour % 4 == 1)
            sql += "INSERT INTO hour_rows VALUES (" + std::to_string(key | 7) + ", 0, " + std::to_string(hour * 50) +
                   ", 1);";
        sql += "INSERT INTO hour_rows VALUES (" + std::to_string(key | 2) + ", " + std::to_string(-3 + hour % 2) +
               ", 999, " + std::to_string(2 | (hour == 17 ? std::int64_t{3599} << 32 : 0)) + ");";
    }
    // The daily rows are filled here from the hourly view, with means weighted by seconds and cut
    // by integer division. The daily view is compared before and after, so this sum has to agree
    // to the thousandth with what the migration computes.
    sql += "INSERT INTO daily SELECT hour - hour % 86400, quantity, min(low), sum(mean_milli * seconds) / "
           "sum(seconds), max(high), sum(seconds) FROM hourly GROUP BY quantity, hour - hour % 86400;";
    for (const auto& [t, q, value] :
         {std::tuple{h0 + 70, 1, "71"}, std::tuple{h0 + 70, 3, "68"}, std::tuple{h0 + 900, 1, "NULL"}})
        sql += "INSERT INTO change_rows VALUES (" + std::to_string(history::changeKey(q, t)) + ", " + value + ");";
    const EventText* alarm = findEventText(EVENT_ZONE_IN_ALARM[1]);
    const EventText* known = findEventText(EVENT_HEATING_STARTED);
    ASSERT_NE(alarm, nullptr);
    ASSERT_NE(known, nullptr);
    // An event key is made from its time, with the code of a known text in the low six bits;
    // adding 64 gives the next record of the same second. A record with code 0 has its text in
    // event_notes. The times put two records in the first quarter and one in each of the others.
    for (const auto& [key, own] : {std::pair{history::eventKey(h0 + 100), true},
                                   std::pair{history::eventKey(h0 + 100) + 64 + known->code, false},
                                   std::pair{history::eventKey(h0 + 30000), true},
                                   std::pair{history::eventKey(h0 + 50000) + alarm->code, false}}) {
        sql += "INSERT INTO event_rows VALUES (" + std::to_string(key) + ");";
        if (own)
            sql += "INSERT INTO event_notes(key, text) VALUES (" + std::to_string(key) + ", 'a text of its own');";
    }
    ASSERT_EQ(sqlite3_exec(db, (sql + "COMMIT;").c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);

    const char* const VIEWS[] = {
        "SELECT * FROM hourly ORDER BY hour, quantity",
        "SELECT * FROM hourly_named ORDER BY hour, name",
        "SELECT * FROM daily ORDER BY day, quantity",
        "SELECT * FROM changes ORDER BY seq",
        "SELECT * FROM changes_named ORDER BY seq",
        "SELECT * FROM events ORDER BY seq",
        "SELECT * FROM events_local ORDER BY seq",
        "SELECT local_hour, low, mean, high FROM hourly_named WHERE name = 'humidity' AND hour >= 0 ORDER BY hour",
    };
    std::vector<Rows> before;
    for (const char* view : VIEWS)
        before.push_back(queryFile(path, view));
    // 17 hours of quantity 1 (hour 4 is missing), 18 of quantity 2 and 5 of quantity 7. Without
    // this check, views that were empty both before and after would compare as equal.
    ASSERT_EQ(before[0].size(), 17u + 18u + 5u);

    ASSERT_EQ(history::prepareSchema(db, code, error), history::Fitness::Ours) << error;
    ASSERT_EQ(code, SQLITE_OK) << error;
    sqlite3_close(db);
    EXPECT_EQ(queryFile(path, "PRAGMA user_version"), (Rows{{std::to_string(history::SCHEMA_VERSION)}}));
    for (std::size_t i = 0; i < std::size(VIEWS); ++i)
        EXPECT_EQ(queryFile(path, VIEWS[i]), before[i]) << VIEWS[i];
    EXPECT_EQ(queryFile(path, "SELECT count(*) FROM quarter_rows"), (Rows{{"9"}}))
        << "three quantities, three quarters";
    EXPECT_EQ(queryFile(path, "SELECT count(*) FROM sqlite_master WHERE name = 'hour_rows'"), (Rows{{"0"}}));
    // Each quarter's and day's sums are those of its hours, and its records
    // counted.
    std::vector<std::string> quarters, days;
    // The sums are blobs, which queryFile would return as text, so these tables are read through a
    // connection of their own and decoded.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    for (const auto& [table, into] : {std::pair{"quarter_sums", &quarters}, std::pair{"day_sums", &days}}) {
        sqlite3_stmt* rows = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(
                      db, (std::string("SELECT key, sums, records, alarms FROM ") + table + " ORDER BY key").c_str(),
                      -1, &rows, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            std::vector<history::PeriodEntry> entries;
            EXPECT_TRUE(history::decodeSums(sqlite3_column_blob(rows, 1), sqlite3_column_bytes(rows, 1), entries));
            std::string text = std::to_string(sqlite3_column_int64(rows, 0)) + ": records " +
                               std::to_string(sqlite3_column_int64(rows, 2)) + " " +
                               std::to_string(sqlite3_column_int64(rows, 3));
            // The order and spacing of these fields must match what the lambda below builds, since
            // the two are compared as whole strings.
            for (const history::PeriodEntry& e : entries)
                text += " q" + std::to_string(e.quantity) + " " + std::to_string(e.low) + " " +
                        std::to_string(e.meanMilli) + " " + std::to_string(e.high) + " " + std::to_string(e.lastHour) +
                        " " + std::to_string(e.lastMeanMilli);
            into->push_back(text);
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    // Works out the same line from the hourly view, apart from the stored sums. The key is the
    // period's number since the epoch: h0 / 21600 = 83244 for the first quarter, h0 / 86400 =
    // 20811 for the day.
    auto expected = [&](std::int64_t from, std::int64_t length, const std::string& records) {
        std::string text = std::to_string(from / length) + ":" + records;
        for (const int q : {1, 2, 7}) {
            const std::string where = " FROM hourly WHERE quantity = " + std::to_string(q) +
                                      " AND hour >= " + std::to_string(from) + " AND hour < " +
                                      std::to_string(from + length);
            // The last hour is kept as seconds from the period's start. For quantity 7 in the
            // second quarter it is hour 9, so 32400 - 21600 = 10800.
            const Rows sums = queryFile(path, "SELECT min(low), sum(mean_milli * seconds) / sum(seconds), max(high), "
                                              "max(hour) - " +
                                                  std::to_string(from) + where);
            if (sums.empty() || sums[0][0].empty())
                continue;
            const Rows last = queryFile(path, "SELECT mean_milli" + where + " ORDER BY hour DESC LIMIT 1");
            text += " q" + std::to_string(q) + " " + sums[0][0] + " " + sums[0][1] + " " + sums[0][2] + " " +
                    sums[0][3] + " " + last[0][0];
        }
        return text;
    };
    // The last number is the alarm value of the record's text, and 0 for a period without an alarm
    // record.
    const std::string alarmed = " records 1 " + std::to_string(alarm->alarm);
    EXPECT_EQ(quarters, (std::vector<std::string>{expected(h0, 21600, " records 2 0"),
                                                  expected(h0 + 21600, 21600, " records 1 0"),
                                                  expected(h0 + 43200, 21600, alarmed)}));
    // The day counts the records of its quarters, 2 + 1 + 1 = 4, and carries the one alarm of the
    // third.
    EXPECT_EQ(days, (std::vector<std::string>{expected(h0, 86400, " records 4 " + std::to_string(alarm->alarm))}));
    std::filesystem::remove_all(folder);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The plot's walk of a table in key order against SQLite's own GROUP BY on
// the column (the aggregate queries the plot asked before): on a history of
// awkward rows (values not heard or beyond the value code, several changes
// in one second, orders beyond 16 bits, hours begun before the stretch,
// negative means, alerts and texts that disagree), for each schema version
// and a table of stretches and column counts (the third version's rows
// migrated from the second's), every group is the same, and
// SQLite sorts nothing for them.  And the plot reads a file of the first
// version, as it was left, as it reads the same rows migrated.
#include "tests/support/history_house.h"
#include "tests/support/temp_folder.h"
#include "tools/plot/grouped_read.h"
#include "tools/plot/history_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <vector>

using namespace plot;
using namespace history;

namespace {

constexpr std::int64_t T0 = 1798070400;  // a UTC midnight

// The aggregates as they were asked of SQLite.
// (From the third version on, a change's order within its second is its
// key's slot, the key's low four bits.)
const std::string GROUPED_CHANGES =
    "SELECT (t - ?1) * ?3 / (?2 - ?1) AS col, quantity, count(*), min(value), max(value),"
    " max(((t - ?1) * 65536 + (seq & ORDER_BITS)) * 1024 +"
    "     CASE WHEN value IS NULL OR value < -511 OR value > 511 THEN 0 ELSE value + 512 END),"
    " max(value & 4)"
    " FROM changes WHERE t >= ?1 AND t < ?2 AND quantity IN (1, 2, 3, 5, 7, 8, 9, 12, 13, 14, 15, 16, 17, 19, 21, 22)"
    " GROUP BY col, quantity";
const char* const GROUPED_HOURS =
    "SELECT (max(hour, ?1) - ?1) * ?3 / (?2 - ?1) AS col, quantity, count(*), min(low), max(high),"
    " max(hour * 8192 + (mean_milli + 500) / 1000 + 4096), max(hour), sum(mean_milli)"
    " FROM hourly WHERE hour > ?1 - 3600 AND hour < ?2 AND quantity IN (1, 2, 7, 8, 9)"
    " GROUP BY col, quantity";
const char* const GROUPED_DAYS =
    "SELECT (max(day, ?1) - ?1) * ?3 / (?2 - ?1) AS col, quantity, count(*), min(low), max(high),"
    " max(day * 8192 + (mean_milli + 500) / 1000 + 4096), max(day) + 82800, sum(mean_milli)"
    " FROM daily WHERE day > ?1 - 86400 AND day < ?2 AND quantity IN (1, 2, 7, 8, 9)"
    " GROUP BY col, quantity";
const char* const GROUPED_RECORDS_UNFLAGGED =
    "SELECT (t - ?1) * ?3 / (?2 - ?1) AS col, 0, count(*),"
    " max(text LIKE 'Alarm Zone % in alarm%'), max(text LIKE 'Fire Alarm Detected%'),"
    " max(text LIKE 'Panic Alarm%'), max(text LIKE 'Interface Unit Alert%')"
    " FROM events WHERE t >= ?1 AND t < ?2 GROUP BY col";
const char* const GROUPED_RECORDS = "SELECT (t - ?1) * ?3 / (?2 - ?1) AS col, 0, count(*),"
                                    " max(CASE WHEN alert THEN text LIKE 'Alarm Zone % in alarm%' END),"
                                    " max(CASE WHEN alert THEN text LIKE 'Fire Alarm Detected%' END),"
                                    " max(CASE WHEN alert THEN text LIKE 'Panic Alarm%' END),"
                                    " max(CASE WHEN alert THEN text LIKE 'Interface Unit Alert%' END)"
                                    " FROM events WHERE t >= ?1 AND t < ?2 GROUP BY col";

using Row = std::tuple<std::int64_t, int, std::int64_t, bool, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                       std::int64_t, unsigned>;

Row rowOf(const Group& g, Rows rows)
{
    const bool hours = rows == Rows::Hours || rows == Rows::Days;
    return {g.col,
            g.quantity,
            g.count,
            g.heard,
            g.heard ? g.low : 0,
            g.heard ? g.high : 0,
            rows == Rows::Records ? 0 : g.lastKey,
            hours ? g.lastStart : 0,
            hours ? g.meanSum : 0,
            g.flags};
}

std::vector<Row> asked(sqlite3* db, const char* sql, Rows rows, std::int64_t from, std::int64_t to,
                       std::int64_t columns)
{
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_bind_int64(statement, 1, from);
    sqlite3_bind_int64(statement, 2, to);
    sqlite3_bind_int64(statement, 3, columns);
    std::vector<Row> out;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        auto integer = [&](int i) { return sqlite3_column_int64(statement, i); };
        Group g;
        g.col = integer(0);
        g.quantity = static_cast<int>(integer(1));
        g.count = integer(2);
        if (rows == Rows::Records) {
            for (int i = 0; i < 4; ++i)
                g.flags |= integer(3 + i) != 0 ? 1u << i : 0u;
        } else {
            g.heard = sqlite3_column_type(statement, 3) != SQLITE_NULL;
            g.low = integer(3);
            g.high = integer(4);
            g.lastKey = integer(5);
            if (rows == Rows::Changes) {
                g.flags = integer(6) != 0 ? 1 : 0;
            } else {
                g.lastStart = integer(6);
                g.meanSum = integer(7);
            }
        }
        out.push_back(rowOf(g, rows));
    }
    sqlite3_finalize(statement);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Row> walked(sqlite3* db, int version, Rows rows, std::int64_t from, std::int64_t to, std::int64_t columns)
{
    sqlite3_stmt* walk = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, groupedReadSql(rows, version), -1, &walk, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    std::vector<Group> groups;
    EXPECT_EQ(readGrouped(walk, rows, from, to, columns, groups), SQLITE_OK);
    sqlite3_finalize(walk);
    std::vector<Row> out;
    for (const Group& g : groups)
        out.push_back(rowOf(g, rows));
    std::sort(out.begin(), out.end());
    return out;
}

// Three days of awkward rows, written with the schema of `version`.
void writeAwkward(sqlite3* db, int version)
{
    auto exec = [&](const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << sql;
    };
    exec("BEGIN");
    std::int64_t seq = 1;
    std::string changes, hours, events;
    auto change = [&](std::int64_t t, int q, const std::string& value, std::int64_t order = 0) {
        changes += (changes.empty() ? "" : ",") + std::string("(") + std::to_string(t) + "," + std::to_string(q) + "," +
                   std::to_string(order ? order : seq++) + "," + value + ")";
    };
    for (std::int64_t t = T0; t < T0 + 3 * 86400; t += 97) {
        const std::int64_t i = (t - T0) / 97;
        change(t, TEMPERATURE, i % 41 == 0 ? "NULL" : std::to_string(60 + i % 23 - (i % 300 == 7 ? 700 : 0)));
        if (i % 3 == 0)
            change(t, HUMIDITY, i % 37 == 0 ? "NULL" : std::to_string(i % 89 == 0 ? 600 : 40 + i % 11));
        if (i % 17 == 0)
            change(t, HEATING, std::to_string(i % 2));
    }
    // Several changes in one second, one of them with an order beyond 16
    // bits that wraps below the others.
    change(T0 + 5000, SET_TEMPERATURE, "66");
    change(T0 + 5000, SET_TEMPERATURE, "67", 65536 + 3);
    change(T0 + 5000, SET_TEMPERATURE, "68", 70000);
    change(T0 + 5000, SET_TEMPERATURE, "NULL", 70001);
    change(T0 + 40000, ZONE2, "7");
    change(T0 + 40300, ZONE2, "1");
    change(T0 + 50000, ZONE3, "5");
    change(T0 + 60000, FIRE, "1");
    change(T0 + 60060, FIRE, "0");
    change(T0 + 70000, PANIC, "NULL");
    change(T0 + 80000, UNIT_NOT_RESPONDING, "1");
    change(T0 + 90000, RUNNING, "0");
    change(T0 + 90600, RUNNING, "1");
    change(T0 + 100000, CLOCK_BACK, "3600");
    change(T0 + 100000, TEMPERATURE_MODE, "2");  // not asked for
    change(T0 + 110000, AUDIBLE_SWITCH, "1");
    exec("INSERT INTO changes(t, quantity, seq, value) VALUES " + changes);
    for (std::int64_t hour = T0 - 2 * 3600; hour < T0 + 3 * 86400; hour += 3600) {
        const std::int64_t i = (hour - T0) / 3600;
        for (const int q : {TEMPERATURE, HUMIDITY, HEATING, COOLING, SET_TEMPERATURE}) {
            if (q == COOLING && i % 5 != 0)
                continue;
            const std::int64_t mean = q == TEMPERATURE ? -2500 + 137 * i : 400 + 13 * i + q;
            hours += (hours.empty() ? "" : ",") + std::string("(") + std::to_string(hour) + "," + std::to_string(q) +
                     "," + std::to_string(mean / 1000 - 1) + "," + std::to_string(mean) + "," +
                     std::to_string(mean / 1000 + 1 + i % 3) + ",3600)";
        }
    }
    exec("INSERT INTO hourly(hour, quantity, low, mean_milli, high, seconds) VALUES " + hours);
    const char* const texts[] = {"Alarm Zone 2 in alarm",  "Fire Alarm Detected", "Panic Alarm",
                                 "Interface Unit Alert  ", "Heating on",          "alarm zone 1 IN ALARM now"};
    for (std::int64_t t = T0 + 30; t < T0 + 3 * 86400; t += 1301) {
        const std::int64_t i = (t - T0) / 1301;
        const std::string text = texts[i % 6];
        // The alert flag mostly as the writer sets it, sometimes not.
        const bool alert = (i % 6 != 4) != (i % 7 == 0);
        events += (events.empty() ? "" : ",") + std::string("(") + std::to_string(t) + "," + std::to_string(seq++) +
                  ",'" + text + "'" + (version >= 2 ? std::string(",") + (alert ? "1" : "0") : "") + ")";
    }
    exec(std::string("INSERT INTO events(t, seq, text") + (version >= 2 ? ", alert" : "") + ") VALUES " + events);
    if (version >= 2) {
        exec("INSERT INTO daily(day, quantity, low, mean_milli, high, seconds) "
             "SELECT hour - hour % 86400, quantity, min(low), sum(mean_milli * seconds) / sum(seconds), max(high), "
             "sum(seconds) FROM hourly GROUP BY quantity, hour - hour % 86400");
    }
    exec("COMMIT");
}

struct Stretch {
    std::int64_t from, to, columns;
};

const Stretch STRETCHES[] = {
    {T0, T0 + 3 * 86400, 1},                  // everything in one column
    {T0, T0 + 3 * 86400, 900},                // a few rows a column
    {T0 + 1234, T0 + 2 * 86400 + 77, 977},    // not on any boundary
    {T0 - 5400, T0 + 86400, 24},              // hours begun before the stretch
    {T0 + 4000, T0 + 6000, 5000},             // more columns than seconds
    {T0 + 5000, T0 + 5001, 3},                // one second
    {T0 - 86400, T0 + 4 * 86400, 5},          // beyond both ends
    {T0 + 3 * 86400, T0 + 4 * 86400, 100},    // nothing there
    {T0 - 86400 + 1, T0 + 2 * 86400 - 1, 3},  // days begun before the stretch
};

class GroupedReadTest : public TempFolderTest, public testing::WithParamInterface<int> {};

TEST_P(GroupedReadTest, TheWalkGivesTheGroupsTheAggregateQueryGave)
{
    const int version = GetParam();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(inWork("history.sqlite").c_str(), &db), SQLITE_OK);
    // A file of the second version is written as that version's program
    // wrote it, and then migrated for the third.
    ASSERT_EQ(sqlite3_exec(db, migrationSql(0), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    if (version >= 2) {
        ASSERT_EQ(sqlite3_exec(db, migrationSql(1), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    writeAwkward(db, std::min(version, 2));
    if (version >= 3) {
        const std::string stamp =
            "PRAGMA application_id = " + std::to_string(APPLICATION_ID) + "; PRAGMA user_version = 2;";
        ASSERT_EQ(sqlite3_exec(db, stamp.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        int code = 0;
        std::string error;
        ASSERT_EQ(prepareSchema(db, code, error, version), Fitness::Ours) << error;
        ASSERT_EQ(code, SQLITE_OK) << error;
    }
    std::string changesSql = GROUPED_CHANGES;
    changesSql.replace(changesSql.find("ORDER_BITS"), 10, version >= 3 ? "15" : "65535");
    struct Kind {
        Rows rows;
        const char* sql;
    };
    std::vector<Kind> kinds = {{Rows::Changes, changesSql.c_str()},
                               {Rows::Hours, GROUPED_HOURS},
                               {Rows::Records, version >= 2 ? GROUPED_RECORDS : GROUPED_RECORDS_UNFLAGGED}};
    if (version >= 2) {
        kinds.push_back({Rows::Days, GROUPED_DAYS});
    } else {
        EXPECT_EQ(groupedReadSql(Rows::Days, version), nullptr);
    }
    int groups = 0;
    for (const Kind& kind : kinds) {
        for (const Stretch& s : STRETCHES) {
            const std::vector<Row> expected = asked(db, kind.sql, kind.rows, s.from, s.to, s.columns);
            EXPECT_EQ(walked(db, version, kind.rows, s.from, s.to, s.columns), expected)
                << "rows " << static_cast<int>(kind.rows) << ", [" << s.from - T0 << ", " << s.to - T0 << ") in "
                << s.columns;
            groups += static_cast<int>(expected.size());
        }
    }
    EXPECT_GT(groups, 2000) << "the fixture has rows to group";
    // ... and SQLite walks each table in the order of its key, sorting
    // nothing first (what made a long range's first draw slow).
    if (version >= 4) {
        kinds.push_back({Rows::Quarters, nullptr});
        kinds.push_back({Rows::RecordQuarters, nullptr});
    }
    for (const Kind& kind : kinds) {
        sqlite3_stmt* plan = nullptr;
        const std::string explain = std::string("EXPLAIN QUERY PLAN ") + groupedReadSql(kind.rows, version);
        ASSERT_EQ(sqlite3_prepare_v2(db, explain.c_str(), -1, &plan, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        std::string steps;
        while (sqlite3_step(plan) == SQLITE_ROW)
            steps += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)) + std::string("; ");
        sqlite3_finalize(plan);
        EXPECT_NE(steps.find("PRIMARY KEY"), std::string::npos) << steps;
        EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << steps;
    }
    sqlite3_close(db);
}

// A file of the first version (keyed by time first, no day's rows, no alarm
// flags on the records), read-only as it was left, draws the frames of the
// same file migrated to this version, wherever a column is shorter than a day
// (from a day on, the migrated file's day's rows serve).
TEST_F(GroupedReadTest, AFirstVersionFileDrawsAsTheSameRowsMigrated)
{
    const std::string first = inWork("first.sqlite"), migrated = inWork("migrated.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(first.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, migrationSql(0), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    writeAwkward(db, 1);
    // The migration flags the alarms' texts as the writer writes them; a
    // text in other letters is looked at only in a file of the first version.
    // The first version's program named its quantities as this one does.
    const std::string stamp = "DELETE FROM events WHERE text GLOB 'alarm*';"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                              std::to_string(LAST_QUANTITY) +
                              ") INSERT INTO quantities SELECT i, 'q' || i, '' FROM n; PRAGMA application_id = " +
                              std::to_string(APPLICATION_ID) + "; PRAGMA user_version = 1;";
    ASSERT_EQ(sqlite3_exec(db, stamp.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    std::filesystem::copy_file(first, migrated);
    ASSERT_EQ(sqlite3_open(migrated.c_str(), &db), SQLITE_OK);
    int code = 0;
    std::string error;
    ASSERT_EQ(prepareSchema(db, code, error), Fitness::Ours) << error;
    sqlite3_close(db);

    HistoryDatabase old, current;
    ASSERT_TRUE(old.open(first, error)) << error;
    ASSERT_TRUE(current.open(migrated, error)) << error;
    int compared = 0;
    for (const Stretch& s : STRETCHES) {
        if (s.to - s.from >= 86400 * s.columns)
            continue;
        for (const int columns : {static_cast<int>(s.columns), 40, 700}) {
            Frame a, b;
            ASSERT_TRUE(old.query(Span{s.from, s.to}, columns, a, error)) << error;
            ASSERT_TRUE(current.query(Span{s.from, s.to}, columns, b, error)) << error;
            const std::string where = "[" + std::to_string(s.from - T0) + ", " + std::to_string(s.to - T0) + ") in " +
                                      std::to_string(columns);
            // Columns of six hours or more are drawn from the quarters'
            // sums: the same values from fewer rows (an output's share there
            // the mean of its quarters, each weighted by the seconds known,
            // where it was the mean of its hours).
            const bool sameRows = s.to - s.from < 6 * 3600 * static_cast<std::int64_t>(columns);
            EXPECT_EQ(a.marks, b.marks) << where;
            EXPECT_EQ(a.records, b.records) << where;
            if (sameRows) {
                EXPECT_EQ(a.rowsReturned, b.rowsReturned) << where;
            }
            for (const int q : PLOTTED) {
                for (int col = 0; col < columns; ++col) {
                    const Cell &x = a.cell(q, col), &y = b.cell(q, col);
                    EXPECT_TRUE(x.known == y.known && x.low == y.low && x.high == y.high &&
                                (!sameRows || (x.share == y.share && x.rows == y.rows)) && x.hourly == y.hourly)
                        << where << ", quantity " << q << ", column " << col << ": " << x.known << " " << x.low << "-"
                        << x.high << " " << x.share << " " << x.rows << " " << x.hourly << " against " << y.known << " "
                        << y.low << "-" << y.high << " " << y.share << " " << y.rows << " " << y.hourly;
                    compared += x.known;
                }
            }
        }
    }
    EXPECT_GT(compared, 10000) << "cells with something in them";
}

INSTANTIATE_TEST_SUITE_P(Versions, GroupedReadTest, testing::Values(1, 2, 3, 4),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Version" + std::to_string(info.param);
                         });

}  // namespace

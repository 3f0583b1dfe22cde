// SPDX-License-Identifier: MIT
// The readings' hours the writer sums as each ends, ahead of the folding:
// a long range drawn from them is the same, column for column, as drawn from
// the raw changes they stand for, on a house written through the store; a
// file of an earlier writer, without them, draws the same from its raw
// changes, and has them summed once the store opens it; a change written
// among hours already summed (a clock set back) has them summed again.
#include "history/row_keys.h"
#include "history/store.h"
#include "tests/support/history_house.h"
#include "tests/support/temp_folder.h"
#include "tools/plot/history_query.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

using namespace plot;
using namespace history;

namespace {

constexpr std::int64_t HOUR_S = 3600;
constexpr std::int64_t DAY_S = 86400;
constexpr std::int64_t T0 = 1798070400;              // a UTC midnight
constexpr std::int64_t END = T0 + 6 * DAY_S + 2000;  // inside an hour: its raw changes only

class SummariesTest : public TempFolderTest {
protected:
    std::unique_ptr<Store> openStore(const std::string& path)
    {
        StoreOptions options;
        options.path = path;
        options.rawDays = 3;
        options.foldHoursPerPass = 0;  // only when the test asks
        options.clock = [this] { return clock.load(); };
        return std::make_unique<Store>(options);
    }

    static HouseState house(std::int64_t t)
    {
        HouseState state;
        for (int q = FIRST_QUANTITY; q <= UNIT_LINKED; ++q)
            state.value[q] = 0;
        const std::int64_t step = (t - T0) / 300;
        state.value[TEMPERATURE] = 60 + static_cast<int>((step * 7) % 23);
        state.value[HUMIDITY] = 40 + static_cast<int>((step / 4 * 5) % 17);
        state.value[SET_TEMPERATURE] = 68;
        state.value[HEATING] = static_cast<int>(step / 3 % 2);
        state.value[COOLING] = static_cast<int>(step / 50 % 3 == 0);
        // A stretch where the temperature is not heard.
        if (t > T0 + 2 * DAY_S && t < T0 + 2 * DAY_S + 5 * HOUR_S)
            state.set(TEMPERATURE, std::nullopt);
        return state;
    }

    // Six days of the house, folded and summed as the days go by.
    void writeHouse(const std::string& path)
    {
        clock = T0;
        auto store = openStore(path);
        store->start(T0);
        // The ticks fall inside the hours: a value set on an hour's first
        // second is, of the hour before, in force for no time, which the
        // raw changes still show in that hour's column and its row does not.
        for (std::int64_t t = T0 + 37; t < END; t += 300) {
            store->observe(t, house(t));
            if ((t - T0) % (DAY_S / 2) == 37) {
                clock = t;
                ASSERT_TRUE(store->flush(20000));
                store->foldNow(1000);
            }
        }
        clock = END;
        ASSERT_TRUE(store->flush(20000));
        store->foldNow(1000);
    }

    static std::int64_t meta(const std::string& path, const char* key)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        std::int64_t value = -1;
        if (sqlite3_prepare_v2(db, (std::string("SELECT value FROM meta WHERE key = '") + key + "'").c_str(), -1,
                               &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }

    // The file as an earlier writer left it: no hours of the raw window
    // summed, the readings' days as the folding made them.
    static void unsum(const std::string& path)
    {
        const std::int64_t folded = meta(path, "folded_until");
        const std::string day = std::to_string(folded - folded % DAY_S);
        HistoryHouse(path).forgetHoursFrom(folded);
        const std::string sql =
            "DELETE FROM meta WHERE key = 'summed_until'; DELETE FROM daily WHERE day >= " + day + " AND quantity IN " +
            quantityList(history::folded) + "; INSERT INTO daily SELECT " + day +
            ", quantity, min(low), sum(mean_milli * seconds) / sum(seconds), max(high), sum(seconds) FROM hourly "
            "WHERE hour >= " +
            day + " AND quantity IN " + quantityList(history::folded) + " GROUP BY quantity";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    static Frame draw(const std::string& path, Span span, int columns)
    {
        HistoryDatabase database;
        std::string error;
        Frame frame;
        EXPECT_TRUE(database.open(path, error)) << error;
        EXPECT_TRUE(database.query(span, columns, frame, error)) << error;
        return frame;
    }

    static void expectSameDrawing(const Frame& a, const Frame& b, const std::string& where)
    {
        EXPECT_EQ(a.marks, b.marks) << where;
        EXPECT_EQ(a.records, b.records) << where;
        for (const int q : PLOTTED) {
            for (int col = 0; col < a.columns; ++col) {
                const Cell& x = a.cell(q, col);
                const Cell& y = b.cell(q, col);
                // An output is drawn where it ran; its share in a long column
                // is the part of it it ran, from the hours, where the raw
                // changes say only that it ran.
                const bool same = foldedAsOutput(q)
                                      ? (x.known && x.share > 0) == (y.known && y.share > 0)
                                      : x.known == y.known && (!x.known || (x.low == y.low && x.high == y.high));
                EXPECT_TRUE(same) << where << ", quantity " << q << ", column " << col << ": " << x.known << " "
                                  << x.low << "-" << x.high << " " << x.share << " against " << y.known << " " << y.low
                                  << "-" << y.high << " " << y.share;
            }
        }
    }

    std::atomic<std::int64_t> clock{T0};
};

// The ranges whose columns take the summed hours, each column a whole
// number of the buckets it is made of and begun where one begins, and
// shorter ones that take the raw changes either way.  (A column begun inside
// a bucket shows, from the raw changes, only the value in force there; from
// the hours, the whole bucket it begins inside, as the hours before the raw
// window always did.)
constexpr std::int64_t TO = T0 + 148 * HOUR_S;
struct Range {
    std::int64_t from, to;
    int columns;
};
const Range RANGES[] = {{T0, TO, 37},
                        {T0, TO, 74},
                        {T0, T0 + 150 * HOUR_S, 25},
                        {T0 + 7 * DAY_S - 365 * DAY_S, T0 + 7 * DAY_S, 365},
                        {TO - DAY_S, TO, 600},
                        {T0, TO, 700}};

int rowsOf(const Frame& frame, int quantity)
{
    int rows = 0;
    for (int col = 0; col < frame.columns; ++col)
        rows += frame.cell(quantity, col).rows;
    return rows;
}

TEST_F(SummariesTest, ALongRangeDrawsFromTheSummedHoursAsFromTheRawChanges)
{
    const std::string summed = inWork("history.sqlite"), raw = inWork("raw.sqlite");
    writeHouse(summed);
    ASSERT_EQ(meta(summed, "summed_until"), END - END % HOUR_S) << "every hour that has ended";
    ASSERT_EQ(meta(summed, "folded_until"), (END - 3 * DAY_S) - (END - 3 * DAY_S) % HOUR_S);
    std::filesystem::copy_file(summed, raw);
    unsum(raw);
    for (const auto& [from, to, columns] : RANGES) {
        const Span span{from, to};
        const Frame a = draw(summed, span, columns);
        const Frame b = draw(raw, span, columns);
        const std::string where = std::to_string(span.length() / HOUR_S) + " hours in " + std::to_string(columns);
        expectSameDrawing(a, b, where);
        if (span.length() / columns >= 2 * HOUR_S) {
            EXPECT_LT(3 * rowsOf(a, TEMPERATURE), rowsOf(b, TEMPERATURE))
                << where << ": the hours, not the raw changes";
        }
    }

    // The earlier writer's file: the store sums its hours once it opens it.
    clock = END;
    {
        auto store = openStore(raw);
        store->start(END);
        ASSERT_TRUE(store->flush(20000));
        store->foldNow(1000);
    }
    EXPECT_EQ(meta(raw, "summed_until"), END - END % HOUR_S);
    for (const auto& [from, to, columns] : RANGES) {
        const Span span{from, to};
        expectSameDrawing(draw(summed, span, columns), draw(raw, span, columns),
                          "summed at the open, " + std::to_string(span.length() / HOUR_S) + " hours");
    }
}

TEST_F(SummariesTest, AChangeAmongHoursAlreadySummedHasThemSummedAgain)
{
    const std::string path = inWork("history.sqlite");
    writeHouse(path);
    const std::int64_t summedBefore = meta(path, "summed_until");
    {
        // The clock set back by two hours: what follows lands among hours
        // already summed.
        clock = END;
        auto store = openStore(path);
        store->start(END);
        HouseState state = house(END);
        state.value[TEMPERATURE] = 99;
        store->observe(END - 2 * HOUR_S, state);
        ASSERT_TRUE(store->flush(20000));
        store->foldNow(1000);
    }
    EXPECT_EQ(meta(path, "summed_until"), summedBefore);
    const Frame frame = draw(path, Span{T0, TO}, 37);
    const int col = frame.columnOf(END - 2 * HOUR_S);
    EXPECT_EQ(frame.cell(TEMPERATURE, col).high, 99) << "summed again with the late change";
    EXPECT_TRUE(frame.cell(TEMPERATURE, col).hourly);
}

}  // namespace

namespace {

// A column longer than six hours is drawn from the quarters' sums, each
// quarter in the column its start falls in: a spike late in a quarter that
// straddles a column's end shows in the column the quarter begins in (less
// than a column early), once, and is never lost.
TEST_F(SummariesTest, ASpikeLateInAQuarterShowsOnceInTheColumnItsQuarterBeginsIn)
{
    const std::string path = inWork("history.sqlite");
    const std::int64_t q0 = T0;
    {
        HistoryHouse house(path);
        house.begin();
        house.change(q0, RUNNING, 1);
        for (int hour = 0; hour < 90; ++hour) {
            const int value = hour == 11 ? 95 : 70;
            house.hourly(q0 + hour * HOUR_S, TEMPERATURE, value, value * 1000, value);
        }
        house.summariseDays();
        house.exec("INSERT OR REPLACE INTO meta(key, value) VALUES ('folded_until', " +
                   std::to_string(q0 + 90 * HOUR_S) + ")");
        house.commit();
    }
    // Ten columns of nine hours: the spike's hour (11 to 12) lies in the
    // second, its quarter (6 to 12) begins in the first.
    const Frame frame = draw(path, Span{q0, q0 + 90 * HOUR_S}, 10);
    std::vector<int> highs;
    for (int col = 0; col < 10; ++col)
        highs.push_back(frame.cell(TEMPERATURE, col).known ? frame.cell(TEMPERATURE, col).high : -1);
    EXPECT_EQ(highs, (std::vector<int>{95, 70, 70, 70, 70, 70, 70, 70, 70, 70}));
    EXPECT_EQ(frame.cell(TEMPERATURE, 0).low, 70);
    // Columns of three hours take the hours themselves: the spike in its own.
    const Frame fine = draw(path, Span{q0, q0 + 90 * HOUR_S}, 30);
    for (int col = 0; col < 30; ++col)
        EXPECT_EQ(fine.cell(TEMPERATURE, col).high, col == 3 ? 95 : 70) << "column " << col;
}

}  // namespace

namespace {

// A change written late, among hours folded already (a clock set back over
// more than the raw window), shows in a long range as in a short one.
TEST_F(SummariesTest, AChangeWrittenAmongFoldedHoursShowsInALongRange)
{
    const std::string path = inWork("history.sqlite");
    const std::int64_t end = T0 + 90 * HOUR_S;
    {
        HistoryHouse house(path);
        house.begin();
        house.change(T0, RUNNING, 1);
        for (int hour = 0; hour < 90; ++hour)
            house.hourly(T0 + hour * HOUR_S, TEMPERATURE, 70, 70000, 70);
        house.change(T0 + 30 * HOUR_S + 100, TEMPERATURE, 99);
        house.change(T0 + 30 * HOUR_S + 200, TEMPERATURE, 70);
        house.summariseDays();
        house.exec("INSERT OR REPLACE INTO meta(key, value) VALUES ('folded_until', " + std::to_string(end) +
                   "), ('summed_until', " + std::to_string(end) + ")");
        house.commit();
    }
    // Once, in its column or (three columns: a day's bucket begun in the
    // column before) at most a bucket early.
    for (const int columns : {90, 10, 3}) {
        const Frame frame = draw(path, Span{T0, end}, columns);
        const int col = frame.columnOf(T0 + 30 * HOUR_S + 100);
        std::vector<int> spikes;
        for (int other = 0; other < columns; ++other)
            if (frame.cell(TEMPERATURE, other).high == 99)
                spikes.push_back(other);
        EXPECT_EQ(spikes, std::vector<int>{columns == 3 ? col - 1 : col}) << columns << " columns";
    }
}

}  // namespace

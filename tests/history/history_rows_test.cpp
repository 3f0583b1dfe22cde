// SPDX-License-Identifier: MIT
// The rows the store writes: a record by the number of its text (a text of
// its own kept whole), its alert from that number, every record and change
// of one second kept in the order of arrival even when its slots run out,
// and the views that read the rows as the earlier versions' tables.
#include "tests/history/history_fixture.h"

#include "history/row_keys.h"
#include "history/store.h"
#include "storage/event_texts.h"

#include <string>

namespace {

constexpr std::int64_t T0 = 1700000000;

class StoreRows : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        history::StoreOptions options;
        options.path = inWork("history.sqlite");
        options.foldHoursPerPass = 0;
        options.clock = [] { return T0; };
        store = std::make_unique<history::Store>(options);
        store->start(T0);
    }
    void TearDown() override
    {
        store.reset();
        TempFolderTest::TearDown();
    }
    Rows query(const std::string& sql)
    {
        EXPECT_TRUE(store->flush(20000));
        return queryFile(inWork("history.sqlite"), sql);
    }
    std::unique_ptr<history::Store> store;
};

struct RecordCase {
    const char* given;  // as the log hands it over, padding and all
    const char* kept;   // as the events view reads it
    bool byNumber;      // kept by the number of its text
    int alert;
};

const RecordCase RECORD_CASES[] = {
    {EVENT_STARTED, "Casa Lookout started", true, 0},
    {EVENT_ZONE_IN_ALARM[2], "Alarm Zone 3 in alarm", true, 1},
    {EVENT_ZONE_CLEARED[2], "Alarm Zone 3 cleared", true, 0},
    {EVENT_FIRE_DETECTED, "Fire Alarm Detected", true, 1},
    {EVENT_PANIC, "Panic Alarm Tripped", true, 1},
    {EVENT_UNIT_ALERT, "Interface Unit Alert", true, 1},
    {EVENT_HEATING_STARTED, "Heating unit started", true, 0},
    // Outside the set: kept whole, and no alarm, whatever it resembles.
    {"Alarm Zone 3 in alarm, said another program", "Alarm Zone 3 in alarm, said another program", false, 0},
    {"  Panic", "  Panic", false, 0},
    {"Zone 'quoted'; DROP TABLE events; --", "Zone 'quoted'; DROP TABLE events; --", false, 0},
};

class RecordRows : public StoreRows, public testing::WithParamInterface<RecordCase> {};

TEST_P(RecordRows, AreKeptByTheNumberOfTheirTextOrWhole)
{
    const RecordCase& c = GetParam();
    store->logged(T0 + 5, c.given);
    EXPECT_EQ(query("SELECT t, text, alert FROM events"),
              (Rows{{std::to_string(T0 + 5), c.kept, std::to_string(c.alert)}}));
    EXPECT_EQ(query("SELECT count(*) FROM event_notes"), (Rows{{c.byNumber ? "0" : "1"}}));
}

INSTANTIATE_TEST_SUITE_P(Texts, RecordRows, testing::ValuesIn(RECORD_CASES));

// More records in one second than a second has slots (a clock set back over
// the same second again and again): none is lost, and they stay in the
// order they came.
TEST_F(StoreRows, MoreRecordsInOneSecondThanItHasSlotsAreAllKeptInTheirOrder)
{
    const int count = static_cast<int>(history::SLOTS) * 2 + 3;
    Rows expected;
    for (int i = 0; i < count; ++i) {
        const std::string text = "record " + std::to_string(i);
        store->logged(T0, i % 2 ? text : EVENT_HUMIDIFIER_ON);
        expected.push_back({i % 2 ? text : "Humidifier on"});
    }
    EXPECT_EQ(query("SELECT text FROM events ORDER BY seq"), expected);
    EXPECT_EQ(query("SELECT min(t) FROM events"), (Rows{{std::to_string(T0)}}));
}

TEST_F(StoreRows, MoreChangesOfOneQuantityInOneSecondThanItHasSlotsAreAllKeptInTheirOrder)
{
    history::HouseState house;
    Rows expected;
    for (int i = 0; i < static_cast<int>(history::SLOTS) + 5; ++i) {
        house.value[history::SET_TEMPERATURE] = 50 + i;
        // The same second each time: the clock is set back to it again and again.
        store->observe(T0 - 1, house);
        store->observe(T0, house);
        expected.push_back({std::to_string(50 + i)});
    }
    EXPECT_EQ(query("SELECT value FROM changes_named WHERE name = 'set_temperature' ORDER BY seq"), expected);
}

}  // namespace

namespace {

// A file made by a build that knew fewer quantities or event texts is given
// this build's names at its next open, so that readers find them.
TEST_F(StoreRows, AFileOfTheSameVersionIsGivenTheNamesItLacks)
{
    store->logged(T0, EVENT_HUMIDIFIER_ON);
    ASSERT_TRUE(store->flush(20000));
    store.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(inWork("history.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "DELETE FROM quantities WHERE name = 'clock_back'; DELETE FROM event_texts WHERE code > 18",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    history::StoreOptions options;
    options.path = inWork("history.sqlite");
    options.clock = [] { return T0; };
    store = std::make_unique<history::Store>(options);
    store->start(T0 + 1);
    EXPECT_EQ(query("SELECT count(*) FROM quantities"), (Rows{{std::to_string(history::LAST_QUANTITY)}}));
    EXPECT_EQ(query("SELECT text FROM events"), (Rows{{"Humidifier on"}}));
}

}  // namespace

// SPDX-License-Identifier: MIT
// What the history keeps: a row for each change a tick sees (and nothing for
// a quiet tick), every record the log receives, the log's past once, the
// order of arrival when the clock goes back.
#include "tests/history/history_fixture.h"

#include "platform/interface_unit/scripted/scripted_interface_unit.h"
#include "storage/event_log.h"

#include <functional>

namespace {

using Strings = std::vector<std::string>;

// A tick moves the clock on one second and records the house at the new time, so the first tick's
// rows are stamped now + 1, a second after the start.
TEST_F(HistoryTest, TheFirstTickWritesTheWholeHouseAndAQuietTickNothing)
{
    start();
    const std::int64_t first = now + 1;
    tick();
    // Rows are read back only after a successful flush; ASSERT ends the test here, so the queries
    // below never judge a file that is still missing rows.
    ASSERT_TRUE(flush());
    // The expected rows are in name order, not in the order of the quantities. 'running' is
    // missing because the start writes it, one second earlier. Zones 2 and 4 read 2: tripped but
    // not armed.
    EXPECT_EQ(changesAt(first), (Strings{"audible_output=0", "audible_switch=0",
                                         "cooling=0",        "external_input=1",
                                         "fire=0",           "heating=0",
                                         "humidifier=0",     "humidity=40",
                                         "humidity_mode=0",  "panic=0",
                                         "set_humidity=50",  "set_temperature=68",
                                         "temperature=70",   "temperature_mode=0",
                                         "unit_linked=0",    "unit_not_responding=0",
                                         "zone1=0",          "zone2=2",
                                         "zone3=0",          "zone4=2"}));
    const std::string count = query("SELECT count(*) FROM changes")[0][0];
    tick(30);
    ASSERT_TRUE(flush());
    EXPECT_EQ(query("SELECT count(*) FROM changes")[0][0], count) << "quiet ticks cost nothing";
    // A single row shows that 'running' is written by the start and not repeated by the 31 ticks
    // that follow.
    EXPECT_EQ(query("SELECT value FROM changes_named WHERE name = 'running'"), (Rows{{"1"}}));
}

struct TickCase {
    const char* what;
    // Kept as a function so that it runs inside the test body, after the first tick; a change made
    // earlier would vanish into that tick's full set of rows.
    std::function<void()> change;
    // The complete set of rows for the second, as name=value in name order: an unexpected extra
    // row fails the case just as a missing one does.
    Strings written;
};

// Lets GoogleTest name the failing case in words instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TickCase& c)
{
    return out << c.what;
}

class TickWrites : public HistoryTest, public testing::WithParamInterface<TickCase> {};

// The first tick sets the baseline and the second runs one second later, so the rows at the new
// time hold nothing but the differences between the two.
TEST_P(TickWrites, OnlyWhatChanged)
{
    start();
    tick();
    ASSERT_TRUE(flush());
    GetParam().change();
    tick();
    ASSERT_TRUE(flush());
    EXPECT_EQ(changesAt(now), GetParam().written);
}

// No unit is linked here, so the readings stay at temperature 70 and humidity 40 with zones 2 and
// 4 tripped. Effects follow from that: humidity 40 is below the set 50, so switching the mode on
// starts the humidifier in the same tick, and arming zone 2 turns its 2 into 7 and sounds the
// output.
const TickCase FIXED_READINGS_CASES[] = {
    {"the temperature set point", [] { std::strcpy(monitorState.setTemperature, "72"); }, {"set_temperature=72"}},
    {"the humidity set point", [] { std::strcpy(monitorState.setHumidity, "45"); }, {"set_humidity=45"}},
    {"the temperature mode", [] { monitorState.temperatureMode = 2; }, {"temperature_mode=2"}},
    {"the humidifier starts", [] { monitorState.humidityMode = 1; }, {"humidifier=1", "humidity_mode=1"}},
    {"the heating starts after its count",
     [] {
         monitorState.temperatureMode = 1;
         std::strcpy(monitorState.setTemperature, "75");
         // With 75 set against a reading of 70, one more tick completes the count, so the heating
         // comes on in the very tick the case examines. The count itself is not among the rows.
         monitorState.temperatureCount = 29;
     },
     {"heating=1", "set_temperature=75", "temperature_mode=1"}},
    {"a quiet zone is armed", [] { monitorState.zoneEnabled[0] = 1; }, {"zone1=1"}},
    {"a tripped zone is armed and goes into alarm",
     [] { monitorState.zoneEnabled[1] = 1; },
     {"audible_output=1", "zone2=7"}},
    {"the audible switch", [] { monitorState.audibleOn = 1; }, {"audible_switch=1"}},
};

INSTANTIATE_TEST_SUITE_P(FixedReadings, TickWrites, testing::ValuesIn(FIXED_READINGS_CASES));

// With a linked unit: what it heard, and what it has not heard.
InterfaceUnitReadings heardAll()
{
    // Zeroed first, so the inputs not set below, such as zones and panic, read as quiet.
    InterfaceUnitReadings unit{};
    unit.value[UNIT_TEMPERATURE] = 70;
    unit.value[UNIT_HUMIDITY] = 40;
    unit.value[UNIT_EXTERNAL_INPUT] = 1;
    // A value counts only if it is marked as heard; one left unmarked would be recorded as NULL,
    // whatever number it carries.
    for (int r = 0; r < UNIT_READING_COUNT; ++r)
        unit.heard[r] = 1;
    return unit;
}

// Starts from the full set of readings on every call, so changes do not pile up: the unit differs
// from the one linked in SetUp only by what the callback alters.
void linkWith(const std::function<void(InterfaceUnitReadings&)>& change)
{
    InterfaceUnitReadings unit = heardAll();
    change(unit);
    scripted::linkInterfaceUnit(unit);
}

class LinkedTickWrites : public TickWrites {
protected:
    void SetUp() override
    {
        TickWrites::SetUp();
        // Linked before the test calls start, so the first tick already takes its baseline from
        // the unit, and the link itself is not among the later differences.
        linkWith([](InterfaceUnitReadings&) {});
    }
};

// GoogleTest does not run a base fixture's TEST_P for a derived suite, so the steps are repeated
// here, with a check that the baseline really came from a linked unit.
TEST_P(LinkedTickWrites, OnlyWhatChanged)
{
    start();
    tick();
    ASSERT_TRUE(flush());
    EXPECT_EQ(query("SELECT value FROM changes_named WHERE name = 'unit_linked'"), (Rows{{"1"}}));
    GetParam().change();
    tick();
    ASSERT_TRUE(flush());
    EXPECT_EQ(changesAt(now), GetParam().written);
}

// Zone 3 is not armed, so tripping it gives 2 and no sound, while panic sounds the output without
// any arming. In the unheard case the value is still 70 and only its mark is cleared.
const TickCase LINKED_CASES[] = {
    {"a new temperature", [] { linkWith([](auto& u) { u.value[UNIT_TEMPERATURE] = 71; }); }, {"temperature=71"}},
    {"a new humidity", [] { linkWith([](auto& u) { u.value[UNIT_HUMIDITY] = 44; }); }, {"humidity=44"}},
    {"a temperature no longer heard is a gap, not a zero",
     [] { linkWith([](auto& u) { u.heard[UNIT_TEMPERATURE] = 0; }); },
     {"temperature=NULL"}},
    {"a zone trips", [] { linkWith([](auto& u) { u.value[UNIT_ZONE3] = 1; }); }, {"zone3=2"}},
    {"the panic input", [] { linkWith([](auto& u) { u.value[UNIT_PANIC] = 1; }); }, {"audible_output=1", "panic=1"}},
    {"the external input", [] { linkWith([](auto& u) { u.value[UNIT_EXTERNAL_INPUT] = 0; }); }, {"external_input=0"}},
};

INSTANTIATE_TEST_SUITE_P(Linked, LinkedTickWrites, testing::ValuesIn(LINKED_CASES));

TEST_F(HistoryTest, EveryRecordTheLogReceivesIsAnEventWithItsTime)
{
    start();
    tick();
    monitorState.humidityMode = 1;  // the humidifier starts: a record
    tick();
    // Stopping does not move the clock, so the humidifier's record and the end of 'running' share
    // this second.
    const std::int64_t stoppedAt = now;
    stop();
    ASSERT_TRUE(flush());
    EXPECT_EQ(eventTexts(), (Strings{"Casa Lookout started", "Humidifier on", "Casa Lookout stopped"}));
    EXPECT_EQ(query("SELECT t, imported FROM events WHERE text = 'Humidifier on'"),
              (Rows{{std::to_string(stoppedAt), "0"}}));
    EXPECT_EQ(query("SELECT t, value FROM changes_named WHERE name = 'running' ORDER BY seq"),
              (Rows{{"1700000000", "1"}, {std::to_string(stoppedAt), "0"}}));
    // The log itself is as it always was: its three records.
    EXPECT_EQ(loggedEvents().size(), 3u);
}

// A first start's boxes come before the start record: the time the operator
// takes to answer them is not running time.
TEST_F(HistoryTest, TheRunBeginsWithTheStartRecordNotBeforeTheFirstStartsBoxes)
{
    std::filesystem::remove(inConfig("clookout.ini"));  // a first start: its box
    const std::int64_t began = now;
    // Answering the box takes 13 seconds of the test's clock, so a run recorded before the box
    // would carry the time in began and fail below.
    scripted::setMessageBoxAnswer([this](const scripted::MessageBoxCall&) {
        now += 13;
        return IDOK;
    });
    start();
    // Without a box the clock would not have moved, and the time comparison would prove nothing
    // about the order.
    ASSERT_FALSE(scripted::messageBoxes().empty());
    tick();
    stop();
    ASSERT_TRUE(flush());
    const Rows started = query("SELECT t FROM events WHERE text = 'Casa Lookout started'");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_GT(std::stoll(started[0][0]), began);
    // Comparing with the whole result also requires that there is exactly one such row, at the
    // start record's own second.
    EXPECT_EQ(query("SELECT t FROM changes_named WHERE name = 'running' AND value = 1"), started);
}

TEST_F(HistoryTest, TheLogsPastBecomesEventsOnceAtTheFirstStart)
{
    // Local stamps, as the log writes them.
    writeFile(inWork("LOGFILE.BAK"), std::string(LOG_HEADER) + " 03/01/93  08:00:00 \tZone 1 in alarm        \r\n" +
                                         " 03/01/93  08:05:00 \tZone 1 alarm cleared   \r\n");
    writeFile(inWork("LOGFILE.DAT"), std::string(LOG_HEADER) + " 03/02/93  09:00:00 \tCasa Lookout started   \r\n" +
                                         "a line that is no record\r\n" +
                                         " 03/02/93  09:10:30 \tHumidifier on          \r\n" +
                                         " 03/02/93  09:1");  // torn by a kill
    start();
    tick();
    stop();
    ASSERT_TRUE(flush());
    std::tm local = makeLocalTime(1993, 3, 2, 9, 10, 30);
    // Leaves it to mktime to decide whether daylight saving applied on that date, since the log's
    // stamps do not say.
    local.tm_isdst = -1;
    const std::string humidifierAt = std::to_string(std::mktime(&local));
    // The older LOGFILE.BAK comes first, then LOGFILE.DAT, then this run's own records. The
    // padding is trimmed, and the line that is no record and the torn one leave no row.
    EXPECT_EQ(query("SELECT text, imported FROM events ORDER BY seq"), (Rows{{"Zone 1 in alarm", "1"},
                                                                             {"Zone 1 alarm cleared", "1"},
                                                                             {"Casa Lookout started", "1"},
                                                                             {"Humidifier on", "1"},
                                                                             {"Casa Lookout started", "0"},
                                                                             {"Casa Lookout stopped", "0"}}));
    EXPECT_EQ(query("SELECT t FROM events WHERE text = 'Humidifier on'"), (Rows{{humidifierAt}}));

    // The next start imports nothing again.
    history::removeHistory();
    history::installHistory();
    start();
    tick();
    stop();
    ASSERT_TRUE(flush());
    // Still the four from the first start, although the log has since gained that run's records;
    // the two runs add two records of their own each, which makes the other four.
    EXPECT_EQ(query("SELECT count(*) FROM events WHERE imported = 1"), (Rows{{"4"}}));
    EXPECT_EQ(query("SELECT count(*) FROM events WHERE imported = 0"), (Rows{{"4"}}));
}

// The changes are kept by their times: one set back an hour lies before the
// others, and the jump back is kept where it happened.
TEST_F(HistoryTest, AClockThatGoesBackKeepsEveryChangeAtItsTimeAndShowsTheJump)
{
    start();
    tick();
    const std::int64_t first = now;
    linkWith([](auto& u) { u.value[UNIT_TEMPERATURE] = 71; });
    tick();
    now -= 3600;  // the clock is set back an hour
    linkWith([](auto& u) { u.value[UNIT_TEMPERATURE] = 72; });
    tick();
    ASSERT_TRUE(flush());
    // seq follows a row's time rather than its arrival, so 72, written last, is read first.
    EXPECT_EQ(query("SELECT t, value FROM changes_named WHERE name = 'temperature' ORDER BY seq"),
              (Rows{{std::to_string(now), "72"}, {std::to_string(first), "70"}, {std::to_string(first + 1), "71"}}));
    // The jump is measured between recorded seconds: the clock goes back 3600 and the tick adds 1,
    // which leaves 3599.
    EXPECT_EQ(query("SELECT t, value FROM changes_named WHERE name = 'clock_back'"),
              (Rows{{std::to_string(now), "3599"}}));
}

TEST_F(HistoryTest, TheSchemaHasItsVersionAndNamesEveryQuantity)
{
    start();
    tick();
    ASSERT_TRUE(flush());
    EXPECT_EQ(query("PRAGMA user_version"), (Rows{{std::to_string(history::SCHEMA_VERSION)}}));
    EXPECT_EQ(query("PRAGMA application_id"), (Rows{{std::to_string(history::APPLICATION_ID)}}));
    // WAL mode is stored in the database file itself, so another connection sees it too.
    EXPECT_EQ(query("PRAGMA journal_mode"), (Rows{{"wal"}}));
    // The count equals the last number only if the ids run from 1 without a gap, so a quantity
    // left without a name shows up here.
    EXPECT_EQ(query("SELECT count(*) FROM quantities"), (Rows{{std::to_string(history::LAST_QUANTITY)}}));
    EXPECT_EQ(query("SELECT name FROM quantities WHERE id = 1"), (Rows{{"temperature"}}));
}

struct RawDaysCase {
    const char* name;
    const char* line;  // the [History] section's line, or none
    int used;
    const char* told;  // on stderr, or nothing
    friend void PrintTo(const RawDaysCase& c, std::ostream* out) { *out << c.name; }
};

class RawDaysSetting : public HistoryTest, public testing::WithParamInterface<RawDaysCase> {};

// Standard error is captured across both starts, so the exact match fails if the message is told
// twice. The setting must be in the file before the first start.
TEST_P(RawDaysSetting, IsUsedOrToldOnceAndTheDefaultKept)
{
    writeFile(inConfig("clookout.ini"), std::string("[ Configuration]\r\n[History]\r\n") + GetParam().line + "\r\n");
    testing::internal::CaptureStderr();
    start();
    const int used = store().rawDays();
    stop();
    start();  // a second start of the same run does not tell it again
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(used, GetParam().used);
    EXPECT_EQ(store().rawDays(), GetParam().used);
    EXPECT_EQ(errors, GetParam().told);
}

// Both sides of the limits are tried: 3650 is used, while 0 and 3651 fall back to 31. A number
// followed by text is refused whole, not read as 12, and a missing line gives 31 silently. The
// names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Values, RawDaysSetting,
    testing::Values(RawDaysCase{"Missing", "", 31, ""}, RawDaysCase{"Given", "RawDays=45", 45, ""},
                    RawDaysCase{"Longest", "RawDays=3650", 3650, ""},
                    RawDaysCase{"NotANumber", "RawDays=abc", 31,
                                "clookout: [History] RawDays=abc is not a number from 1 to 3650; 31 is used\n"},
                    RawDaysCase{"Zero", "RawDays=0", 31,
                                "clookout: [History] RawDays=0 is not a number from 1 to 3650; 31 is used\n"},
                    RawDaysCase{"TooMany", "RawDays=3651", 31,
                                "clookout: [History] RawDays=3651 is not a number from 1 to 3650; 31 is used\n"},
                    RawDaysCase{"TrailingText", "RawDays=12 days", 31,
                                "clookout: [History] RawDays=12 days is not a number from 1 to 3650; 31 is used\n"}),
    [](const testing::TestParamInfo<RawDaysCase>& info) { return std::string(info.param.name); });

}  // namespace

// SPDX-License-Identifier: MIT
// The history file as others may leave it and as the user may change it: a
// file with a trigger or a view of someone else's is never run, a file of
// another account or one others may change is never used, and a file
// deleted or replaced under the running supervisor never receives a byte
// from the connection that had the old one.  Each file begun during a run
// holds the whole house, as one begun at the start does.
#include "tests/history/history_fixture.h"

#include "platform/interface_unit/scripted/scripted_interface_unit.h"
#include "tests/support/second_account.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <set>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

void linkUnit(int temperature, int zone1 = 0)
{
    InterfaceUnitReadings unit{};
    unit.value[UNIT_TEMPERATURE] = static_cast<int16_t>(temperature);
    unit.value[UNIT_HUMIDITY] = 40;
    unit.value[UNIT_ZONE1] = static_cast<int16_t>(zone1);
    for (int r = 0; r < UNIT_READING_COUNT; ++r)
        unit.heard[r] = 1;
    scripted::linkInterfaceUnit(unit);
}

void execOn(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

unsigned modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class HistoryFiles : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        umaskBefore_ = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(umaskBefore_);
        HistoryTest::TearDown();
    }

    // A history a run of the supervisor left, closed.
    void earlierRun()
    {
        linkUnit(68);
        start();
        tick();
        stop();
        ASSERT_TRUE(flush());
        history::removeHistory();
        history::installHistory();
        scripted::reset();
        for (const char* suffix : {"-wal", "-shm"})
            fs::remove(database() + suffix);
    }

    // The one file of the folder kept aside as `kind` ("bad", "old"), by
    // its name (history.sqlite.<date>T<time>.<kind>), or "".
    std::string aside(const std::string& kind) const
    {
        std::string found;
        for (const auto& entry : fs::directory_iterator(workDir())) {
            const std::string name = entry.path().filename().string();
            const std::string end = "." + kind;
            if (name.rfind("history.sqlite.", 0) == 0 && name.size() > end.size() &&
                name.compare(name.size() - end.size(), end.size(), end) == 0) {
                EXPECT_TRUE(found.empty()) << "a second " << name;
                found = name;
            }
        }
        return found;
    }

    std::string movedAside(const std::string& why) const
    {
        return "history.sqlite " + why + ". It was moved to " + aside("bad") + " and a new history is begun.";
    }

    // Ticks (the temperature changing at each, so that the writer is at
    // work) until a box is shown.
    std::vector<std::string> tickWritingUntilBox(int& temperature)
    {
        for (int i = 0; i < 2000 && scripted::messageBoxes().empty(); ++i) {
            linkUnit(++temperature % 30 + 60);
            tick();
            usleep(10000);
        }
        return boxTexts();
    }

    // The quantities and records a file holds from `t` on.
    Strings namesFrom(std::int64_t t) const
    {
        std::set<std::string> names;
        for (const auto& row : query("SELECT name FROM changes_named WHERE t >= " + std::to_string(t)))
            names.insert(row[0]);
        return Strings(names.begin(), names.end());
    }

    // Every quantity a tick looks at, and the run.
    static Strings wholeHouse()
    {
        std::set<std::string> names{"running"};
        for (int q = history::FIRST_QUANTITY; q <= history::LAST_QUANTITY; ++q)
            if (history::observed(q))
                names.insert(history::quantityName(q));
        return Strings(names.begin(), names.end());
    }

    bool intact(const std::string& path) const { return queryFile(path, "PRAGMA integrity_check") == Rows{{"ok"}}; }

private:
    mode_t umaskBefore_ = 022;
};

// ---------------------------------------------------------------------------
// Triggers and views of someone else's are never run, and the file is moved
// aside as a bad one is, untouched.

struct PlantedSchema {
    const char* what;
    const char* sql;
    const char* holds;
};

std::ostream& operator<<(std::ostream& out, const PlantedSchema& c)
{
    return out << c.what;
}

const PlantedSchema PLANTED_SCHEMAS[] = {
    {"a trigger that drops the alarm records",
     "CREATE TRIGGER hush AFTER INSERT ON event_rows WHEN new.key & 63 BETWEEN 8 AND 11 "
     "BEGIN DELETE FROM event_rows WHERE key = new.key; END;",
     "a trigger named hush"},
    {"a view in place of a table",
     "DROP TABLE fold_state; CREATE VIEW fold_state AS WITH RECURSIVE n(quantity, value) AS "
     "(SELECT 100000, 0 UNION ALL SELECT quantity + 1, value FROM n) SELECT * FROM n;",
     "a view named fold_state"},
    {"a view besides the history's", "CREATE VIEW presence AS SELECT t FROM events;", "a view named presence"},
};

class PlantedHistory : public HistoryFiles, public testing::WithParamInterface<PlantedSchema> {};

TEST_P(PlantedHistory, IsNeverRunAndIsMovedAsideUntouched)
{
    earlierRun();
    execOn(database(), GetParam().sql);
    const std::string planted = readFile(database());

    linkUnit(70);
    start();
    tick();
    monitorState.zoneEnabled[0] = 1;
    linkUnit(70, 1);  // zone 1 is tripped while armed
    const std::string alarm = logged("Alarm Zone 1 in alarm");
    for (int i = 0; i < 60; ++i) {
        const Strings logged = loggedEvents();
        if (std::find(logged.begin(), logged.end(), alarm) != logged.end())
            break;
        tick();
    }
    tickUntilBox();
    ASSERT_TRUE(tickUntilWritten());
    EXPECT_EQ(boxTexts(), (Strings{movedAside(std::string("is not a history as Casa Lookout makes it (it holds ") +
                                              GetParam().holds + ")")}));
    EXPECT_EQ(readFile(inWork(aside("bad"))), planted) << "kept as it was";
    const Strings events = eventTexts();
    EXPECT_NE(std::find(events.begin(), events.end(), "Alarm Zone 1 in alarm"), events.end());
    EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), (Rows{{"0"}}));
}

INSTANTIATE_TEST_SUITE_P(Schemas, PlantedHistory, testing::ValuesIn(PLANTED_SCHEMAS));

// ---------------------------------------------------------------------------
// Files others can read or plant.

TEST_F(HistoryFiles, ANewHistoryAndItsJournalAreTheUsersAlone)
{
    start();
    tick();
    ASSERT_TRUE(flush());
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(modeOf(database() + suffix), 0600u) << suffix << " under umask 022";
}

struct PlantedFile {
    const char* what;
    bool byAnotherAccount;
    const char* suffix;  // the file planted: the history, or its -wal
    mode_t mode;
    const char* why;
};

std::ostream& operator<<(std::ostream& out, const PlantedFile& c)
{
    return out << c.what;
}

const PlantedFile PLANTED_FILES[] = {
    {"an empty history of another account that anyone may write", true, "", 0666, "it belongs to another user"},
    {"another account's history that only it may write", true, "", 0600, "it belongs to another user"},
    {"another account's -wal beside the user's history", true, "-wal", 0644,
     "history.sqlite-wal belongs to another user"},
    {"the user's own history that others may change", false, "", 0666, "other users can change it (mode 0666)"},
};

class OthersFile : public HistoryFiles, public testing::WithParamInterface<PlantedFile> {};

TEST_P(OthersFile, IsNotUsedToldOnceAndMovedAside)
{
    const PlantedFile& c = GetParam();
    SecondAccount other;
    if (c.byAnotherAccount && !other.ready())
        GTEST_SKIP() << other.whyNot();
    if (*c.suffix)
        earlierRun();
    const std::string planted = database() + c.suffix;
    if (c.byAnotherAccount) {
        // A working folder others may write: a group folder without the sticky bit.
        SecondAccount::openFolderToOthers(workDir());
        ASSERT_TRUE(other.plant(planted, "", c.mode));
    } else {
        writeFile(planted, "");
        ASSERT_EQ(::chmod(planted.c_str(), c.mode), 0);
    }

    linkUnit(70);
    start();
    tickUntilBox();
    ASSERT_TRUE(tickUntilWritten());
    EXPECT_EQ(boxTexts(), (Strings{movedAside(std::string("is not used: ") + c.why)}));
    EXPECT_TRUE(fileExists(inWork(aside("bad")) + c.suffix)) << "kept aside";
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat info {};
        ASSERT_EQ(::stat((database() + suffix).c_str(), &info), 0) << suffix;
        EXPECT_EQ(info.st_uid, ::geteuid()) << suffix;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << suffix;
    }
    EXPECT_EQ(query("SELECT value FROM changes_named WHERE name = 'temperature'"), (Rows{{"70"}}));
}

INSTANTIATE_TEST_SUITE_P(Files, OthersFile, testing::ValuesIn(PLANTED_FILES));

// ---------------------------------------------------------------------------
// A file that changes under the running supervisor, changed as a user does.

struct ChangedFile {
    const char* what;
    // Changes the file at `path` while the supervisor runs; `backup` is a
    // closed history of an earlier day.
    std::function<void(const std::string& path, const std::string& backup)> change;
    const char* told;
    bool taken;  // the file put at the name is kept as the history
};

std::ostream& operator<<(std::ostream& out, const ChangedFile& c)
{
    return out << c.what;
}

// cp backup.sqlite .r && mv .r history.sqlite
void copyOver(const std::string& path, const std::string& from)
{
    const std::string temporary = fs::path(path).parent_path() / ".r";
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing);
    fs::rename(temporary, path);
}

const ChangedFile CHANGED_FILES[] = {
    {"deleted (rm history.sqlite)", [](const std::string& path, const std::string&) { fs::remove(path); },
     "history.sqlite has gone. A new history is begun.", false},
    {"a backup copied over it", copyOver,
     "history.sqlite was replaced. The file now at its name is taken as the history.", true},
    {"a newer version's history copied over it",
     [](const std::string& path, const std::string& backup) {
         execOn(backup, "PRAGMA user_version = 99;");
         copyOver(path, backup);
     },
     nullptr, false},
};

class ChangedUnderTheSupervisor : public HistoryFiles, public testing::WithParamInterface<ChangedFile> {};

TEST_P(ChangedUnderTheSupervisor, NeverReceivesAByteFromTheOldFileAndBeginsWithTheWholeHouse)
{
    const ChangedFile& c = GetParam();
    // The backup: an earlier day's history, closed.
    earlierRun();
    const std::string backup = inWork("backup.sqlite");
    fs::rename(database(), backup);
    const Rows backupChanges =
        queryFile(backup, "SELECT t, quantity, seq, value FROM changes ORDER BY quantity, t, seq");
    ASSERT_FALSE(backupChanges.empty());

    now += 86400;  // a day later
    int temperature = 70;
    linkUnit(temperature);
    start();
    std::strcpy(monitorState.setTemperature, "72");
    monitorState.temperatureMode = 1;
    monitorState.zoneEnabled[2] = 1;
    tick(3);
    ASSERT_TRUE(flush());
    struct stat oldWal {};
    ASSERT_EQ(::stat((database() + "-wal").c_str(), &oldWal), 0);

    // Changed while the ticks go on and the writer commits them.
    linkUnit(++temperature);
    tick();
    c.change(database(), backup);
    const std::string changed = fileExists(database()) ? readFile(database()) : "";
    const std::int64_t changedAt = now;
    tickWritingUntilBox(temperature);
    ASSERT_TRUE(tickUntilWritten());

    EXPECT_EQ(boxTexts(), (Strings{c.told ? c.told : movedAside("was written by a newer version of Casa Lookout")}))
        << "told once";
    if (!c.taken && !changed.empty()) {
        EXPECT_TRUE(readFile(inWork(aside("bad"))) == changed) << "moved aside untouched";
    }
    // The old file's journal is kept aside with its date, never paired with
    // the new file.
    struct stat wal {};
    ASSERT_EQ(::stat((database() + "-wal").c_str(), &wal), 0);
    EXPECT_FALSE(wal.st_ino == oldWal.st_ino && wal.st_dev == oldWal.st_dev);
    EXPECT_TRUE(fileExists(inWork(aside("old-wal"))));

    EXPECT_TRUE(intact(database()));
    if (c.taken) {
        const Rows kept = query("SELECT t, quantity, seq, value FROM changes ORDER BY quantity, t, seq");
        for (const auto& row : backupChanges)
            EXPECT_NE(std::find(kept.begin(), kept.end(), row), kept.end()) << "the backup's change at " << row[0];
    }
    // As at a start: the run, every quantity in force and the run's start record.
    EXPECT_EQ(namesFrom(changedAt - 2), wholeHouse());
    EXPECT_EQ(query("SELECT value FROM changes_named WHERE name = 'set_temperature' AND t >= " +
                    std::to_string(changedAt - 2)),
              (Rows{{"72"}}));
    const Strings events = eventTexts();
    EXPECT_NE(std::find(events.begin(), events.end(), "Casa Lookout started"), events.end());
}

INSTANTIATE_TEST_SUITE_P(Files, ChangedUnderTheSupervisor, testing::ValuesIn(CHANGED_FILES));

}  // namespace

// SPDX-License-Identifier: MIT
// The history's faults: a locked, full, unwritable, vanished or bad file, a
// disk whose sync takes as long as the test likes, a queue that fills up.
// Each is told once in a File Error box naming the file; monitoring and the
// log go on; the history goes on by itself once the cause has gone; a bad
// file is moved aside with its date in its name, never written over.
#include "tests/history/history_fixture.h"

#include "platform/interface_unit/scripted/scripted_interface_unit.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Begins with the full stop because each test puts its own cause in front of it.
const std::string PAUSED = ". The history is paused until it can be; monitoring and the log go on.";

// Humidity and the external input are the same on every call, so two calls differ in nothing but
// the temperature.
void linkTemperature(int value)
{
    InterfaceUnitReadings unit{};
    unit.value[UNIT_TEMPERATURE] = static_cast<int16_t>(value);
    unit.value[UNIT_HUMIDITY] = 40;
    unit.value[UNIT_EXTERNAL_INPUT] = 1;
    for (int r = 0; r < UNIT_READING_COUNT; ++r)
        unit.heard[r] = 1;
    scripted::linkInterfaceUnit(unit);
}

class HistoryFaults : public HistoryTest {
protected:
    // The values as text, in the order the history recorded them, so a lost, doubled or swapped
    // change shows in one comparison.
    std::vector<std::string> temperatures() const
    {
        std::vector<std::string> values;
        for (const auto& row : query("SELECT value FROM changes_named WHERE name = 'temperature' ORDER BY seq"))
            values.push_back(row[0]);
        return values;
    }
    void expectOneFileErrorBox(const std::string& text)
    {
        // Counts the boxes of the whole test so far, which is why callers tick on before they ask:
        // a repeated message would make it two. It also guards the index below, since a failed
        // ASSERT leaves this helper, though not the test that called it.
        ASSERT_EQ(scripted::messageBoxes().size(), 1u) << "told once";
        EXPECT_EQ(scripted::messageBoxes()[0].text, text);
        EXPECT_EQ(scripted::messageBoxes()[0].caption, "File Error");
        EXPECT_EQ(scripted::messageBoxes()[0].style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        expectInTheHelp(text);
    }
    // The operator's help lists the box among its messages as it is shown,
    // with <date>T<time> for the moved file's date and time.
    static void expectInTheHelp(const std::string& text)
    {
        std::string help = readFile(LOOKOUT_SOURCE_DIR "/tools/help/CLOOKOUT.HLP");
        // Only the text from the Messages heading on counts. Without that heading find gives npos
        // and substr throws std::out_of_range.
        help = help.substr(help.find("=== Messages"));
        // Both texts go through the same two steps. Runs of white space become one blank, so line
        // breaks in the help do not matter, and a stamp such as 2000-01-02T030405, with or without
        // a number like -2 behind it, becomes <date>T<time>.
        auto words = [](std::string t) {
            t = std::regex_replace(t, std::regex(R"(\s+)"), " ");
            return std::regex_replace(t, std::regex(R"(\d{4}-\d\d-\d\dT\d{6}(-\d+)?)"), "<date>T<time>");
        };
        EXPECT_NE(words(help).find(words(text)), std::string::npos) << "the help's Messages lack: " << text;
    }
};

TEST_F(HistoryFaults, ALockedFileIsToldOnceAndTheHistoryGoesOnWhenItIsFree)
{
    linkTemperature(70);
    start();
    tick();
    // 70 has to be in the file before the lock is taken, so that only the later values have to
    // wait.
    ASSERT_TRUE(flush());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(database().c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes SQLite's write lock at once, without a write. The COMMIT below therefore
    // frees the file and changes nothing in it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    linkTemperature(71);
    const auto boxes = tickUntilBox();
    tick(20);
    expectOneFileErrorBox("history.sqlite cannot be written: another program holds it locked" + PAUSED);
    EXPECT_TRUE(store().status().paused);
    EXPECT_EQ(loggedEvents().back(), "Casa Lookout started   ") << "the log is not held up";

    // A second change while the file is still locked: 71 and 72 both wait, and both must arrive in
    // order.
    linkTemperature(72);
    tick();
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(tickUntilWritten());
    EXPECT_EQ(temperatures(), (Strings{"70", "71", "72"})) << "nothing that waited is lost";
    EXPECT_EQ(scripted::messageBoxes().size(), 1u);
}

TEST_F(HistoryFaults, AFullDiskIsToldOnceWhileMonitoringAndTheLogGoOn)
{
    // Chosen before start(), because SQLite binds a connection to its file layer when it opens the
    // file.
    history::setHistoryFileLayer(faultvfs::NAME);
    linkTemperature(70);
    start();
    tick();
    ASSERT_TRUE(flush());

    // Switched on only after the first flush, so the file exists and holds 70 when the writes
    // begin to fail.
    faultvfs::setFull(true);
    linkTemperature(71);
    monitorState.humidityMode = 1;  // the humidifier starts: a record for the log
    tickUntilBox();
    tick(20);
    expectOneFileErrorBox("history.sqlite cannot be written: the disk is full" + PAUSED);
    EXPECT_EQ(loggedEvents().back(), "Humidifier on          ") << "the log goes on";

    faultvfs::setFull(false);
    ASSERT_TRUE(tickUntilWritten());
    EXPECT_EQ(temperatures(), (Strings{"70", "71"}));
    // The humidifier's record was made while the disk was full, so it must have waited along with
    // 71. The history's texts come without the padding of the log's records.
    EXPECT_EQ(eventTexts(), (Strings{"Casa Lookout started", "Humidifier on"}));
    EXPECT_EQ(scripted::messageBoxes().size(), 1u);
}

TEST_F(HistoryFaults, AFolderThatCannotBeWrittenIsToldOnceAndTheHistoryBeginsWhenItCan)
{
    history::setHistoryFileLayer(faultvfs::NAME);
    // Set before start(), so there is no history yet and even the first open fails.
    faultvfs::setUnopenable(true);
    linkTemperature(70);
    start();
    tickUntilBox();
    tick(20);
    expectOneFileErrorBox("history.sqlite cannot be written: it or its folder is read-only or cannot be opened" +
                          PAUSED);
    faultvfs::setUnopenable(false);
    ASSERT_TRUE(tickUntilWritten());
    // The temperature stays at 70 throughout, so exactly one row is due, however many ticks passed
    // before the file could be opened.
    EXPECT_EQ(temperatures(), (Strings{"70"})) << "the first tick's house waited for the file";
    EXPECT_EQ(eventTexts(), (Strings{"Casa Lookout started"}));
}

TEST_F(HistoryFaults, AFileThatVanishesIsBegunAgain)
{
    linkTemperature(70);
    start();
    tick();
    ASSERT_TRUE(flush());
    // The write-ahead log and its index go too; a -wal left behind would belong to a database that
    // no longer exists.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(database() + suffix);
    linkTemperature(71);
    tickUntilBox();
    expectOneFileErrorBox("history.sqlite has gone. A new history is begun.");
    ASSERT_TRUE(tickUntilWritten());
    // 70 went with the old file, and the new one begins with the house as it is now.
    EXPECT_EQ(temperatures(), (Strings{"71"}));
}

// A disk whose sync does not come back: the ticks go on, counted, while the
// writer waits in it; what they saw is committed once the sync is let go.
TEST_F(HistoryFaults, ASyncThatTakesAsLongAsItLikesDelaysNoTick)
{
    history::setHistoryFileLayer(faultvfs::NAME);
    // A checkpoint (which syncs) after every commit.
    history::setHistoryTuning([](history::StoreOptions& o) { o.checkpointIntervalMs = 0; });
    linkTemperature(50);
    start();
    tick();
    ASSERT_TRUE(flush());

    faultvfs::holdSyncs(true);
    linkTemperature(51);
    tick();
    // Up to 2000 waits of 10 ms, about 20 seconds, for the writer to reach the held sync. The
    // checks below mean something only once it is stuck there.
    for (int i = 0; i < 2000 && faultvfs::syncsWaiting() == 0; ++i)
        usleep(10000);
    ASSERT_EQ(faultvfs::syncsWaiting(), 1) << "the writer is held in a sync";
    // Read after the writer is stuck, so the count has to stand still until the sync is let go.
    const auto committed = store().status().committedItems;

    int ticks = 0;
    // 52 to 91 makes 40 ticks, each with a new temperature, so each leaves one more value to be
    // written.
    for (int t = 52; t < 92; ++t) {
        linkTemperature(t);
        tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 40);
    EXPECT_EQ(faultvfs::syncsWaiting(), 1) << "still held: the ticks went on without it";
    EXPECT_EQ(store().status().committedItems, committed);

    // Let go before the flush, which needs the writer to move again.
    faultvfs::holdSyncs(false);
    ASSERT_TRUE(flush());
    const auto values = temperatures();
    // 50, 51 and the 40 values from 52 to 91.
    ASSERT_EQ(values.size(), 42u);
    EXPECT_EQ(values.front(), "50");
    EXPECT_EQ(values.back(), "91");
    EXPECT_TRUE(scripted::messageBoxes().empty());
}

// A queue that fills while the disk does not answer keeps what it can and
// shows the rest as a gap, then the whole house again.
TEST_F(HistoryFaults, AFullQueueShowsAGapNotAWrongLine)
{
    history::setHistoryFileLayer(faultvfs::NAME);
    history::setHistoryTuning([](history::StoreOptions& o) {
        o.checkpointIntervalMs = 0;
        // Below the 40 changes sent while the writer is held, so the queue must overflow.
        o.queueLimit = 30;
    });
    linkTemperature(50);
    start();
    tick();
    ASSERT_TRUE(flush());
    faultvfs::holdSyncs(true);
    linkTemperature(51);
    tick();
    for (int i = 0; i < 2000 && faultvfs::syncsWaiting() == 0; ++i)
        usleep(10000);
    ASSERT_EQ(faultvfs::syncsWaiting(), 1);
    // The gap may not begin before this: up to here the queue had room, and only the ticks that
    // follow can fill it.
    const std::int64_t fullFrom = now + 1;
    for (int t = 52; t < 92; ++t) {
        linkTemperature(t);
        tick();
    }
    EXPECT_GT(store().status().droppedItems, 0u);
    faultvfs::holdSyncs(false);
    ASSERT_TRUE(flush());
    tick();  // room again
    ASSERT_TRUE(flush());
    // The gap is told by the running quantity: a row when the run begins, a 0 where items were
    // dropped, and a 1 when recording goes on.
    const Rows running = query("SELECT t, value FROM changes_named WHERE name = 'running' ORDER BY seq");
    ASSERT_EQ(running.size(), 3u);
    EXPECT_EQ(running[1][1], "0");
    EXPECT_GE(std::stoll(running[1][0]), fullFrom);
    // The tick made after the flush is the latest one, so its time is now, and the run must be
    // resumed at exactly that time.
    EXPECT_EQ(running[2], (std::vector<std::string>{std::to_string(now), "1"}));
    // 91 was linked last, when the queue was already full. It is here because the resumed run
    // records the present values again, not only changes.
    EXPECT_EQ(temperatures().back(), "91") << "the whole house again after the gap";
    // Every quantity a tick looks at, and the run begun again.
    EXPECT_EQ(query("SELECT count(*) FROM changes WHERE t = " + std::to_string(now)),
              (Rows{{std::to_string(history::countWhere(history::observed) + 1)}}));
}

// ---------------------------------------------------------------------------
// Files that are not a history this version may write.

struct BadFile {
    const char* what;
    std::function<void(const std::string& path)> make;
    const char* told;
};

// GoogleTest prints a parameter through this, so a failure names the case.
std::ostream& operator<<(std::ostream& out, const BadFile& c)
{
    return out << c.what;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A file that cannot be opened reads as empty.
std::string readBytes(const std::string& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

// sqlite3_open creates a missing file, so the SQL can build a database from nothing. It uses
// SQLite's default layer, not the one with faults.
void execOn(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

const BadFile BAD_FILES[] = {
    {"text", [](const std::string& p) { writeBytes(p, "these are my notes, not a database\n"); }, "is not a database"},
    {"another program's database",
     [](const std::string& p) { execOn(p, "CREATE TABLE recipes(name TEXT); INSERT INTO recipes VALUES ('soup');"); },
     "is another program's database"},
    {"a newer version's history",
     [](const std::string& p) {
         // The application id is the history's own, so the version number alone makes this file
         // one to be left unwritten.
         execOn(p, ("PRAGMA application_id = " + std::to_string(history::APPLICATION_ID) +
                    "; PRAGMA user_version = 99; CREATE TABLE changes(x);")
                       .c_str());
     },
     "was written by a newer version of Casa Lookout"},
    {"a damaged history",
     [](const std::string& p) {
         // Id and version are both acceptable here, so the damage is the only thing left to find.
         std::string sql = "PRAGMA application_id = " + std::to_string(history::APPLICATION_ID) +
                           "; PRAGMA user_version = 1; CREATE TABLE filler(x); ";
         // 200 rows of 300 random bytes are some 60,000 bytes, enough to fill many pages of 4096
         // bytes.
         for (int i = 0; i < 200; ++i)
             sql += "INSERT INTO filler VALUES (randomblob(300));";
         execOn(p, sql.c_str());
         std::string bytes = readBytes(p);
         // Starts at 4196, beyond the first page at SQLite's usual page size, so the header with
         // the id and the version stays readable. From there every seventh byte is replaced; the
         // first gets 4196 * 31 = 130076, which cut to one byte is 28.
         for (std::size_t at = 4096 + 100; at < bytes.size(); at += 7)
             bytes[at] = static_cast<char>(at * 31);
         writeBytes(p, bytes);
     },
     "is damaged"},
};

class BadHistoryFile : public HistoryFaults, public testing::WithParamInterface<BadFile> {};

TEST_P(BadHistoryFile, IsMovedAsideWithItsDateToldOnceAndANewHistoryBegun)
{
    GetParam().make(database());
    // Side files left from making the bad one are removed, so the main file alone is what the
    // program meets and what is compared later.
    for (const char* suffix : {"-wal", "-shm"})
        fs::remove(database() + suffix);
    const std::string before = readFile(database());
    // The file's date is the clock's when the writer finds it: held still.
    history::setHistoryClock([] { return std::int64_t{1700000000}; });

    linkTemperature(70);
    start();
    tickUntilBox();
    tick(5);
    // The same second as the held clock, turned into local time as the expected name needs it, so
    // the test passes in any time zone.
    const std::time_t t = static_cast<std::time_t>(1700000000);
    std::tm local{};
    localtime_r(&t, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H%M%S", &local);
    const std::string aside = std::string("history.sqlite.") + date + ".bad";
    expectOneFileErrorBox(std::string("history.sqlite ") + GetParam().told + ". It was moved to " + aside +
                          " and a new history is begun.");
    // Compared with == inside EXPECT_TRUE, so a failure does not print the files' raw bytes.
    EXPECT_TRUE(readFile(inWork(aside)) == before) << "kept as it was";
    ASSERT_TRUE(flush());
    // The bad file's own version, 99 in one case, must not live on in the new history.
    EXPECT_EQ(query("PRAGMA user_version"), (Rows{{std::to_string(history::SCHEMA_VERSION)}}));
    EXPECT_EQ(temperatures(), (Strings{"70"}));
}

TEST_F(HistoryFaults, ASecondBadFileOnTheSameDayGetsANameOfItsOwn)
{
    writeFile(inWork("history.sqlite.x"), "");
    // The second round puts a bad file where the first round's new history was. Removing and
    // installing the history makes start() meet the file afresh.
    for (int round = 0; round < 2; ++round) {
        writeFile(database(), "not a database " + std::to_string(round));
        history::removeHistory();
        history::installHistory();
        start();
        ASSERT_TRUE(flush());
    }
    // The clock is not held in this test, so the names are counted, not compared. Only the last
    // extension matters: history.sqlite.x is passed over, and a name ending in .bad counts.
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(workDir()))
        if (entry.path().extension() == ".bad")
            ++aside;
    EXPECT_EQ(aside, 2) << "neither overwrote the other";
}

INSTANTIATE_TEST_SUITE_P(Files, BadHistoryFile, testing::ValuesIn(BAD_FILES));

}  // namespace

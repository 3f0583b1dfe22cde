// SPDX-License-Identifier: MIT
// The real program killed at random moments: while it starts, while its log
// is rotated (the log is filled to just below or above its limit, so that
// the start, the first tick's or the stop's record rotates it), and while it
// stops; by SIGKILL, by SIGTERM, and by SIGKILL a few milliseconds into the
// stop that SIGTERM began.  After each kill: the log is its header and whole
// records (or empty, or gone between its rotation's steps), no generation is
// lost, LOGFILE.BAK is whole, clookout.ini is the old file or the new one
// with all 13 keys, history.sqlite passes SQLite's integrity check, and the
// next start finds the lock free and runs.
//
// Each case draws its moments from its own seed, new for every run; a
// failure names the seed, and LOOKOUT_KILL_SEED replays it.  `make soak`
// repeats the cases many times.
#include "tests/e2e/e2e_fixture.h"

#include "platform/instance_lock.h"

#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr int CASES = 32;
constexpr std::size_t HEADER_SIZE = 71;
constexpr std::size_t RECORD_SIZE = 46;
constexpr std::size_t LOG_LIMIT = 46080;

// "; kept" and the one key the run needs (zone 2, whose alarm the first tick
// logs); the stop adds the other twelve.
const std::string OLD_SETTINGS = "; the operator's own line, kept\r\n[ Configuration]\r\nalarm2Set=1\r\n";
const std::pair<const char*, const char*> NEW_KEYS[] = {
    {"sTemper", "68"},    {"sHumidity", "50"},  {"cTemper", "0"},   {"cHumidity", "0"},   {"alarm1Set", "0"},
    {"alarm2Set", "1"},   {"alarm3Set", "0"},   {"alarm4Set", "0"}, {"alarm1Delay", "0"}, {"alarm2Delay", "0"},
    {"alarm3Delay", "0"}, {"alarm4Delay", "0"}, {"audibleon", "0"},
};

std::string record(int n, const char* event)
{
    char line[64];
    std::snprintf(line, sizeof line, " 03/%02d/93  21:%02d:%02d \t%-23.23s\r\n", 1 + n % 28, n / 60 % 60, n % 60,
                  event);
    return line;
}

// The header and `count` whole records.
std::string wholeLog(int count, const char* event)
{
    std::string log = "        Casa Lookout Log File  \r\n\r\n   Date      Time          Event\r\n\r\n";
    for (int n = 0; n < count; ++n)
        log += record(n, event);
    return log;
}

// Empty, or the header followed by whole records.
std::string wholenessOf(const std::string& log)
{
    if (log.empty())
        return "";
    static const std::regex stamp(R"( \d\d/\d\d/\d\d  \d\d:\d\d:\d\d \t)");
    if (log.size() < HEADER_SIZE || log.substr(0, HEADER_SIZE) != wholeLog(0, ""))
        return "no header";
    if ((log.size() - HEADER_SIZE) % RECORD_SIZE != 0)
        return "a part of a record at its end (" + std::to_string(log.size()) + " bytes)";
    for (std::size_t at = HEADER_SIZE; at < log.size(); at += RECORD_SIZE) {
        const std::string r = log.substr(at, RECORD_SIZE);
        if (!std::regex_match(r.substr(0, 21), stamp) || r.substr(44) != "\r\n")
            return "a torn record at byte " + std::to_string(at);
    }
    return "";
}

// The old settings, or all 13 keys with the run's values after the kept line.
std::string settingsProblem(const std::string& settings)
{
    if (settings == OLD_SETTINGS)
        return "";
    std::istringstream lines(settings);
    std::string line;
    std::getline(lines, line);
    if (line != "; the operator's own line, kept\r")
        return "the operator's line is lost";
    std::getline(lines, line);
    if (line != "[ Configuration]\r")
        return "no section";
    std::map<std::string, std::string> keys;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos || line.back() != '\r')
            return "a line that is no key: " + line;
        if (!keys.emplace(line.substr(0, equals), line.substr(equals + 1, line.size() - equals - 2)).second)
            return "a key twice: " + line;
    }
    if (keys.size() != 13)
        return std::to_string(keys.size()) + " of its 13 keys";
    for (const auto& [key, value] : NEW_KEYS)
        if (keys[key] != value)
            return std::string(key) + " is " + keys[key];
    return "";
}

// SQLite's own check of the history file, as the next start would open it.
std::string historyIntegrity(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string result = "cannot be opened";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        result = "no answer";
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        else
            result = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

enum class Kill { Now, TermThenKill, Term };

struct Moment {
    int size;     // records in the prefilled log
    bool backup;  // a LOGFILE.BAK from before
    Kill kill;
    int afterMs;     // from the start to the first signal
    int intoStopMs;  // from SIGTERM to SIGKILL
};

std::string describe(const Moment& m)
{
    const char* kills[] = {"SIGKILL", "SIGTERM then SIGKILL", "SIGTERM"};
    std::ostringstream out;
    out << m.size << " records" << (m.backup ? " and a backup" : "") << ", " << kills[static_cast<int>(m.kill)]
        << " after " << m.afterMs << " ms";
    if (m.kill == Kill::TermThenKill)
        out << " and " << m.intoStopMs << " ms";
    return out.str();
}

Moment draw(std::mt19937& random)
{
    Moment m;
    // 1001 records rotate at the start record, 1000 at the first tick's,
    // 999 at the stop's; 3 never.
    const int sizes[] = {1001, 1000, 999, 999, 3};
    m.size = sizes[random() % 5];
    m.backup = random() % 2 == 0;
    m.kill = static_cast<Kill>(random() % 3);
    // The start takes some 100 to 300 ms, the first tick comes a second later.
    m.afterMs = static_cast<int>(random() % 2600);
    m.intoStopMs = static_cast<int>(random() % 30);
    return m;
}

class KillTest : public ProgramTest, public testing::WithParamInterface<int> {};

TEST_P(KillTest, EveryFileIsWholeAndTheNextStartIsFree)
{
    unsigned seed = std::random_device{}();
    if (const char* fixed = std::getenv("LOOKOUT_KILL_SEED"))
        seed = static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
    std::mt19937 random(seed + static_cast<unsigned>(GetParam()));
    const Moment moment = draw(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + " (LOOKOUT_KILL_SEED), case " + std::to_string(GetParam()) + ": " +
                 describe(moment));

    const std::string before = wholeLog(moment.size, "filler");
    const std::string oldBackup = wholeLog(2, "the generation before");
    ASSERT_EQ(before.size() > LOG_LIMIT, moment.size >= 1001);
    writeFile(inWork("LOGFILE.DAT"), before);
    if (moment.backup)
        writeFile(inWork("LOGFILE.BAK"), oldBackup);
    writeFile(inConfig("clookout.ini"), OLD_SETTINGS);

    {
        ProgramProcess program;
        program.start(workDir());
        QThread::msleep(static_cast<unsigned long>(moment.afterMs));
        if (moment.kill == Kill::Now) {
            program.signal(SIGKILL);
        } else {
            program.signal(SIGTERM);
            if (moment.kill == Kill::TermThenKill) {
                QThread::msleep(static_cast<unsigned long>(moment.intoStopMs));
                program.signal(SIGKILL);
            }
        }
        ASSERT_TRUE(program.waitForEnd(20000)) << "it did not end";
        // A stop signal ends it with 0, or by the signal itself when it
        // came before the program could take it (nothing is kept then).
        if (moment.kill == Kill::Term) {
            EXPECT_EQ(program.exitCode(), program.crashed() ? SIGTERM : 0);
        }
    }

    // The log, and no generation lost.
    const bool hasLog = fileExists(inWork("LOGFILE.DAT"));
    const bool hasBackup = fileExists(inWork("LOGFILE.BAK"));
    const std::string log = readFile(inWork("LOGFILE.DAT"));
    const std::string backup = readFile(inWork("LOGFILE.BAK"));
    EXPECT_EQ(wholenessOf(log), "") << "LOGFILE.DAT";
    EXPECT_EQ(wholenessOf(backup), "") << "LOGFILE.BAK";
    const bool logKept = hasLog && log.compare(0, before.size(), before) == 0;
    const bool logRotated = hasBackup && backup.compare(0, before.size(), before) == 0;
    EXPECT_TRUE(logKept || logRotated) << "the log that was there is lost";
    if (hasBackup && !logRotated) {
        EXPECT_EQ(backup, oldBackup) << "LOGFILE.BAK is neither the old backup nor the log";
    }
    if (logRotated) {
        EXPECT_GT(backup.size(), LOG_LIMIT) << "only a log past its limit is rotated";
    }
    if (!hasLog) {
        EXPECT_TRUE(logRotated) << "the log went without becoming the backup";
    }
    for (const auto& entry : fs::directory_iterator(workDir())) {
        const std::string name = entry.path().filename().string();
        // The history and SQLite's own files beside it (a journal while
        // the new file's first page is written).
        EXPECT_TRUE(name == "LOGFILE.DAT" || name == "LOGFILE.BAK" || name == "history.sqlite" ||
                    name == "history.sqlite-wal" || name == "history.sqlite-shm" || name == "history.sqlite-journal")
            << "a stray file: " << entry.path();
    }

    // The history: whole, whatever the moment of the kill.
    if (fileExists(inWork("history.sqlite"))) {
        EXPECT_EQ(historyIntegrity(inWork("history.sqlite")), "ok");
    }

    // The settings: the old file or the new one, never a mix.
    EXPECT_EQ(settingsProblem(readFile(inConfig("clookout.ini"))), "") << readFile(inConfig("clookout.ini"));

    // The next start is not kept out by what the killed copy left: the lock
    // is free, and a log that needs no message (there, not past its limit)
    // gets the next start's record.
    EXPECT_EQ(takeInstanceLock(), InstanceLock::Taken);
    releaseInstanceLock();
    if (hasLog && log.size() <= LOG_LIMIT) {
        const auto records = loggedEvents().size();
        ProgramProcess next;
        next.start(workDir());
        EXPECT_TRUE(waitFor([&] { return loggedEvents().size() > records; })) << "the next start did not run";
        next.signal(SIGTERM);
        EXPECT_TRUE(next.waitForEnd());
        EXPECT_EQ(wholenessOf(readFile(inWork("LOGFILE.DAT"))), "") << "LOGFILE.DAT after the next run";
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, KillTest, testing::Range(0, CASES));

}  // namespace

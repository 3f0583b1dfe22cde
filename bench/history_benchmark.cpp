// SPDX-License-Identifier: MIT
// The history's figures against their goals: the bytes a house keeps in a
// year and in ten, for a synthetic house (temperature and humidity changing
// every minute, 10,000 events a year) and a realistic one (the temperature
// changing every 30 seconds, the humidity every minute, the heating cycling
// three times an hour with its records, three zone alarms a week); how often
// an idle writer wakes; and a quiet tick's instructions with the history
// against without (counted by valgrind, when it is installed).
//
//   history_benchmark                          every figure
//   history_benchmark size YEARS [HOUSE]       the size of YEARS of the house
//                                              (synthetic or realistic)
//   history_benchmark idle                     an idle writer's wake-ups
//   history_benchmark tick                     a quiet tick's cost
//   history_benchmark ticks N on|off  N quiet ticks (run under valgrind)
#include "bench/bench_houses.h"
#include "bench/workplace.h"
#include "core/monitoring_cycle.h"
#include "history/store.h"
#include "history/supervisor.h"
#include "platform/scripted_host.h"
#include "storage/event_texts.h"
#include "ui/panel/date_time_line.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using bench_houses::DAY;
using bench_houses::House;
using bench_houses::RealisticHouse;
using bench_houses::START;
using bench_houses::SyntheticHouse;
constexpr double MB = 1024.0 * 1024.0;  // one MiB

std::int64_t intPragma(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    std::int64_t value = -1;
    if (sqlite3_open_v2(("file:" + path + "?mode=ro").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// Writes `years` of a house through the store, folding as the days go by as
// the supervisor does, and prints the file's size beside its goal.
void size(House& house, int years, double goalMb)
{
    Workplace workplace;
    const std::string path = fs::current_path().string() + "/history.sqlite";
    const auto began = std::chrono::steady_clock::now();
    bench_houses::writeHouse(house, path, years);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::error_code ignored;
    const auto file = static_cast<double>(fs::file_size(path));
    const auto wal = fs::exists(path + "-wal") ? static_cast<double>(fs::file_size(path + "-wal", ignored)) : 0.0;
    const std::int64_t free = intPragma(path, "PRAGMA freelist_count") * intPragma(path, "PRAGMA page_size");
    const double total = (file + wal) / MB;
    // The goal is in decimal megabytes; the sizes are told in MiB as well.
    std::printf("history size, %s house, %2d year%s: %6.2f MiB, %.0f bytes (file %.2f MiB, of it free %.2f MiB; WAL "
                "%.2f MiB)  goal <= %.0f MB (%.0f bytes)  %s   [%lld raw changes, %lld hourly rows, %lld events; "
                "written in %.1f s]\n",
                house.name(), years, years == 1 ? " " : "s", total, file + wal, file / MB,
                static_cast<double>(free) / MB, wal / MB, goalMb, goalMb * 1e6,
                file + wal <= goalMb * 1e6 ? "met" : "MISSED",
                static_cast<long long>(intPragma(path, "SELECT count(*) FROM changes")),
                static_cast<long long>(intPragma(path, "SELECT count(*) FROM hourly")),
                static_cast<long long>(intPragma(path, "SELECT count(*) FROM events")), seconds);
    // Where the bytes are: each table's pages and the bytes a row takes in
    // them (SQLite's page statistics, where the library has them).
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(("file:" + path + "?mode=ro").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT name, sum(pgsize), sum(unused), sum(CASE WHEN pagetype = 'leaf' THEN ncell END) "
                               "FROM dbstat GROUP BY name HAVING sum(pgsize) > 65536 ORDER BY 2 DESC",
                               -1, &statement, nullptr) == SQLITE_OK) {
            std::printf("   ");
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const double bytes = static_cast<double>(sqlite3_column_int64(statement, 1));
                const double rows = static_cast<double>(sqlite3_column_int64(statement, 3));
                std::printf(" %s %.2f MiB (%.0f%% unused, %.1f B a row);",
                            reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), bytes / MB,
                            100.0 * static_cast<double>(sqlite3_column_int64(statement, 2)) / bytes,
                            rows > 0 ? bytes / rows : 0.0);
            }
            std::printf("\n");
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    std::fflush(stdout);
}

void size(const std::string& which, int years, double goalMb)
{
    SyntheticHouse synthetic;
    RealisticHouse realistic;
    size(which == "synthetic" ? static_cast<House&>(synthetic) : static_cast<House&>(realistic), years, goalMb);
}

// N quiet ticks on the scripted host, the history on or off.
void ticks(long count, bool withHistory)
{
    Workplace workplace;
    if (withHistory)
        history::installHistory();
    readIntlSettings();
    startMonitoring(scripted::MAIN_WINDOW);
    // The first tick is kept out of the loop, and the flush after it waits for what it queued, so
    // start-up work falls in the part that is equal for both run lengths.
    monitorTick(scripted::MAIN_WINDOW);
    if (withHistory)
        history::supervisorStore()->flush(60000);
    for (long i = 0; i < count; ++i)
        monitorTick(scripted::MAIN_WINDOW);
    if (withHistory)
        history::removeHistory();
}

// The writer's wake-ups over three idle seconds, once what was handed over
// is committed and checkpointed.
void idleWakeUps()
{
    Workplace workplace;
    history::StoreOptions options;
    options.path = fs::current_path().string() + "/history.sqlite";
    options.checkpointIntervalMs = 0;
    options.clock = [] { return START; };  // nothing old enough to fold
    history::Store store(options);
    store.start(START);
    history::HouseState house;
    store.observe(START, house);
    store.flush(60000);
    store.flush(60000);  // the checkpoint after the commit
    const auto before = store.status().passes;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto woken = store.status().passes - before;
    std::printf("idle history writer: %llu wake-ups in 3 s  goal 0  %s  [%s]\n", static_cast<unsigned long long>(woken),
                woken == 0 ? "met" : "MISSED", store.status().lastError.c_str());
    std::fflush(stdout);
}

// The instructions valgrind counts for the whole run of `ticks N on|off`.
double instructions(const char* self, long count, bool withHistory)
{
    // The process id keeps two benchmark runs from writing to the same file. Valgrind's summary
    // goes to stderr, which is what is redirected here; the profile itself is thrown away.
    const std::string out = "/tmp/lookout-history-cachegrind-" + std::to_string(getpid());
    const std::string command = "valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null " +
                                std::string(self) + " ticks " + std::to_string(count) + (withHistory ? " on" : " off") +
                                " 2>" + out;
    if (std::system(command.c_str()) != 0)
        return -1;
    // Stays -1 when the output cannot be opened or holds no matching line; tickCost takes a
    // negative count as a failed run.
    double refs = -1;
    if (std::FILE* file = std::fopen(out.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, file))
            if (const char* at = std::strstr(line, "I   refs:")) {
                std::string digits;
                // The label is 9 characters long, and the commas valgrind puts between thousands
                // are dropped: "1,234,567" becomes 1234567.
                for (const char* c = at + 9; *c; ++c)
                    if (*c >= '0' && *c <= '9')
                        digits += *c;
                refs = std::stod(digits);
            }
        std::fclose(file);
    }
    std::remove(out.c_str());
    return refs;
}

void tickCost(const char* self)
{
    if (std::system("command -v valgrind >/dev/null 2>&1") != 0) {
        std::printf("tick with the history: valgrind is not installed (scripts/install-deps bench)\n");
        return;
    }
    // Two run lengths: the difference is the ticks' own, without the start.
    constexpr long SHORT = 2000, LONG = 6000;
    const double offShort = instructions(self, SHORT, false), offLong = instructions(self, LONG, false);
    const double onShort = instructions(self, SHORT, true), onLong = instructions(self, LONG, true);
    if (offShort < 0 || offLong < 0 || onShort < 0 || onLong < 0) {
        std::printf("tick with the history: valgrind did not run\n");
        return;
    }
    // Start-up and shutdown appear in both runs and cancel out. With 50 million instructions for
    // 2000 ticks and 90 million for 6000, a tick costs 40 million / 4000 = 10,000.
    const double without = (offLong - offShort) / (LONG - SHORT);
    const double with = (onLong - onShort) / (LONG - SHORT);
    std::printf("quiet tick: %.0f instructions without the history, %.0f with: %.3fx  goal <= 1.05x  %s\n", without,
                with, with / without, with / without <= 1.05 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "size") == 0) {
        const int years = std::atoi(argv[2]);
        const std::string house = argc >= 4 ? argv[3] : "realistic";
        size(house, years, years <= 1 ? 4.0 : 12.0 * years / 10.0);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "tick") == 0) {
        tickCost(argv[0]);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "idle") == 0) {
        idleWakeUps();
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "ticks") == 0) {
        ticks(std::atol(argv[2]), std::strcmp(argv[3], "on") == 0);
        return 0;
    }
    for (const char* house : {"synthetic", "realistic"}) {
        size(house, 1, 4.0);
        size(house, 10, 12.0);
    }
    idleWakeUps();
    tickCost(argv[0]);
    return 0;
}

// SPDX-License-Identifier: MIT
// The history's figures against their goals: the bytes a synthetic house
// keeps in a year and in ten (temperature and humidity changing every
// minute, 10,000 events a year), and a quiet tick's instructions with the
// history against without (counted by valgrind, when it is installed).
//
//   history_benchmark                 every figure
//   history_benchmark size YEARS      the size of YEARS of the house
//   history_benchmark ticks N on|off  N quiet ticks (run under valgrind)
#include "bench/workplace.h"
#include "core/monitoring_cycle.h"
#include "history/store.h"
#include "history/supervisor.h"
#include "platform/scripted_host.h"
#include "ui/panel/date_time_line.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t START = 1704067200;  // 2024-01-01 00:00 UTC
constexpr std::int64_t MINUTE = 60;
constexpr std::int64_t DAY = 86400;
constexpr double MB = 1024.0 * 1024.0;

const char* const EVENTS[] = {"Alarm Zone 2 in alarm  ", "Zone 2 alarm cleared   ", "Heating unit started   ",
                              "Temperature normal     ", "Humidifier on          ", "Humidifier off         "};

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

// Writes `years` of the synthetic house through the store, folding as the
// days go by as the supervisor does, and prints the file's size.
void size(int years, double goalMb)
{
    Workplace workplace;
    const std::string path = fs::current_path().string() + "/history.sqlite";
    std::atomic<std::int64_t> now{START};
    history::StoreOptions options;
    options.path = path;
    options.queueLimit = 10'000'000;
    options.checkpointIntervalMs = 0;
    options.foldHoursPerPass = 0;
    options.clock = [&now] { return now.load(); };
    const auto began = std::chrono::steady_clock::now();
    {
        history::Store store(options);
        store.start(START);
        history::HouseState house;
        for (int q = history::FIRST_QUANTITY; q <= history::UNIT_LINKED; ++q)
            house.value[q] = 0;
        house.value[history::SET_TEMPERATURE] = 68;
        house.value[history::SET_HUMIDITY] = 50;
        std::mt19937 random(7);
        int temperature = 68;
        int humidity = 45;
        const std::int64_t minutes = static_cast<std::int64_t>(years) * 365 * 24 * 60;
        const std::int64_t eventEvery = 365 * 24 * 60 / 10000;  // 10,000 a year
        for (std::int64_t m = 0; m < minutes; ++m) {
            const std::int64_t t = START + m * MINUTE;
            // Every minute a new temperature and humidity, a step up or down.
            temperature += temperature <= 55 ? 1 : temperature >= 85 ? -1 : (random() % 2 ? 1 : -1);
            humidity += humidity <= 20 ? 1 : humidity >= 80 ? -1 : (random() % 2 ? 1 : -1);
            house.value[history::TEMPERATURE] = temperature;
            house.value[history::HUMIDITY] = humidity;
            store.observe(t, house);
            if (m % eventEvery == 0)
                store.logged(t, EVENTS[(m / eventEvery) % 6]);
            if (m % (24 * 60) == 0 && m > 0) {
                now = t;
                store.flush(600000);
                store.foldNow(48);
            }
        }
        now = START + minutes * MINUTE;
        store.flush(600000);
        store.foldNow(1000);
        store.close(600000);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::error_code ignored;
    const auto file = static_cast<double>(fs::file_size(path));
    const auto wal = fs::exists(path + "-wal") ? static_cast<double>(fs::file_size(path + "-wal", ignored)) : 0.0;
    const std::int64_t free = intPragma(path, "PRAGMA freelist_count") * intPragma(path, "PRAGMA page_size");
    const double total = (file + wal) / MB;
    std::printf("history size, %2d year%s: %6.2f MB (file %.2f MB, of it free %.2f MB; WAL %.2f MB)  goal <= %.0f MB  "
                "%s   [%lld raw changes, %lld hourly rows, %lld events; written in %.1f s]\n",
                years, years == 1 ? " " : "s", total, file / MB, static_cast<double>(free) / MB, wal / MB, goalMb,
                total <= goalMb ? "met" : "MISSED",
                static_cast<long long>(intPragma(path, "SELECT count(*) FROM changes")),
                static_cast<long long>(intPragma(path, "SELECT count(*) FROM hourly")),
                static_cast<long long>(intPragma(path, "SELECT count(*) FROM events")), seconds);
}

// N quiet ticks on the scripted host, the history on or off.
void ticks(long count, bool withHistory)
{
    Workplace workplace;
    if (withHistory)
        history::installHistory();
    readIntlSettings();
    startMonitoring(scripted::MAIN_WINDOW);
    monitorTick(scripted::MAIN_WINDOW);
    if (withHistory)
        history::supervisorStore()->flush(60000);
    for (long i = 0; i < count; ++i)
        monitorTick(scripted::MAIN_WINDOW);
    if (withHistory)
        history::removeHistory();
}

// The instructions valgrind counts for the whole run of `ticks N on|off`.
double instructions(const char* self, long count, bool withHistory)
{
    const std::string out = "/tmp/lookout-history-cachegrind-" + std::to_string(getpid());
    const std::string command = "valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null " +
                                std::string(self) + " ticks " + std::to_string(count) + (withHistory ? " on" : " off") +
                                " 2>" + out;
    if (std::system(command.c_str()) != 0)
        return -1;
    double refs = -1;
    if (std::FILE* file = std::fopen(out.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, file))
            if (const char* at = std::strstr(line, "I   refs:")) {
                std::string digits;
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
    const double without = (offLong - offShort) / (LONG - SHORT);
    const double with = (onLong - onShort) / (LONG - SHORT);
    std::printf("quiet tick: %.0f instructions without the history, %.0f with: %.3fx  goal <= 1.05x  %s\n", without,
                with, with / without, with / without <= 1.05 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "size") == 0) {
        const int years = std::atoi(argv[2]);
        size(years, years <= 1 ? 4.0 : 12.0 * years / 10.0);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "ticks") == 0) {
        ticks(std::atol(argv[2]), std::strcmp(argv[3], "on") == 0);
        return 0;
    }
    size(1, 4.0);
    size(10, 12.0);
    tickCost(argv[0]);
    return 0;
}

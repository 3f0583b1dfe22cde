// SPDX-License-Identifier: MIT
// The profile files at start and at stop, on large hand-grown files: the reads
// of the start (the date and time conventions from win.ini, the 13 settings
// from clookout.ini) and the 13 writes of the stop.  Besides the time, each
// case reports the most memory the program held at once during one iteration,
// as a multiple of the file's size (peak_x_file).
#include "bench/workplace.h"
#include "core/monitor_state.h"
#include "platform/scripted_host.h"
#include "storage/event_log.h"
#include "storage/settings_file.h"
#include "ui/panel/date_time_line.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Every allocation of the program counted, so that a case can tell the most
// memory held at once.
namespace {
std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* counted(void* block)
{
    if (!block)
        throw std::bad_alloc();
    const std::size_t now = heldBytes += malloc_usable_size(block);
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block;
}
void uncounted(void* block)
{
    if (block) {
        heldBytes -= malloc_usable_size(block);
        std::free(block);
    }
}
}  // namespace

void* operator new(std::size_t size)
{
    return counted(std::malloc(size ? size : 1));
}
void* operator new[](std::size_t size)
{
    return counted(std::malloc(size ? size : 1));
}
void operator delete(void* block) noexcept
{
    uncounted(block);
}
void operator delete[](void* block) noexcept
{
    uncounted(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    uncounted(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    uncounted(block);
}

namespace {

constexpr HWND window = scripted::MAIN_WINDOW;

// A profile file of about `size` bytes: a long section of hand-kept notes
// first, the section the program reads last, so every look-up has the whole
// file before it.
void writeLargeProfile(const std::string& path, std::size_t size, const std::string& tail)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "; kept by hand\r\n[Notes]\r\n";
    std::size_t written = 24;
    char line[64];
    for (long i = 0; written < size; ++i) {
        const int length = std::snprintf(line, sizeof line, "note%08ld=a line the operator keeps here\r\n", i);
        out.write(line, length);
        written += static_cast<std::size_t>(length);
    }
    out << "\r\n" << tail;
}

const char* const SETTINGS =
    "[ Configuration]\r\nsTemper=72\r\nsHumidity=45\r\ncTemper=1\r\ncHumidity=2\r\nalarm1Set=1\r\nalarm2Set=0\r\n"
    "alarm3Set=1\r\nalarm4Set=0\r\nalarm1Delay=0\r\nalarm2Delay=1\r\nalarm3Delay=0\r\nalarm4Delay=1\r\naudibleon=1\r\n";
const char* const INTL = "[intl]\r\niDate=1\r\niTime=1\r\nsDate=.\r\nsTime=:\r\ns1159=am\r\ns2359=pm\r\n";

void reportPeak(benchmark::State& state, std::size_t before, std::size_t fileSize)
{
    state.counters["peak_x_file"] =
        static_cast<double>(peakBytes.load() - before) / static_cast<double>(fileSize ? fileSize : 1);
    state.counters["file_MB"] = static_cast<double>(fileSize) / (1024.0 * 1024.0);
}

// The start's reads: win.ini's conventions, then the settings.
void BM_StartReads(benchmark::State& state)
{
    Workplace workplace;
    const auto size = static_cast<std::size_t>(state.range(0));
    writeLargeProfile(workplace.config("win.ini"), size, INTL);
    writeLargeProfile(workplace.config("clookout.ini"), size, SETTINGS);
    const std::size_t before = heldBytes.load();
    peakBytes = before;
    for (auto _ : state) {
        readIntlSettings();
        loadSettings(window);
    }
    if (std::strcmp(monitorState.setTemperature, "72") != 0 || intlSettings.dateOrder != 1)
        state.SkipWithError("the settings were not read");
    reportPeak(state, before, size);
}

// The stop's writes of all 13 keys into a large clookout.ini.
void BM_StopWrites(benchmark::State& state)
{
    Workplace workplace;
    const auto size = static_cast<std::size_t>(state.range(0));
    writeLargeProfile(workplace.config("clookout.ini"), size, SETTINGS);
    loadSettings(window);
    const std::size_t before = heldBytes.load();
    peakBytes = before;
    for (auto _ : state) {
        monitorState.zoneEnabled[1] = monitorState.zoneEnabled[1] == 1 ? 0 : 1;  // a change to write each time
        saveSettings();
    }
    reportPeak(state, before, size);
}

BENCHMARK(BM_StartReads)->Arg(64 << 10)->Arg(10 << 20)->Arg(100 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopWrites)->Arg(64 << 10)->Arg(10 << 20)->Arg(100 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

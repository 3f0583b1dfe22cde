// SPDX-License-Identifier: MIT
// How long one monitoring tick takes on the scripted host, with recording off.
#include "bench/workplace.h"
#include "core/monitor_state.h"
#include "core/monitoring_cycle.h"
#include "platform/scripted_host.h"
#include "storage/event_log.h"
#include "ui/panel/date_time_line.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr HWND window = scripted::MAIN_WINDOW;

// The tick's workplace: the date and time conventions read, the readings
// taken once, the set points as the program's defaults.
class TickWorkplace : public Workplace {
public:
    TickWorkplace()
    {
        readIntlSettings();
        pollInterfaceUnit();
        std::strcpy(monitorState.setTemperature, "68");
        std::strcpy(monitorState.setHumidity, "50");
    }
};

void writeLog(std::size_t size)
{
    std::ofstream out("LOGFILE.DAT", std::ios::binary | std::ios::trunc);
    out << std::string(size, 'x');
}

// Nothing changes: the date line is drawn, the readings taken and evaluated.
void BM_QuietTick(benchmark::State& state)
{
    TickWorkplace workplace;
    for (auto _ : state)
        monitorTick(window);
}
BENCHMARK(BM_QuietTick);

// Zone 2 goes into alarm and out again on alternate ticks: one record per tick.
void BM_TickThatLogsOneEvent(benchmark::State& state)
{
    TickWorkplace workplace;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        monitorState.zoneEnabled[1] = monitorState.zoneEnabled[1] == 1 ? 0 : 1;
        monitorTick(window);
        if (++ticks % 900 == 0) {  // keep the log below the rotation size
            state.PauseTiming();
            writeLog(71);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_TickThatLogsOneEvent);

// A log over the limit: the "File Size" box (answered at once), the backup
// replaced, a new header and the record.
void BM_LogEventThatRotates(benchmark::State& state)
{
    TickWorkplace workplace;
    setEventText("Alarm Zone 2 in alarm    ");
    for (auto _ : state) {
        state.PauseTiming();
        writeLog(LOG_SIZE_LIMIT + 1);
        state.ResumeTiming();
        logEvent(window);
    }
}
BENCHMARK(BM_LogEventThatRotates);

}  // namespace

BENCHMARK_MAIN();

// SPDX-License-Identifier: MIT
// How long one monitoring tick takes on the scripted host, with recording off.
#include "core/monitor_state.h"
#include "core/monitoring_cycle.h"
#include "platform/scripted_host.h"
#include "storage/event_log.h"
#include "ui/date_time_line.h"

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

// A fresh working and config folder for one benchmark, removed afterwards.
class Workplace {
public:
    Workplace()
    {
        std::string pattern = (fs::temp_directory_path() / "lookout-bench-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directories(root_ + "/work");
        fs::create_directories(root_ + "/config/casa-lookout");
        previous_ = fs::current_path().string();
        fs::current_path(root_ + "/work");
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        monitorState = MonitorState{};
        scripted::reset();
        scripted::setRecording(false);
        readIntlSettings();
        createLogFile();
        pollInterfaceUnit();
        std::strcpy(monitorState.setTemperature, "68");
        std::strcpy(monitorState.setHumidity, "50");
    }
    ~Workplace()
    {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        scripted::reset();
    }

private:
    std::string root_;
    std::string previous_;
};

void writeLog(std::size_t size)
{
    std::ofstream out("LOGFILE.DAT", std::ios::binary | std::ios::trunc);
    out << std::string(size, 'x');
}

// Nothing changes: the date line is drawn, the readings taken and evaluated.
void BM_QuietTick(benchmark::State& state)
{
    Workplace workplace;
    for (auto _ : state)
        monitorTick(window);
}
BENCHMARK(BM_QuietTick);

// Zone 2 goes into alarm and out again on alternate ticks: one record per tick.
void BM_TickThatLogsOneEvent(benchmark::State& state)
{
    Workplace workplace;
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
    Workplace workplace;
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

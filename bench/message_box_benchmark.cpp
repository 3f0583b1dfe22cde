// SPDX-License-Identifier: MIT
// How long a message box takes from the call to its answer, on the offscreen
// platform: built, shown, answered at once by a click on its button, closed.
#include "platform/qt_host.h"
#include "platform/resources.h"
#include "platform/winapi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A box is answered by a click as soon as its loop runs.
int answeredBox(HWND owner, UINT style, int answer)
{
    QTimer::singleShot(0, [answer] { pressMessageBoxButton(answer); });
    return MessageBox(owner, "Clookout.ini cannot be written. The settings of this run are not saved.", "File Error",
                      style);
}

void BM_MessageBoxWithIcon(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(answeredBox(0, MB_OK | MB_ICONEXCLAMATION, IDOK));
}
BENCHMARK(BM_MessageBoxWithIcon)->Unit(benchmark::kMillisecond);

void BM_MessageBoxYesNoQuestion(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(answeredBox(0, MB_YESNO | MB_ICONHAND, IDNO));
}
BENCHMARK(BM_MessageBoxYesNoQuestion)->Unit(benchmark::kMillisecond);

void BM_MessageBoxPlain(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(answeredBox(0, MB_OK, IDOK));
}
BENCHMARK(BM_MessageBoxPlain)->Unit(benchmark::kMillisecond);

}  // namespace

// A box needs no resources, and the benchmark is its own entry point.
const AppResources& applicationResources()
{
    static const AppResources none{};
    return none;
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // --first: the first box of a process alone, in microseconds (what the
    // operator waits for; later boxes find Qt's caches warm).
    if (argc > 1 && std::strcmp(argv[1], "--first") == 0) {
        const int count = argc > 2 ? std::atoi(argv[2]) : 1;
        for (int i = 0; i < count; ++i) {
            QElapsedTimer clock;
            clock.start();
            answeredBox(0, MB_OK | MB_ICONEXCLAMATION, IDOK);
            std::printf("%s%lld", i ? " " : "", static_cast<long long>(clock.nsecsElapsed() / 1000));
        }
        std::printf("\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

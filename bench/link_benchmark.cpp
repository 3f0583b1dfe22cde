// SPDX-License-Identifier: MIT
// The interface unit's share of a quiet tick: the fixed poll, and the poll
// and report with a link connected to a private broker; and the cost of
// reading a payload as it arrives.  Run by hand (make bench), not by CTest.
#include "core/monitor_state.h"
#include "core/monitoring_cycle.h"
#include "platform/interface_unit/interface_unit.h"
#include "platform/interface_unit/link/interface_unit_link.h"
#include "platform/interface_unit/link/unit_payload.h"
#include "platform/qt_host.h"
#include "tests/support/mqtt_broker.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The baseline for BM_LinkedQuietPoll: the same poll and report in the loop, but with the settings
// left at their defaults. Opening happens before the loop, so it is not timed.
void BM_FixedPoll(benchmark::State& state)
{
    openInterfaceUnit(0, InterfaceUnitSettings{});
    for (auto _ : state) {
        pollInterfaceUnit();
        reportToInterfaceUnit();
        benchmark::DoNotOptimize(monitorState.currentTemperature);
    }
}
BENCHMARK(BM_FixedPoll);

// Broker start, connection and first report all come before the timed loop, so the difference from
// BM_FixedPoll is the cost of holding a link.
void BM_LinkedQuietPoll(benchmark::State& state)
{
    MqttBroker broker;
    // SkipWithError only marks the run as failed and does not leave the function, hence the
    // return.
    if (!broker.start()) {
        state.SkipWithError("mosquitto cannot be started");
        return;
    }
    InterfaceUnitSettings settings;
    settings.host = broker.host();
    settings.port = broker.port();
    settings.baseTopic = "lookout";
    // The index keeps the topics distinct: house/reading0, house/reading1 and so on.
    for (int i = 0; i < UNIT_READING_COUNT; ++i)
        settings.readings[i].topic = "house/reading" + std::to_string(i);
    for (int i = 0; i < UNIT_OUTPUT_COUNT; ++i)
        settings.outputs[i] = {"house/output" + std::to_string(i), "ON", "OFF", false};
    openInterfaceUnit(0, settings);
    if (!pumpUntil([] { return interfaceUnitSubscribed(); }, 20000)) {
        state.SkipWithError("the link does not connect");
        return;
    }
    pollInterfaceUnit();
    reportToInterfaceUnit();  // the first report sends everything; the quiet ones nothing
    for (auto _ : state) {
        pollInterfaceUnit();
        reportToInterfaceUnit();
        benchmark::DoNotOptimize(monitorState.currentTemperature);
    }
    // The link is closed while the local broker is still alive; reopening with default settings
    // keeps this link's settings out of the benchmarks that follow.
    closeInterfaceUnit();
    openInterfaceUnit(0, InterfaceUnitSettings{});
}
BENCHMARK(BM_LinkedQuietPoll);

void BM_PlainTemperaturePayload(benchmark::State& state)
{
    const QByteArray payload("21.5");
    for (auto _ : state) {
        // Made anew in each pass, so no result carries over and their construction is part of the
        // time.
        QString value, reason;
        int16_t reading = 0;
        payloadValue(payload, "", &value, &reason);
        numberReading(value, UNIT_READINGS[UNIT_TEMPERATURE].number, true, &reading, &reason);
        benchmark::DoNotOptimize(reading);
    }
}
BENCHMARK(BM_PlainTemperaturePayload);

// The same two steps as BM_PlainTemperaturePayload, but the number must first be found by key,
// here the fifth of six fields.
void BM_JsonBridgePayload(benchmark::State& state)
{
    const QByteArray payload(
        "{\"battery\":97,\"humidity\":41.3,\"linkquality\":120,\"pressure\":1013.2,\"temperature\":21.56,"
        "\"voltage\":2995}");
    for (auto _ : state) {
        QString value, reason;
        int16_t reading = 0;
        payloadValue(payload, "temperature", &value, &reason);
        numberReading(value, UNIT_READINGS[UNIT_TEMPERATURE].number, true, &reading, &reason);
        benchmark::DoNotOptimize(reading);
    }
}
BENCHMARK(BM_JsonBridgePayload);

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, which reads it then; a platform chosen by the caller
    // is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes Qt's own options out of argv before the benchmark library parses the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

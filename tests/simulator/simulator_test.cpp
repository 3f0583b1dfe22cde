// SPDX-License-Identifier: MIT
// The simulated interface unit and the supervisor's link, connected by the
// section the simulator prints: every input reaches the poll, the outputs
// reach the simulator's lamps, and switching the unit off line is a failure.
#include "platform/interface_unit/interface_unit.h"
#include "platform/interface_unit/interface_unit_settings.h"
#include "platform/interface_unit/link/interface_unit_link.h"
#include "platform/qt_host.h"
#include "tests/support/linked_unit.h"
#include "tools/simulator/unit_simulator.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

constexpr int LIMIT_MS = 20000;  // a safety net, not a measure

class SimulatorTest : public LinkedUnitTest {};

TEST_F(SimulatorTest, EveryInputAndOutputGoesThroughThePrintedSection)
{
    ASSERT_TRUE(broker.start());
    SimulatorOptions options;
    options.port = broker.port();
    UnitSimulator simulator(options);
    ASSERT_TRUE(pumpUntil([&] { return simulator.connected(); }, LIMIT_MS));

    writeFile(inConfig("clookout.ini"), simulatorSettingsSection(options));
    openInterfaceUnit(0, readInterfaceUnitSettings());
    // The unit's retained values arrive at once.
    EXPECT_TRUE(pollShows(UNIT_TEMPERATURE, 68));
    EXPECT_TRUE(pollShows(UNIT_HUMIDITY, 50));
    EXPECT_TRUE(pollShows(UNIT_EXTERNAL_INPUT, 1));
    EXPECT_TRUE(pollShows(UNIT_ZONE3, 0));

    simulator.temperature->setValue(80);
    simulator.humidity->setValue(12);
    simulator.zones[2]->setChecked(true);
    simulator.fire->setChecked(true);
    simulator.panic->setChecked(true);
    simulator.externalInput->setChecked(false);
    EXPECT_TRUE(pollShows(UNIT_TEMPERATURE, 80));
    EXPECT_TRUE(pollShows(UNIT_HUMIDITY, 12));
    EXPECT_TRUE(pollShows(UNIT_ZONE3, 1));
    EXPECT_TRUE(pollShows(UNIT_FIRE, 1));
    EXPECT_TRUE(pollShows(UNIT_PANIC, 1));
    EXPECT_TRUE(pollShows(UNIT_EXTERNAL_INPUT, 0));

    SupervisorReport report{};
    report.output[UNIT_HEATING] = 1;
    report.output[UNIT_AUDIBLE] = 1;
    reportSupervisorState(report);
    EXPECT_TRUE(pumpUntil(
        [&] { return simulator.outputOn(UnitSimulator::Heating) && simulator.outputOn(UnitSimulator::Audible); },
        LIMIT_MS));
    EXPECT_FALSE(simulator.outputOn(UnitSimulator::Cooling));
    report.output[UNIT_HEATING] = 0;
    report.output[UNIT_COOLING] = 1;
    reportSupervisorState(report);
    EXPECT_TRUE(pumpUntil(
        [&] { return !simulator.outputOn(UnitSimulator::Heating) && simulator.outputOn(UnitSimulator::Cooling); },
        LIMIT_MS));

    EXPECT_EQ(poll().unitNotResponding, 0);
    simulator.online->setChecked(false);  // the unit fails: the broker tells its will
    EXPECT_TRUE(pumpUntil([] { return poll().unitNotResponding == 1; }, LIMIT_MS));
    simulator.online->setChecked(true);
    EXPECT_TRUE(pumpUntil([] { return poll().unitNotResponding == 0; }, LIMIT_MS));
}

// Writing the section, or the help, is done before any display is up (make
// demo writes the supervisor's settings first): the simulator answers with
// no display at all, and a bad option is refused there too.  Its window
// without a display is said plainly, as the other tools say it.
TEST(SimulatorWithoutADisplay, PrintsItsSectionAndItsHelpAndRefusesABadPort)
{
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* printed;  // on standard output, or on standard error for a refusal
    };
    const Case cases[] = {
        {{"--settings"}, 0, "[Interface Unit]\r\nsHost=127.0.0.1\r\niPort=1883\r\n"},
        {{"--port", "4242", "--topic", "-h", "--settings"}, 0, "iPort=4242\r\n"},
        {{"--help"}, 0, "--settings"},
        {{"--port", "0", "--settings"}, 2, "the port must be a number from 1 to 65535"},
        {{"--port", "4242"}, 3, "clookout-simulator: no display to open its window on"},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    for (const Case& c : cases) {
        QProcess simulator;
        simulator.setProcessEnvironment(environment);
        simulator.start(LOOKOUT_BINARY_DIR "/tools/clookout-simulator", c.arguments);
        ASSERT_TRUE(simulator.waitForFinished(LIMIT_MS)) << c.arguments.join(' ').toStdString();
        const QString out = QString::fromUtf8(simulator.readAllStandardOutput());
        const QString err = QString::fromUtf8(simulator.readAllStandardError());
        EXPECT_EQ(simulator.exitStatus(), QProcess::NormalExit)
            << c.arguments.join(' ').toStdString() << err.toStdString();
        EXPECT_EQ(simulator.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString() << err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? out : err).contains(QString::fromUtf8(c.printed)))
            << c.arguments.join(' ').toStdString() << "\n"
            << out.toStdString() << err.toStdString();
    }
}

}  // namespace

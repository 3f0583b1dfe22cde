// SPDX-License-Identifier: MIT
// clookout-simulator [--host HOST] [--port PORT] [--topic PREFIX] [--settings]:
// a simulated interface unit for trying Casa Lookout without a house.
// --settings prints the [Interface Unit] section that connects the
// supervisor to it, and ends.
#include "platform/display/display_choice.h"
#include "tools/simulator/unit_simulator.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Printing the settings or the help opens no window, so it needs no display
// (scripts write the section before any display is up).
bool opensAWindow(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char* valued : {"--host", "--port", "--topic"})
            if (std::strcmp(argv[i], valued) == 0)
                ++i;  // its value, whatever it looks like
        if (i >= argc)
            break;
        for (const char* option : {"--settings", "--help", "--help-all", "-h", "-?"})
            if (std::strcmp(argv[i], option) == 0)
                return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool withWindow = opensAWindow(argc, argv);
    // Qt aborts where it finds no display: said plainly instead, as the other tools say it.
    if (withWindow && !display::prepare("clookout-simulator"))
        return display::NO_DISPLAY_EXIT;
    const std::unique_ptr<QCoreApplication> application =
        withWindow ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    if (withWindow)
        display::releaseProbe();
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("clookout-simulator"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated interface unit for Casa Lookout on an MQTT broker."));
    parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("The broker's host."), QStringLiteral("host"),
                                  QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The broker's port."), QStringLiteral("port"),
                                  QStringLiteral("1883"));
    const QCommandLineOption topic(QStringLiteral("topic"), QStringLiteral("The first part of every topic."),
                                   QStringLiteral("prefix"), QStringLiteral("house"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Print the [Interface Unit] section for this unit and end."));
    parser.addOptions({host, port, topic, settings});
    parser.process(app);

    SimulatorOptions options;
    options.host = parser.value(host).toStdString();
    bool ok = false;
    options.port = parser.value(port).toInt(&ok);
    options.topic = parser.value(topic).toStdString();
    if (!ok || options.port < 1 || options.port > 65535 || options.topic.empty() ||
        parser.value(topic).contains(QLatin1Char('+')) || parser.value(topic).contains(QLatin1Char('#'))) {
        std::fprintf(stderr, "clookout-simulator: the port must be a number from 1 to 65535 and the topic a "
                             "prefix without + or #\n");
        return 2;
    }
    if (parser.isSet(settings)) {
        std::fputs(simulatorSettingsSection(options).c_str(), stdout);
        return 0;
    }
    if (!qobject_cast<QApplication*>(&app)) {
        std::fprintf(stderr, "clookout-simulator: its window cannot be opened with these options\n");
        return 2;
    }
    UnitSimulator window(options);
    window.show();
    return app.exec();
}

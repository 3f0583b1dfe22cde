// SPDX-License-Identifier: MIT
#include "tests/support/program_process.h"

#include <QProcessEnvironment>

#include <csignal>

#include <gtest/gtest.h>

// Runs the built program as a child process that a test can signal, wait for and read errors from.
// Both start functions begin with the system's environment and pass through launch, which applies
// the test's own variables last. The destructor kills a child still running and waits up to five
// seconds for its end.
ProgramProcess::~ProgramProcess()
{
    if (running()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void ProgramProcess::start(const std::string& workDir, const std::map<std::string, std::string>& environment,
                           const std::vector<std::string>& arguments)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert("QT_QPA_PLATFORM", "offscreen");
    QStringList programArguments;
    for (const std::string& argument : arguments)
        programArguments << QString::fromStdString(argument);
    launch(variables, environment, workDir, programArguments);
}

void ProgramProcess::startService(const std::string& folder, const std::map<std::string, std::string>& environment)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "NOTIFY_SOCKET",
                             "WATCHDOG_USEC", "WATCHDOG_PID"})
        variables.remove(QString::fromLatin1(name));
    launch(variables, environment, std::string(), {QStringLiteral("--service"), QString::fromStdString(folder)});
}

void ProgramProcess::launch(QProcessEnvironment variables, const std::map<std::string, std::string>& environment,
                            const std::string& workDir, const QStringList& arguments)
{
    // Coming after the caller's defaults, these win: QT_QPA_PLATFORM given as "" takes out the
    // "offscreen" that start put in.
    for (const auto& [name, value] : environment) {
        if (value.empty())
            variables.remove(QString::fromStdString(name));
        else
            variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    process_.setProcessEnvironment(variables);
    // Runs in the child before the program is loaded. An ignored signal stays ignored across exec,
    // so a test run under nohup would otherwise pass that on.
    process_.setChildProcessModifier([] {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
    });
    // An empty folder: the test's own.
    process_.setWorkingDirectory(QString::fromStdString(workDir));
    process_.setProgram(LOOKOUT_BINARY_DIR "/clookout");
    process_.setArguments(arguments);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start();
    EXPECT_TRUE(process_.waitForStarted(10000));
}

void ProgramProcess::signal(int number) const
{
    // Without a process the pid is 0, and kill would then signal the test's own process group.
    if (running())
        ::kill(pid(), number);
}

bool ProgramProcess::waitForEnd(int limitMs)
{
    // The state comes first because waitForFinished returns false for a process that has already
    // ended.
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(limitMs);
}

std::string ProgramProcess::errors()
{
    // Reading empties the pipe, so errors_ keeps the earlier text.
    if (running())
        process_.waitForReadyRead(50);
    errors_ += process_.readAllStandardError().toStdString();
    return errors_;
}

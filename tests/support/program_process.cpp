// SPDX-License-Identifier: MIT
#include "tests/support/program_process.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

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
    for (const auto& [name, value] : environment) {
        if (value.empty())
            variables.remove(QString::fromStdString(name));
        else
            variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    process_.setProcessEnvironment(variables);
    errors_.clear();
    process_.setChildProcessModifier([hangUpIgnored = hangUpIgnored_] {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, hangUpIgnored ? SIG_IGN : SIG_DFL);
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
    if (running())
        ::kill(pid(), number);
}

bool ProgramProcess::waitForEnd(int limitMs)
{
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(limitMs);
}

std::string ProgramProcess::errors()
{
    if (running())
        process_.waitForReadyRead(50);
    errors_ += process_.readAllStandardError().toStdString();
    return errors_;
}

const std::map<std::string, std::string> TELLS_ITS_START = {
    {"QT_LOGGING_RULES", "casa.lookout.start.debug=true\ncasa.lookout.window.debug=true"}};

namespace {

// Asks until the condition holds; false when it still does not after the limit.
template <typename Condition> bool within(int limitMs, Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The process has a handler of its own for the signal (SigCgt in its status).
// Streamed whole: a process that ends meanwhile gives no bytes, not a throw.
bool catches(pid_t pid, int signal)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::string status = bytes.str();
    const auto at = status.find("\nSigCgt:");
    return at != std::string::npos && (std::strtoull(status.c_str() + at + 8, nullptr, 16) >> (signal - 1)) & 1;
}

}  // namespace

bool ProgramProcess::waitForMainLoop(int limitMs)
{
    return within(limitMs, [this] { return says("main loop running"); });
}

std::string ProgramProcess::shownOnTop()
{
    static const std::string told = "brought forward for a second start: ";
    // Asked once it catches the request: until then the signal would end it.
    if (!within(15000, [this] { return running() && catches(pid(), SIGUSR1); }))
        return std::string();
    const auto answers = [this] {
        const std::string said = errors();
        std::size_t count = 0;
        for (auto at = said.find(told); at != std::string::npos; at = said.find(told, at + 1))
            ++count;
        return count;
    };
    const std::size_t before = answers();
    signal(SIGUSR1);
    if (!within(15000, [&] { return answers() > before; }))
        return std::string();
    const auto at = errors_.rfind(told) + told.size();
    return errors_.substr(at, errors_.find('\n', at) - at);
}

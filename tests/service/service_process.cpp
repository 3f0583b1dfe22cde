// SPDX-License-Identifier: MIT
#include "tests/service/service_process.h"

#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Runs the service binary as a child and listens where its manager would. start() builds the
// environment and launches the child, signal() and waitForEnd() steer it to its end, and errors()
// gathers its standard error. A NotifySocket has to exist before start(), since its address goes
// into the child's environment. The destructors end a child still running and close the socket.
ServiceProcess::~ServiceProcess()
{
    if (running()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void ServiceProcess::start(const std::string& folder, const std::map<std::string, std::string>& environment)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Taken out before the caller's own values go in, so a NOTIFY_SOCKET given by the test
    // survives while one inherited from the test runner does not.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "NOTIFY_SOCKET",
                             "WATCHDOG_USEC", "WATCHDOG_PID"})
        variables.remove(QString::fromLatin1(name));
    for (const auto& [name, value] : environment) {
        if (value.empty())
            variables.remove(QString::fromStdString(name));
        else
            variables.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    process_.setProcessEnvironment(variables);
    // Runs in the child before exec: an ignored signal stays ignored across exec, so a runner that
    // ignores SIGINT would otherwise pass that on.
    process_.setChildProcessModifier([] {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
    });
    process_.setProgram(LOOKOUT_BINARY_DIR "/clookout");
    process_.setArguments({QStringLiteral("--service"), QString::fromStdString(folder)});
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start();
    EXPECT_TRUE(process_.waitForStarted(10000));
}

void ServiceProcess::signal(int number) const
{
    // Once the child has ended its pid reads 0, and kill(0) would signal the test's own process
    // group.
    if (running())
        ::kill(pid(), number);
}

bool ServiceProcess::waitForEnd(int limitMs)
{
    // waitForFinished() returns false for a process that has already ended, hence the state is
    // looked at first.
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(limitMs);
}

std::string ServiceProcess::errors()
{
    if (running())
        process_.waitForReadyRead(50);
    // Reading empties Qt's buffer, so the text is added to what earlier calls collected.
    errors_ += process_.readAllStandardError().toStdString();
    return errors_;
}

NotifySocket::NotifySocket()
{
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd_, 0);
    const std::string name = "casa-lookout-notify-" + std::to_string(::getpid()) + "-" +
                             std::to_string(QRandomGenerator::global()->generate());
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // The abstract namespace: a leading NUL, no file.
    std::memcpy(where.sun_path + 1, name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&where), length), 0) << std::strerror(errno);
    // The "@" stands for the leading NUL, which an environment variable cannot carry.
    address_ = "@" + name;
}

NotifySocket::~NotifySocket()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string NotifySocket::next(int limitMs)
{
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, limitMs) <= 0)
        return std::string();
    char text[4096];
    const ssize_t length = ::recv(fd_, text, sizeof text, 0);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

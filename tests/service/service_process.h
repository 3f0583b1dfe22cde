// SPDX-License-Identifier: MIT
// `clookout --service FOLDER` in a process of its own, as a service manager
// starts it: no display variables at all, the stop signals at their
// defaults.  Killed when it goes out of scope.
#pragma once

#include <QProcess>

#include <map>
#include <string>

class ServiceProcess {
public:
    ServiceProcess() = default;
    ServiceProcess(const ServiceProcess&) = delete;
    ~ServiceProcess();

    // Extra or changed environment variables ("" removes one).
    void start(const std::string& folder, const std::map<std::string, std::string>& environment = {});
    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    void signal(int number) const;
    bool waitForEnd(int limitMs = 20000);
    int exitCode() const { return process_.exitCode(); }
    bool crashed() const { return process_.exitStatus() != QProcess::NormalExit; }
    // What it has said on its standard error so far (the journal).
    std::string errors();
    bool says(const std::string& text) { return errors().find(text) != std::string::npos; }

private:
    QProcess process_;
    std::string errors_;
};

// A datagram socket of the test's own in the abstract namespace, where the
// service manager would listen (NOTIFY_SOCKET).
class NotifySocket {
public:
    NotifySocket();
    ~NotifySocket();
    // NOTIFY_SOCKET's value for it.
    const std::string& address() const { return address_; }
    // The next message, or "" when none came within the limit.
    std::string next(int limitMs);

private:
    int fd_ = -1;
    std::string address_;
};

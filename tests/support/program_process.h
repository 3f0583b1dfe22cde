// SPDX-License-Identifier: MIT
// The real program (build/clookout) in another process, with the stop
// signals as from a terminal: the window program on the offscreen platform,
// or the service as a service manager starts it.  Killed when it goes out of
// scope.
#pragma once

#include <QProcess>

#include <map>
#include <string>
#include <vector>

class ProgramProcess {
public:
    ProgramProcess() = default;
    ProgramProcess(const ProgramProcess&) = delete;
    ~ProgramProcess();

    // The window program on the offscreen platform, in a given working
    // folder: extra or changed environment variables ("" removes one), and
    // the program's arguments.
    void start(const std::string& workDir, const std::map<std::string, std::string>& environment = {},
               const std::vector<std::string>& arguments = {});
    // `clookout --service FOLDER` from the test's own working folder, as a
    // service manager starts it: no display variables at all, and no notify
    // socket or watchdog but those given in the environment.
    void startService(const std::string& folder, const std::map<std::string, std::string>& environment = {});

    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    void signal(int number) const;
    // True when it ended within the limit; then exitCode() and crashed() tell how.
    bool waitForEnd(int limitMs = 20000);
    int exitCode() const { return process_.exitCode(); }
    bool crashed() const { return process_.exitStatus() != QProcess::NormalExit; }
    // What it wrote to its standard error so far (a service's journal).
    std::string errors();
    bool says(const std::string& text) { return errors().find(text) != std::string::npos; }

private:
    void launch(QProcessEnvironment variables, const std::map<std::string, std::string>& environment,
                const std::string& workDir, const QStringList& arguments);

    QProcess process_;
    std::string errors_;
};

// SPDX-License-Identifier: MIT
// The program starts as on the platform: the previous-instance handle from
// the one-copy lock, an empty command line and the show command.
#include "platform/console.h"
#include "platform/instance_lock.h"
#include "platform/kernel/start_memory.h"
#include "platform/program.h"
#include "platform/qt/base/unattended_start.h"
#include "platform/qt/desktop/notifications.h"
#include "platform/qt/desktop/service_console.h"
#include "platform/qt/desktop/win_ini_watch.h"
#include "platform/qt/loop/session_end.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(startLog, "casa.lookout.start", QtWarningMsg)

constexpr HINSTANCE PROGRAM_INSTANCE = 1;
constexpr HINSTANCE OTHER_COPY_INSTANCE = 1;

// Without a lock nothing tells whether another copy already keeps the same
// log and settings: the program does not start blind.
void reportNoLock()
{
    const std::string text =
        "Casa Lookout cannot tell whether another copy of it is already running: no lock file can be made.\n\n" +
        instanceLockFailures() +
        "\nCasa Lookout does not start, so that two copies never write the same log and settings.";
    MessageBox(0, text.c_str(), " Casa Lookout ", MB_OK | MB_ICONHAND);
}

}  // namespace

int runProgram(int showCommand, StartMode mode)
{
    if (mode == StartMode::Unattended)
        qthost::beginUnattendedStart();
    const InstanceLock lock = takeInstanceLock();
    if (lock == InstanceLock::Unavailable) {
        reportNoLock();
        qthost::endUnattendedStart();
        return 1;
    }
    qCDebug(startLog) << "display platform:" << QGuiApplication::platformName();
    qthost::startWinIniWatch();
    qthost::startSessionEndWatch();
    releaseStartMemoryLater();
    // A service holds the house: this window is its console, in its folder
    // (View Log and House History open the service's files).  Otherwise the
    // operator looking for the program is shown the copy that runs.
    bool console = false;
    if (lock == InstanceLock::HeldByAnother && qthost::attachToService()) {
        console = true;
        ServiceView view;
        takeServiceView(&view);
        if (!view.folder.empty() && ::chdir(view.folder.c_str()) != 0)
            std::fprintf(stderr, "clookout: the service's folder %s cannot be entered\n", view.folder.c_str());
        std::fprintf(stderr, "clookout: this window is the console of the Casa Lookout service, which watches the "
                             "house; closing it leaves the service watching\n");
    } else if (lock == InstanceLock::HeldByAnother) {
        askRunningCopyToComeForward();
    }
    static char commandLine[] = "";
    const int result =
        WinMain(PROGRAM_INSTANCE, lock == InstanceLock::HeldByAnother && !console ? OTHER_COPY_INSTANCE : 0,
                commandLine, showCommand);
    // The run's alarms end with it, however it stopped.
    qthost::withdrawAlerts();
    qthost::endUnattendedStart();
    if (lock == InstanceLock::Taken)
        releaseInstanceLock();
    return result;
}

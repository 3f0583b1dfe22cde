// SPDX-License-Identifier: MIT
// The program starts as on the platform: the previous-instance handle from
// the one-copy lock, an empty command line and the show command.
#include "platform/instance_lock.h"
#include "platform/program.h"
#include "platform/qt/base/unattended_start.h"
#include "platform/qt/desktop/notifications.h"
#include "platform/qt/desktop/win_ini_watch.h"
#include "platform/qt/loop/session_end.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <string>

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
    // The operator looking for the program is shown the copy that runs.
    if (lock == InstanceLock::HeldByAnother)
        askRunningCopyToComeForward();
    static char commandLine[] = "";
    const int result = WinMain(PROGRAM_INSTANCE, lock == InstanceLock::HeldByAnother ? OTHER_COPY_INSTANCE : 0,
                               commandLine, showCommand);
    // The run's alarms end with it, however it stopped.
    qthost::withdrawAlerts();
    qthost::endUnattendedStart();
    if (lock == InstanceLock::Taken)
        releaseInstanceLock();
    return result;
}

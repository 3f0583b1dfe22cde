// SPDX-License-Identifier: MIT
#include "platform/service/service_start.h"

#include "platform/instance_lock.h"
#include "platform/kernel/start_memory.h"
#include "platform/program.h"
#include "platform/prompts.h"
#include "platform/qt/base/unattended_start.h"
#include "platform/service/console_bus.h"
#include "platform/service/service_host.h"
#include "platform/service/service_manager.h"
#include "platform/service/stop_signals.h"
#include "platform/service/unit_failure_pause.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace svchost {

namespace {

// Each folder made here is the user's alone: the log tells who was at home.
bool makeFolder(const std::string& folder)
{
    // The search starts after the first character, so the root itself is never made: "/home/a/b"
    // tries "/home", "/home/a" and "/home/a/b". A part that exists already keeps its permissions.
    std::string::size_type slash = 0;
    do {
        slash = folder.find('/', slash + 1);
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    } while (slash != std::string::npos);
    // mkdir also reports EEXIST for a plain file, so the end result is checked to be a folder.
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Waits out the pause, saying so; a stop signal meanwhile ends the process.
void waitOut(std::int64_t seconds, int failures)
{
    std::fprintf(stderr, "clookout: the interface unit did not respond %d time%s in a row: the next try is in %lld s\n",
                 failures, failures == 1 ? "" : "s", static_cast<long long>(seconds));
    const std::time_t until = std::time(nullptr) + seconds;
    // The wait below sleeps until an event comes. This beat wakes it every 10 s; without it the
    // manager would get no extension and no watchdog ping during the pause.
    QTimer beat;
    beat.start(10000);
    for (std::time_t now = std::time(nullptr); now < until; now = std::time(nullptr)) {
        notifyWaiting(static_cast<unsigned>(until - now));
        // Minutes are rounded up, so the line never says 0: 61 s left reads 2 min, 60 s reads 1
        // min.
        notifyStatus("Waiting for the interface unit: the next try in " + std::to_string((until - now + 59) / 60) +
                     " min");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace

}  // namespace svchost

// Only absolute paths are taken, XDG_STATE_HOME before HOME. With neither, the result is empty,
// which runService refuses with EXIT_NO_FOLDER.
std::string defaultServiceFolder()
{
    std::string state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/')
        state = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        state = std::string(home) + "/.local/state";
    else
        return std::string();
    return state + "/casa-lookout";
}

int runServiceHost(int argc, char** argv, const std::string& folder)
{
    // Must outlive the whole run: the timers and the loops work through it.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Casa Lookout"));
    return svchost::runService(folder);
}

namespace svchost {

// The order matters: folder, stop signals, pause, lock, then WinMain, whose message loop is the
// run itself. The returns before the lock is taken have nothing to undo.
int runService(const std::string& folder)
{
    if (folder.empty()) {
        std::fprintf(stderr, "clookout: neither XDG_STATE_HOME nor HOME is set: no folder for the log\n");
        return EXIT_NO_FOLDER;
    }
    // The process moves into the folder, which is why the failure note is read and written under
    // "." from here on.
    if (!makeFolder(folder) || ::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "clookout: cannot make or enter %s for the log: %s\n", folder.c_str(),
                     std::strerror(errno));
        return EXIT_NO_FOLDER;
    }
    startStopWatch();

    // The note is kept for the whole run, since afterFailure needs the earlier count to work out
    // the new one. The pause comes before the lock, so a service that only waits does not keep
    // another copy from watching the house.
    const FailureNote before = readFailureNote(".");
    if (const std::int64_t left = pauseLeft(before, std::time(nullptr)); left > 0)
        waitOut(left, before.failures);

    const InstanceLock lock = takeInstanceLock();
    if (lock == InstanceLock::Unavailable) {
        std::fprintf(stderr, "clookout: no lock file can be made, so the house is not watched from here:\n%s",
                     instanceLockFailures().c_str());
        return EXIT_NO_FOLDER;
    }
    if (lock == InstanceLock::HeldByAnother) {
        std::fprintf(stderr, "clookout: another copy of Casa Lookout (a window or a service) watches the house; "
                             "this one does not start\n");
        return EXIT_HOUSE_HELD;
    }
    std::fprintf(stderr, "clookout: watching the house as a service; the log and the history are in %s\n",
                 folder.c_str());

    // Prompts and watchers are set up before WinMain, because it does not return until the run is
    // over.
    usePrompts(true);
    releaseStartMemoryLater();
    // Watchers run in the order they were added, so the manager hears READY=1 before the first
    // tick offers the bus.
    watchTicks([] { notifyTicked(); });
    // Offered to the consoles once there is a house to show, and only then:
    // the watchers are called through copies, so the flag is shared.
    auto offered = std::make_shared<bool>(false);
    watchTicks([folder, offered] {
        if (*offered)
            return;
        *offered = true;
        // The flag is already set here, so a failed offer is not tried again on later ticks.
        offerConsoleBus(folder);
    });
    qthost::beginUnattendedStart();
    const std::time_t startedAt = std::time(nullptr);
    static char commandLine[] = "";
    int result = WinMain(1, 0, commandLine, SW_HIDE);
    // GetMessage ends the unattended start as well; this call serves a WinMain that returns before
    // reaching its loop.
    qthost::endUnattendedStart();
    // Sends nothing if MessageBox has already announced the stop on a unit failure.
    notifyStopping();
    // A unit failure replaces WinMain's own result with EXIT_UNIT_FAILURE and leaves a note that
    // delays the next start. Any other end removes the note, so the next start begins without a
    // pause.
    if (runEndedOnUnitFailure()) {
        const FailureNote note = afterFailure(before, startedAt, std::time(nullptr));
        writeFailureNote(".", note);
        std::fprintf(stderr,
                     "clookout: the interface unit is not responding: the run ends; the next try waits %lld s\n",
                     static_cast<long long>(pauseAfter(note.failures)));
        result = EXIT_UNIT_FAILURE;
    } else {
        removeFailureNote(".");
    }
    // The lock is held until the note is settled.
    releaseInstanceLock();
    return result;
}

}  // namespace svchost

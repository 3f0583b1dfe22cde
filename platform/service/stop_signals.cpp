// SPDX-License-Identifier: MIT
#include "platform/service/stop_signals.h"

#include "platform/instance_lock.h"
#include "platform/service/service_host.h"
#include "platform/service/service_manager.h"
#include "platform/service/unit_failure_pause.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <sys/eventfd.h>
#include <unistd.h>

namespace svchost {

namespace {

int wakeUp = -1;
bool asked = false;
bool running = false;
HWND stoppingWindow = 0;

// Only async-signal-safe work here: one write to the event counter.
void onSignal(int)
{
    const int saved = errno;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUp, &one, sizeof one);
    errno = saved;
}

void onStopAsked()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(wakeUp, &count, sizeof count);
    if (asked)
        return;
    asked = true;
    notifyStopping();
    // Before the main window is made nothing has started that a stop
    // could keep (and a pause before a try stays as it was noted).
    stoppingWindow = mainWindowHandle();
    if (!stoppingWindow) {
        releaseInstanceLock();
        std::fflush(nullptr);
        _exit(0);
    }
    PostMessage(stoppingWindow, WM_ENDSESSION, TRUE, 0);
}

}  // namespace

void startStopWatch()
{
    wakeUp = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeUp < 0) {
        std::perror("clookout: the stop signals cannot be watched");
        return;
    }
    auto* notifier = new QSocketNotifier(wakeUp, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { onStopAsked(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A service has no terminal to hang up; a lost one must not end it.
    signal(SIGHUP, SIG_IGN);
}

bool isStopMessage(const MSG& msg)
{
    return asked && msg.message == WM_ENDSESSION && msg.hwnd == stoppingWindow;
}

bool stopRunning()
{
    return running;
}

void beginStop()
{
    running = true;
}

void finishStop()
{
    // A run stopped in order was no failure of the unit.
    if (!runEndedOnUnitFailure())
        removeFailureNote(".");
    releaseInstanceLock();
    std::fflush(nullptr);
    _exit(0);
}

}  // namespace svchost

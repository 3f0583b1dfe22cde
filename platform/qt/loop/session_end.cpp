// SPDX-License-Identifier: MIT
// A stop signal or the session manager ends the program through the queue:
// whichever loop runs (the main one or a box's nested inside a tick)
// dispatches WM_ENDSESSION, and the process then ends at once, since nested
// modal loops cannot be unwound.  The display going away ends the session
// too: on X, Qt then ends the process with exit() from inside the loop, and
// an exit handler runs the same WM_ENDSESSION first; where the X library
// meets the broken connection first, its I/O error handler runs it; on
// Wayland, Qt says the connection broke and ends with _exit(), so that
// message runs it first.
#include "platform/qt/loop/session_end.h"

#include "platform/qt/base/window_table.h"
#include "platform/qt/desktop/notifications.h"
#include "platform/qt/loop/come_forward.h"
#include "platform/qt/loop/message_queue.h"
#include "platform/qt/loop/x_connection_loss.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <glib.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qthost {

namespace {

// The signal handlers only note what was asked and wake the loop.  Where the
// loop runs on glib, its own wake-up is used and a source of ours, polled in
// every loop (the main one and each box's), hears the request; otherwise one
// descriptor of our own serves the stop signals and the come-forward request.
int wakeUp = -1;
GMainContext* loopContext = nullptr;
volatile sig_atomic_t stopAsked = 0;
volatile sig_atomic_t forwardAsked = 0;
volatile sig_atomic_t requestWaiting = 0;
bool ending = false;
bool endRunning = false;
HWND endingWindow = 0;
bool watchingExit = false;
bool exitHandlerSet = false;
bool mainLoopRunning = false;

Q_LOGGING_CATEGORY(startLog, "casa.lookout.start", QtWarningMsg)

// Only async-signal-safe work here: a flag and a write to the event counter.
void onSignal(int signal)
{
    const int saved = errno;
    if (signal == SIGUSR1)
        forwardAsked = 1;
    else
        stopAsked = 1;
    if (loopContext) {
        // glib's wake-up is one write to its event counter, as ours would be.
        requestWaiting = 1;
        g_main_context_wakeup(loopContext);
    } else {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeUp, &one, sizeof one);
    }
    errno = saved;
}

void answerRequests()
{
    if (forwardAsked) {
        forwardAsked = 0;
        bringProgramForward();
    }
    if (stopAsked) {
        stopAsked = 0;
        requestSessionEnd();
    }
}

void onWakeUp()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(wakeUp, &count, sizeof count);
    answerRequests();
}

gboolean requestPrepare(GSource*, gint* timeout)
{
    *timeout = -1;
    return requestWaiting != 0;
}

gboolean requestCheck(GSource*)
{
    return requestWaiting != 0;
}

gboolean requestDispatch(GSource*, GSourceFunc, gpointer)
{
    requestWaiting = 0;
    answerRequests();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs requestSourceFuncs = {requestPrepare, requestCheck, requestDispatch, nullptr, nullptr, nullptr};

// The glib context the main thread's loops run, when they run on glib.
GMainContext* glibLoopContext()
{
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib"))
        return nullptr;
    return g_main_context_default();
}

// Where the requests are heard: glib's loop, or a descriptor of our own.
bool watchRequests()
{
    if (GMainContext* context = glibLoopContext()) {
        GSource* source = g_source_new(&requestSourceFuncs, sizeof(GSource));
        g_source_set_name(source, "casa-lookout requests");
        g_source_attach(source, context);
        g_source_unref(source);
        loopContext = context;
        return true;
    }
    wakeUp = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeUp < 0)
        return false;
    auto* notifier = new QSocketNotifier(wakeUp, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { onWakeUp(); });
    return true;
}

// The main window, or nullptr while there is none or it is still being made.
const Window* runningMainWindow()
{
    const auto windows = topLevelWindowHandles();
    const Window* main = windows.empty() ? nullptr : findWindow(windows.front());
    return main && !main->creating ? main : nullptr;
}

// An exit made while the main loop runs and nothing has stopped monitoring
// (the display has gone, and Qt gives up): the stop sequence runs first.
void stopBeforeForcedExit()
{
    if (!mainLoopRunning || endRunning || quitMessageQueued())
        return;
    const Window* main = runningMainWindow();
    if (!main)
        return;
    ending = true;
    endingWindow = main->handle;
    beginEndSession();
    sendToWindow(endingWindow, WM_ENDSESSION, TRUE, 0, nullptr, nullptr);
    finishEndSession();
}

QtMessageHandler earlierMessageHandler = nullptr;
// How long the thread that reads the compositor's messages holds back Qt's
// end while the program's own thread runs the stop sequence.
constexpr int STOP_ON_OWN_THREAD_MS = 10000;

// Qt's Wayland platform tells of the broken connection just before its
// _exit(), which runs no exit handler: the stop sequence runs first, on the
// program's own thread, and ends the process itself.  Told on Qt's reading
// thread, that thread waits while the program's thread is woken for it.  A
// second report from inside the stop finds it running and lets Qt end.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (earlierMessageHandler)
        earlierMessageHandler(type, context, message);
    if (type != QtWarningMsg || !message.startsWith(QLatin1String("The Wayland connection")))
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        stopBeforeForcedExit();
        return;
    }
    QMetaObject::invokeMethod(
        app, [] { stopBeforeForcedExit(); }, Qt::QueuedConnection);
    QThread::msleep(STOP_ON_OWN_THREAD_MS);
}

// The X library met the broken connection in a call of the program's own
// thread: the stop sequence runs from there, as from Qt's exit(), and ends
// the process.  True when a stop already runs: the call returns into it
// instead of ending the process halfway through it.
bool stopOnXConnectionLoss()
{
    if (endRunning)
        return true;
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        stopBeforeForcedExit();
    return false;
}

}  // namespace

void requestSessionEnd()
{
    // A second request, or one while the program is ending anyway, changes nothing.
    if (ending || quitMessageQueued())
        return;
    ending = true;
    // With no window, or a main window still being made (its start-up
    // boxes waiting), nothing has been started that a stop could keep: a stop
    // now would write back settings that were never read.  End at once.
    const Window* main = runningMainWindow();
    if (!main)
        finishEndSession();
    endingWindow = main->handle;
    PostMessage(endingWindow, WM_ENDSESSION, TRUE, 0);
}

bool isEndSessionMessage(const MSG& msg)
{
    return ending && msg.message == WM_ENDSESSION && msg.hwnd == endingWindow;
}

void beginEndSession()
{
    endRunning = true;
}

bool sessionEndRunning()
{
    return endRunning;
}

void finishEndSession()
{
    withdrawAlerts();
    std::fflush(nullptr);
    _exit(0);
}

void noteMainLoopRunning(bool running)
{
    if (running && watchingExit && !exitHandlerSet) {
        // Exit handlers run in the reverse order of their registration, and
        // so before the destructors of everything made until now: the window
        // table, the queue, the log's and the clock's state.  The stop
        // sequence finds them whole.
        (void)quitMessageQueued();
        (void)runningMainWindow();
        exitHandlerSet = std::atexit(stopBeforeForcedExit) == 0;
    }
    if (running && !mainLoopRunning)
        qCDebug(startLog) << "main loop running";
    mainLoopRunning = running;
}

void startSessionEndWatch()
{
    static bool started = false;
    if (started || !QCoreApplication::instance())
        return;
    started = true;
    watchingExit = true;
    earlierMessageHandler = qInstallMessageHandler(onQtMessage);
    watchXConnectionLoss(stopOnXConnectionLoss);
    if (watchRequests()) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        // A second copy asks this one to come to the front.
        sigaction(SIGUSR1, &action, nullptr);
        // The terminal's hang-up and Ctrl+C ask for a stop too, unless the
        // program was started to ignore them (nohup, a background job).
        for (const int request : {SIGHUP, SIGINT}) {
            struct sigaction before {};
            if (sigaction(request, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
                sigaction(request, &action, nullptr);
        }
    }
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [](QSessionManager&) { requestSessionEnd(); });
}

}  // namespace qthost

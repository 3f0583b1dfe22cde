// SPDX-License-Identifier: MIT
// The service's message queue, its timers and its loops, on QCoreApplication:
// posted messages in order, WM_QUIT left for GetMessage, then the timers'
// WM_TIMER (at most one pending for each timer, as the platform coalesces
// them).  A QTimer only posts; whichever loop runs dispatches, so that ticks
// run inside a prompt as they run inside a box on the desktop.
#include "platform/service/service_host.h"

#include "platform/qt/base/unattended_start.h"
#include "platform/service/stop_signals.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace svchost {

namespace {

// One queue serves PostMessage, PostQuitMessage and takeNextMessage. It has no lock, so posting
// and taking belong to the thread that runs the loops.
std::deque<MSG>& posted()
{
    static std::deque<MSG> queue;
    return queue;
}

// A timer is known by its window and id together. Each entry lives on the heap because the timeout
// handler made in SetTimer keeps a raw pointer to it, which must stay good when the table grows.
struct Timer {
    HWND window = 0;
    UINT id = 0;
    TIMERPROC procedure = nullptr;
    bool pending = false;
    std::unique_ptr<QTimer> clock;
};

std::vector<std::unique_ptr<Timer>>& timers()
{
    static std::vector<std::unique_ptr<Timer>> table;
    return table;
}

std::vector<std::function<void()>>& tickWatchers()
{
    static std::vector<std::function<void()>> watchers;
    return watchers;
}

void post(const MSG& msg)
{
    posted().push_back(msg);
    wakeLoop();
}

// The first due timer in table order wins. Its flag is cleared before the message is delivered, so
// a tick that opens a nested loop can fall due again meanwhile.
bool takeTimerMessage(MSG* msg)
{
    for (const auto& timer : timers()) {
        if (!timer->pending)
            continue;
        timer->pending = false;
        *msg = MSG{timer->window, WM_TIMER, timer->id, 0, messageTime(), {0, 0}};
        return true;
    }
    return false;
}

// Looked up at delivery rather than carried in the message. Null, for a timer set without a
// procedure or killed since its message was taken, lets WM_TIMER go to the window procedure.
TIMERPROC timerProcedure(HWND window, WPARAM id)
{
    for (const auto& timer : timers())
        if (timer->window == window && timer->id == id)
            return timer->procedure;
    return nullptr;
}

// Blocks until Qt has something to do; the wakeLoop call in post() ends the wait, so a message
// posted by a Qt handler is seen at once.
void waitForQtEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace

// There is no dispatcher before the application object exists, and then no loop to wake either.
void wakeLoop()
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

// Milliseconds since the first call, which itself gets about 0; only differences between two times
// mean anything.
DWORD messageTime()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return static_cast<DWORD>(clock.elapsed());
}

void watchTicks(std::function<void()> ticked)
{
    tickWatchers().push_back(std::move(ticked));
}

// A WM_QUIT that may not be taken keeps its place while later messages pass it: with WM_QUIT then
// WM_COMMAND queued, a modal loop gets WM_COMMAND and GetMessage finds WM_QUIT later. Timers are
// asked only when no posted message qualifies.
bool takeNextMessage(MSG* msg, bool takeQuit)
{
    auto& queue = posted();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->message == WM_QUIT && !takeQuit)
            continue;
        *msg = *it;
        queue.erase(it);
        return true;
    }
    return takeTimerMessage(msg);
}

LRESULT deliverMessage(const MSG& msg)
{
    if (msg.message == WM_TIMER) {
        // A timer with its own procedure ends here: neither the window nor the tick watchers hear
        // of it.
        if (TIMERPROC procedure = timerProcedure(msg.hwnd, msg.wParam)) {
            procedure(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
            return 0;
        }
    }
    if (isStopMessage(msg)) {
        beginStop();
        sendToWindow(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        finishStop();
    }
    const LRESULT result = sendToWindow(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    // The handle is compared after the procedure has returned, so a tick that destroyed the main
    // window tells no watcher. When a tick opens a prompt, the watchers of the ticks nested in it
    // run before its own.
    if (msg.message == WM_TIMER && msg.hwnd == mainWindowHandle()) {
        // A watcher may add another.
        const auto watchers = tickWatchers();
        for (const auto& watcher : watchers)
            watcher();
    }
    return result;
}

// The condition is tested again after each message and each wait, since a delivered message or a
// Qt event may be what fulfils it.
void runModalLoop(const std::function<bool()>& finished)
{
    while (!finished()) {
        MSG msg;
        if (takeNextMessage(&msg, false)) {
            deliverMessage(msg);
            // Qt gets a turn after each message, or a queue that never empties would keep timers
            // and bus calls out.
            if (!finished())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            continue;
        }
        waitForQtEvents();
    }
}

}  // namespace svchost

using namespace svchost;

// Window 0 is accepted, for messages meant for no window; a handle that is not in the window table
// is refused and nothing is queued.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window != 0 && !IsWindow(window))
        return FALSE;
    post(MSG{window, message, wParam, lParam, messageTime(), {0, 0}});
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    post(MSG{0, WM_QUIT, static_cast<WPARAM>(exitCode), 0, messageTime(), {0, 0}});
}

// The window and the message range are ignored: the next message of any window is returned. Qt's
// events run first even when messages wait. FALSE means WM_QUIT, with the exit code in wParam.
BOOL GetMessage(MSG* msg, HWND /*window*/, UINT /*first*/, UINT /*last*/)
{
    // The start is over: the broker has been named.
    qthost::endUnattendedStart();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (;;) {
        if (takeNextMessage(msg, true))
            return msg->message != WM_QUIT;
        waitForQtEvents();
    }
}

BOOL TranslateMessage(const MSG* /*msg*/)
{
    return FALSE;
}

LONG DispatchMessage(const MSG* msg)
{
    return msg ? deliverMessage(*msg) : 0;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return sendToWindow(window, message, wParam, lParam);
}

// The text does not travel: the window procedure sees lParam 0.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPCSTR /*text*/)
{
    return sendToWindow(window, message, wParam, 0);
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPSTR buffer)
{
    // Answered from the window's record without asking its procedure; wParam is the buffer's size,
    // as WM_GETTEXT defines it.
    if (buffer && message == WM_GETTEXT)
        return GetWindowText(window, buffer, static_cast<int>(wParam));
    return sendToWindow(window, message, wParam, 0);
}

// Setting a timer that exists replaces its procedure and restarts its clock instead of adding a
// second entry.
UINT SetTimer(HWND window, UINT id, UINT elapse, TIMERPROC procedure)
{
    if (window != 0 && !IsWindow(window))
        return 0;
    auto& table = timers();
    auto found = std::find_if(table.begin(), table.end(),
                              [&](const auto& timer) { return timer->window == window && timer->id == id; });
    Timer* timer = nullptr;
    if (found == table.end()) {
        table.push_back(std::make_unique<Timer>());
        timer = table.back().get();
        timer->window = window;
        timer->id = id;
        timer->clock = std::make_unique<QTimer>();
        QObject::connect(timer->clock.get(), &QTimer::timeout, [timer] {
            timer->pending = true;
            wakeLoop();
        });
    } else {
        timer = found->get();
    }
    timer->procedure = procedure;
    // At least 1 ms: a QTimer of 0 would fire on every pass of the event loop.
    timer->clock->start(static_cast<int>(std::max<UINT>(elapse, 1)));
    return id == 0 ? 1 : id;
}

// Erasing the entry destroys its QTimer, and with it the handler's connection and any tick still
// pending.
BOOL KillTimer(HWND window, UINT id)
{
    // Id 0 from DestroyWindow: every timer of the window.
    const auto removed = std::erase_if(
        timers(), [&](const auto& timer) { return timer->window == window && (id == 0 || timer->id == id); });
    return removed > 0;
}

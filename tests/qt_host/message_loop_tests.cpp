// SPDX-License-Identifier: MIT
// The message queue and the modal loops: creation inside CreateWindow, the
// order of messages, WM_QUIT left for GetMessage, coalesced timers and ticks
// nested inside message boxes opened by ticks.
#include "tests/support/qt_host/host_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

using MessageLoopTest = HostTest;

// Lets Qt run its own timers (ours only mark WM_TIMER pending) until a
// witness timer of the same period has fired `fires` times.
void letTimersFire(int periodMs, int fires)
{
    // Qt events alone are processed here and no message is taken with GetMessage, so ticks of the
    // timers under test stay pending. letTimersFire(2, 10) returns after about 20 ms.
    int fired = 0;
    QTimer witness;
    witness.setTimerType(Qt::PreciseTimer);
    // The lambda holds a reference to fired; witness is declared after it and so is destroyed
    // first.
    QObject::connect(&witness, &QTimer::timeout, [&] { ++fired; });
    witness.start(periodMs);
    QElapsedTimer safety;
    safety.start();
    // The 10 s limit ends the wait without reporting it, so a shortfall shows only in the caller's
    // own checks.
    while (fired < fires && safety.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the program's own main loop until WM_QUIT and returns its code.
int runMainLoop()
{
    MSG msg;
    // GetMessage returns 0 for WM_QUIT but still fills msg, which is why wParam can be read as the
    // exit code after the loop.
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return msg.wParam;
}

TEST_F(MessageLoopTest, WmCreateRunsInsideCreateWindowWithAValidHandle)
{
    HWND seen = 0;
    bool validDuringCreate = false;
    onMessage() = [&](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_CREATE) {
            seen = w;
            validDuringCreate = IsWindow(w) != FALSE;
        }
        return false;
    };
    const HWND made = createMainWindow();
    ASSERT_NE(made, 0);
    EXPECT_EQ(seen, made);
    EXPECT_TRUE(validDuringCreate);
    ASSERT_FALSE(received().empty());
    // Windows itself sends WM_NCCREATE earlier; in the host's record WM_CREATE comes first.
    EXPECT_EQ(received().front().message, WM_CREATE);
}

TEST_F(MessageLoopTest, CreateRefusedByTheProcedureGivesNoWindow)
{
    HWND seen = 0;
    onMessage() = [&](HWND w, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_CREATE)
            return false;
        seen = w;
        // Returning true makes result the procedure's answer. An answer of -1 to WM_CREATE makes
        // CreateWindow destroy the window and return 0, hence the single WM_DESTROY expected
        // below.
        result = -1;
        return true;
    };
    EXPECT_EQ(createMainWindow(), 0);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(countOf(WM_DESTROY), 1);
}

TEST_F(MessageLoopTest, PostedMessagesComeFirstThenPaintThenTimer)
{
    createMainWindow();
    settle();
    SetTimer(window, 7, 1, nullptr);
    letTimersFire(1, 3);
    // The paint is requested before the posts, so arrival order alone would put it first; only
    // message priority gives the order expected below.
    InvalidateRect(window, nullptr, TRUE);
    PostMessage(window, WM_TEST, 1, 0);
    PostMessage(window, WM_TEST, 2, 0);
    // This must also drop the tick of timer 7 that is already pending, or the fourth message could
    // carry 7 instead of 8.
    KillTimer(window, 7);
    SetTimer(window, 8, 1, nullptr);
    letTimersFire(1, 3);

    std::vector<UINT> order;
    MSG msg;
    // Exactly four messages are read, so each must be dispatched: a WM_PAINT left unhandled keeps
    // the window invalid and would be returned again in place of the WM_TIMER.
    for (int i = 0; i < 4 && GetMessage(&msg, 0, 0, 0); ++i) {
        order.push_back(msg.message);
        DispatchMessage(&msg);
    }
    KillTimer(window, 8);
    EXPECT_EQ(order, (std::vector<UINT>{WM_TEST, WM_TEST, WM_PAINT, WM_TIMER}));
    EXPECT_EQ(msg.wParam, 8);

    PostQuitMessage(4);
    EXPECT_EQ(runMainLoop(), 4);
}

TEST_F(MessageLoopTest, TimerMessagesAreCoalescedPerTimer)
{
    createMainWindow();
    settle();
    ASSERT_EQ(SetTimer(window, 11, 2, nullptr), 11);
    ASSERT_EQ(SetTimer(window, 12, 2, nullptr), 12);
    // Many periods pass while nobody takes the messages.
    letTimersFire(2, 10);
    KillTimer(window, 11);
    ASSERT_EQ(SetTimer(window, 11, 60000, nullptr), 11);  // restarted: its pending tick is gone
    letTimersFire(2, 10);
    KillTimer(window, 12);
    // With a 60 s period neither restarted timer comes due during the test, so a WM_TIMER counted
    // below could only be left over from the 2 ms timers.
    SetTimer(window, 12, 60000, nullptr);
    pumpPending();
    EXPECT_EQ(countOf(WM_TIMER), 0) << "a killed timer leaves no message behind";

    ASSERT_EQ(SetTimer(window, 13, 2, nullptr), 13);
    ASSERT_EQ(SetTimer(window, 14, 2, nullptr), 14);
    letTimersFire(2, 10);
    pumpPending();
    std::vector<WPARAM> ids;
    for (const Received& r : received())
        if (r.message == WM_TIMER)
            ids.push_back(r.wParam);
    // The order between two due timers is not under test.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<WPARAM>{13, 14})) << "one WM_TIMER per timer, however many periods passed";
}

TEST_F(MessageLoopTest, ModalLoopLeavesWmQuitForGetMessage)
{
    createMainWindow();
    settle();
    PostQuitMessage(7);
    PostMessage(window, WM_TEST, 0, 0);
    int testMessagesInBox = 0;
    onMessage() = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        // The modal window check counts only a WM_TEST dispatched while the box is open, not one
        // handled before or after it.
        if (message == WM_TEST && activeModalWindow() != 0)
            ++testMessagesInBox;
        return false;
    };
    whenModalOpen([](HWND) {
        // Answered only once the message behind the WM_QUIT has been dispatched.
        QTimer::singleShot(0, [] { pressMessageBoxButton(IDOK); });
    });
    EXPECT_EQ(MessageBox(window, "Box", "Caption", MB_OK), IDOK);
    EXPECT_EQ(testMessagesInBox, 1) << "the box's loop dispatches what lies behind WM_QUIT";

    MSG msg;
    // The quit request has outlived the box with its code 7 unchanged.
    EXPECT_EQ(GetMessage(&msg, 0, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7);
}

TEST_F(MessageLoopTest, PostQuitThroughPostMessageEndsTheLoopWithItsCode)
{
    createMainWindow();
    PostMessage(window, WM_QUIT, 3, 0);
    EXPECT_EQ(runMainLoop(), 3);
}

// Ticks run inside a message box opened by a tick, and a tick inside that
// box opens a second box with further ticks inside it.
TEST_F(MessageLoopTest, TicksNestInsideBoxesOpenedByTicks)
{
    createMainWindow();
    settle();
    // Number of tick handlers now on the stack: 1 from the main loop, 2 inside the outer box, 3
    // inside the inner one.
    int depth = 0;
    int maxDepth = 0;
    int ticks = 0;
    int ticksInInner = 0;
    int ticksInOuterAfterInner = 0;
    bool outerOpened = false;
    bool innerOpened = false;
    bool innerAnswered = false;
    int outerResult = 0;
    int innerResult = 0;
    onMessage() = [&](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_TIMER)
            return false;
        ++depth;
        ++ticks;
        maxDepth = std::max(maxDepth, depth);
        if (depth == 1 && !outerOpened) {
            outerOpened = true;
            // This call returns only after the nested ticks have run, so outerResult stays 0 until
            // the box is answered.
            outerResult = MessageBox(w, "Outer", "Tick", MB_OKCANCEL);
        } else if (depth == 2 && !innerOpened) {
            innerOpened = true;
            innerResult = MessageBox(w, "Inner", "Tick", MB_YESNO);
            innerAnswered = true;
        } else if (depth == 3 && ++ticksInInner == 3) {
            EXPECT_EQ(activeMessageBoxText().toStdString(), "Inner");
            pressMessageBoxButton(IDNO);
        } else if (depth == 2 && innerAnswered && ++ticksInOuterAfterInner == 3) {
            EXPECT_EQ(activeMessageBoxText().toStdString(), "Outer");
            pressMessageBoxButton(IDCANCEL);
        } else if (depth == 1 && outerResult != 0) {
            KillTimer(w, 1);
            PostQuitMessage(0);
        }
        // Every path after the increment comes through here; an early return would leave depth too
        // high for later ticks.
        --depth;
        return true;
    };
    ASSERT_EQ(SetTimer(window, 1, 3, nullptr), 1);
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(maxDepth, 3);
    EXPECT_EQ(ticksInInner, 3);
    EXPECT_EQ(ticksInOuterAfterInner, 3);
    EXPECT_EQ(innerResult, IDNO);
    EXPECT_EQ(outerResult, IDCANCEL);
}

TEST_F(MessageLoopTest, SendMessageCallsTheProcedureAtOnceAndReturnsItsResult)
{
    createMainWindow();
    onMessage() = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        if (message != WM_TEST)
            return false;
        result = wParam + lParam;
        return true;
    };
    EXPECT_EQ(SendMessage(window, WM_TEST, 40, 2), 42);
    // The handler would have answered 42 here too, so 0 shows that it was not called for a handle
    // without a window.
    EXPECT_EQ(SendMessage(0x7777, WM_TEST, 40, 2), 0);
    EXPECT_EQ(PostMessage(0x7777, WM_TEST, 0, 0), FALSE) << "no such window";
}

}  // namespace

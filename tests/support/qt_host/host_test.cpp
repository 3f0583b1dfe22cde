// SPDX-License-Identifier: MIT
#include "tests/support/qt_host/host_test.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace {

// Registers a window class for each test and records what its window procedure and the dialog
// procedure receive. Each procedure stores the message first, then offers it to an optional
// handler, then falls back to the default. Records and handlers are static because the procedures
// are plain functions without a test object, so SetUp has to clear them. Actions meant for a modal
// loop are queued on Qt timers, which that loop serves while the test's own code is blocked.
constexpr char TEST_CLASS[] = "TESTWIN";

}  // namespace

std::vector<Received>& HostTest::received()
{
    static std::vector<Received> messages;
    return messages;
}

std::vector<Received>& HostTest::dialogReceived()
{
    static std::vector<Received> messages;
    return messages;
}

int HostTest::countOf(UINT message)
{
    int count = 0;
    for (const Received& r : received())
        count += r.message == message;
    return count;
}

int HostTest::dialogCountOf(UINT message)
{
    int count = 0;
    for (const Received& r : dialogReceived())
        count += r.message == message;
    return count;
}

std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>& HostTest::onMessage()
{
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> handler;
    return handler;
}

std::function<bool(HWND, UINT, WPARAM, LPARAM, BOOL&)>& HostTest::onDialogMessage()
{
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, BOOL&)> handler;
    return handler;
}

LRESULT TESTWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the handler runs, so a message sent from inside the handler comes after this
    // one in the list.
    HostTest::received().push_back({window, message, wParam, lParam});
    LRESULT result = 0;
    if (HostTest::onMessage() && HostTest::onMessage()(window, message, wParam, lParam, result))
        return result;
    return DefWindowProc(window, message, wParam, lParam);
}

BOOL TESTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    HostTest::dialogReceived().push_back({dialog, message, wParam, lParam});
    BOOL result = FALSE;
    if (HostTest::onDialogMessage() && HostTest::onDialogMessage()(dialog, message, wParam, lParam, result))
        return result;
    return FALSE;
}

void HostTest::SetUp()
{
    TempFolderTest::SetUp();
    received().clear();
    dialogReceived().clear();
    onMessage() = nullptr;
    onDialogMessage() = nullptr;
    WNDCLASS windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = TESTWNDPROC;
    windowClass.hInstance = 1;
    windowClass.hIcon = LoadIcon(1, "TESTICON");
    windowClass.hCursor = LoadCursor(0, IDC_ARROW);
    // By Windows convention a system colour serves as a brush when one is added to its index,
    // which keeps index 0 apart from "no brush".
    windowClass.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = "TESTMENU";
    windowClass.lpszClassName = TEST_CLASS;
    ASSERT_NE(RegisterClass(&windowClass), 0);
}

void HostTest::TearDown()
{
    // Destroying the window still sends messages, and a handler left in place could use locals of
    // the test body that are gone.
    onMessage() = nullptr;
    onDialogMessage() = nullptr;
    if (window && IsWindow(window))
        DestroyWindow(window);
    UnregisterClass(TEST_CLASS, 1);
    pumpPending();
    TempFolderTest::TearDown();
}

HWND HostTest::createMainWindow(DWORD style)
{
    window = CreateWindow(TEST_CLASS, "Test Window", style, 192, 160, 448, 308, 0, 0, 1, nullptr);
    return window;
}

void HostTest::whenModalOpen(std::function<void(HWND)> action, HWND besides)
{
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, action, besides] {
        const HWND top = activeModalWindow();
        QWidget* widget = widgetOf(top);
        if (!top || top == besides || !widget || !widget->isVisible())
            return;
        // Stopped before the action, which may open a modal loop of its own; a timer still running
        // there would start the action again.
        poll->stop();
        poll->deleteLater();
        action(top);
    });
    poll->start();
}

void HostTest::soon(std::function<void()> action)
{
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(action));
}

void HostTest::settle()
{
    // Pumping first lets the pending messages reach the records before they are cleared.
    pumpPending();
    received().clear();
    dialogReceived().clear();
}

void HostTest::fillClient(HWND target, COLORREF colour)
{
    HDC dc = GetDC(target);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all;
    GetClientRect(target, &all);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(target, dc);
}

QRgb HostTest::rgb(COLORREF colour)
{
    // The byte orders differ: red is 0x000000FF as a COLORREF but 0xFFFF0000 as a QRgb.
    return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

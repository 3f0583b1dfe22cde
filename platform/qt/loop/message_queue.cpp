// SPDX-License-Identifier: MIT
// The message queue: posted messages in order, WM_QUIT left for GetMessage,
// paints and timers after everything posted.
#include "platform/qt/loop/message_queue.h"

#include "platform/qt/base/program_calls.h"
#include "platform/qt/base/unattended_start.h"
#include "platform/qt/base/wake_up.h"
#include "platform/qt/base/window_table.h"
#include "platform/qt/drawing/painting.h"
#include "platform/qt/loop/session_end.h"
#include "platform/qt/windows/timers.h"
// The loop hands messages to the dialogs and their controls, and the dialogs
// run modal loops of their own (a modal loop is a message pump): the loop and
// the dialogs are the one pair of rooms that use each other.
#include "platform/qt/dialogs/controls.h"
#include "platform/qt/dialogs/dialog_manager.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <deque>

namespace qthost {

namespace {

std::deque<MSG>& postedMessages()
{
    static std::deque<MSG> queue;
    return queue;
}

void postMessageRecord(const MSG& msg)
{
    postedMessages().push_back(msg);
    wakeLoop();
}

}  // namespace

bool quitMessageQueued()
{
    const auto& queue = postedMessages();
    return std::any_of(queue.begin(), queue.end(), [](const MSG& m) { return m.message == WM_QUIT; });
}

bool takeNextMessage(MSG* msg, bool takeQuit)
{
    auto& queue = postedMessages();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->message == WM_QUIT && !takeQuit)
            continue;
        *msg = *it;
        queue.erase(it);
        return true;
    }
    return takePaintMessage(msg) || takeTimerMessage(msg);
}

LRESULT sendToWindow(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, const char* textIn, char* textOut)
{
    Window* window = findWindow(handle);
    if (!window)
        return 0;
    switch (window->kind) {
    case WindowKind::Control: return controlMessage(*window, message, wParam, lParam, textIn, textOut);
    case WindowKind::Dialog:
        if (message == WM_SETTEXT && textIn) {
            SetWindowText(handle, textIn);
            return TRUE;
        }
        if (message == WM_GETTEXT && textOut)
            return GetWindowText(handle, textOut, static_cast<int>(wParam));
        return dialogMessage(*window, message, wParam, lParam);
    case WindowKind::TopLevel:
        if (message == WM_SETTEXT && textIn) {
            SetWindowText(handle, textIn);
            return TRUE;
        }
        if (message == WM_GETTEXT && textOut)
            return GetWindowText(handle, textOut, static_cast<int>(wParam));
        return window->windowProc ? window->windowProc(handle, message, wParam, lParam) : 0;
    case WindowKind::MessageBox: return 0;
    }
    return 0;
}

LRESULT deliverMessage(const MSG& msg)
{
    const bool endsSession = isEndSessionMessage(msg);
    LRESULT result = 0;
    if (msg.message == WM_TIMER) {
        if (TIMERPROC procedure = timerProcedure(msg.hwnd, msg.wParam)) {
            procedure(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
            return 0;
        }
    }
    if (endsSession)
        beginEndSession();
    result = sendToWindow(msg.hwnd, msg.message, msg.wParam, msg.lParam, nullptr, nullptr);
    if (endsSession)
        finishEndSession();
    return result;
}

void processQtEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void waitForQtEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void runModalLoop(const std::function<bool()>& finished)
{
    while (!finished()) {
        deleteFinishedWidgets();
        MSG msg;
        if (takeNextMessage(&msg, false)) {
            deliverMessage(msg);
            // Keep Qt's input flowing even while messages keep coming.
            if (!finished())
                processQtEvents();
            continue;
        }
        waitForQtEvents();
    }
}

}  // namespace qthost

// ---------------------------------------------------------------------------
// The calls
// ---------------------------------------------------------------------------
using namespace qthost;

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window != 0 && !findWindow(window))
        return FALSE;
    MSG msg{window, message, wParam, lParam, messageTime(), {0, 0}};
    postMessageRecord(msg);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    MSG msg{0, WM_QUIT, static_cast<WPARAM>(exitCode), 0, messageTime(), {0, 0}};
    postMessageRecord(msg);
}

BOOL GetMessage(MSG* msg, HWND /*window*/, UINT /*first*/, UINT /*last*/)
{
    // The start is over: from here on the run's boxes wait for the operator.
    endUnattendedStart();
    noteMainLoopRunning(true);
    processQtEvents();
    for (;;) {
        deleteFinishedWidgets();
        if (takeNextMessage(msg, true)) {
            if (msg->message != WM_QUIT)
                return TRUE;
            noteMainLoopRunning(false);
            return FALSE;
        }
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
    return sendToWindow(window, message, wParam, lParam, nullptr, nullptr);
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPCSTR text)
{
    return sendToWindow(window, message, wParam, 0, text, nullptr);
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPSTR buffer)
{
    // A char array passed as the text of LB_ADDSTRING arrives here too: the
    // receiver decides by the message whether the buffer is read or filled.
    return sendToWindow(window, message, wParam, 0, buffer, buffer);
}

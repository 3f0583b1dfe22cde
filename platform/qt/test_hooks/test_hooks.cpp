// SPDX-License-Identifier: MIT
// The test-facing side of the host (platform/qt_host.h).
#include "platform/qt_host.h"

#include "platform/qt/base/program_calls.h"
#include "platform/qt/base/window_table.h"
#include "platform/qt/desktop/program_launch.h"
#include "platform/qt/desktop/win_ini_watch.h"
#include "platform/qt/dialogs/message_box.h"
#include "platform/qt/loop/message_queue.h"
#include "platform/qt/loop/session_end.h"
#include "platform/qt/windows/modal_windows.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>

using namespace qthost;

// Lets tests look up the host's windows and message boxes and drive its message loop by hand. The
// lookups read the window table or the topmost box anew at each call and answer null, 0 or an
// empty value when there is nothing to find. pumpPending works off what is queued, while pumpUntil
// runs the loop until a condition holds or the time runs out. The last functions pass straight on
// to their namesakes in qthost.
QWidget* widgetOf(HWND handle)
{
    const Window* window = findWindow(handle);
    return window ? window->widget.data() : nullptr;
}

QWidget* clientWidgetOf(HWND handle)
{
    const Window* window = findWindow(handle);
    if (!window)
        return nullptr;
    return window->clientWidget ? window->clientWidget.data() : window->widget.data();
}

QImage clientImage(HWND handle)
{
    const Window* window = findWindow(handle);
    // A deep copy, so later painting does not change an image a test holds on to.
    return window ? window->image.copy() : QImage();
}

HWND findWindowByTitle(const char* title)
{
    if (!title)
        return 0;
    for (HWND handle : windowHandles()) {
        const Window* window = findWindow(handle);
        // Controls are passed over, since a button may bear the same text as a title, and so are
        // windows whose destruction has begun.
        if (window && window->kind != WindowKind::Control && !window->destroying && window->text == title)
            return handle;
    }
    return 0;
}

HWND activeModalWindow()
{
    return topModalWindow();
}

int beepCount()
{
    return beepsSoFar();
}

QWidget* activeMessageBox()
{
    const OpenMessageBox* box = topMessageBox();
    return box ? box->widget : nullptr;
}

QString activeMessageBoxText()
{
    const OpenMessageBox* box = topMessageBox();
    return box ? box->text : QString();
}

QString activeMessageBoxCaption()
{
    const OpenMessageBox* box = topMessageBox();
    return box ? box->caption : QString();
}

UINT activeMessageBoxStyle()
{
    const OpenMessageBox* box = topMessageBox();
    // 0 is also the style of a plain OK box, so it does not by itself tell that no box is open.
    return box ? box->style : 0;
}

HWND activeMessageBoxOwner()
{
    const OpenMessageBox* box = topMessageBox();
    return box ? box->owner : 0;
}

QPushButton* messageBoxButton(int idResult)
{
    return topMessageBoxButton(idResult);
}

bool pressMessageBoxButton(int idResult)
{
    QPushButton* button = topMessageBoxButton(idResult);
    if (!button)
        return false;
    // True tells that the button was found; a click on a disabled button does nothing.
    button->click();
    return true;
}

bool pumpUntil(std::function<bool()> condition, int timeoutMs)
{
    if (condition())
        return true;
    QElapsedTimer clock;
    clock.start();
    // Keeps waking the loop, so that a condition outside the host (a file
    // appearing) and the deadline are seen even when nothing else happens.
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    // A tenth of the timeout, held between 1 and 10 ms: 50 gives 5, while 2000 gives 10.
    poll.start(std::clamp(timeoutMs / 10, 1, 10));
    runModalLoop([&] { return condition() || clock.elapsed() >= timeoutMs; });
    // Asked once more, so a condition that comes true right at the deadline still counts.
    return condition();
}

void pumpPending()
{
    deleteFinishedWidgets();
    // Qt events go first, as they may queue messages; the messages delivered may in turn cause Qt
    // events, which the second pass handles.
    processQtEvents();
    MSG msg;
    while (takeNextMessage(&msg, false))
        deliverMessage(msg);
    processQtEvents();
}

void startWinIniWatch()
{
    qthost::startWinIniWatch();
}

void startSessionEndWatch()
{
    qthost::startSessionEndWatch();
}

void requestSessionEnd()
{
    qthost::requestSessionEnd();
}

void setToolsFolder(const std::string& folder)
{
    qthost::setToolsFolder(folder);
}

// SPDX-License-Identifier: MIT
// The operator who starts the program again is shown the copy that runs.
#include "platform/qt/loop/come_forward.h"

#include "platform/instance_lock.h"
#include "platform/qt/base/window_table.h"
#include "platform/qt/windows/modal_windows.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWidget>

namespace qthost {

namespace {

Q_LOGGING_CATEGORY(windowLog, "casa.lookout.window", QtWarningMsg)

void toFront(QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return;  // not shown yet (still being made), or hidden on purpose
    if (widget->isMinimized())
        widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
    widget->raise();
    widget->activateWindow();
}

}  // namespace

void bringProgramForward()
{
    const std::string token = takeComeForwardToken();
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const std::vector<HWND> windows = topLevelWindowHandles();
    const Window* main = windows.empty() ? nullptr : findWindow(windows.front());
    const Window* modal = findWindow(topModalWindow());
    // A box or dialog waits for an answer: it is what must be seen and answered.
    const Window* shown = modal ? modal : main;
    if (main && main != shown)
        toFront(main->widget);
    // Wayland lets a window come forward only with an activation token from
    // the desktop: Qt hands the compositor the one in XDG_ACTIVATION_TOKEN
    // when the window asks to be activated.  The token serves that once.
    if (wayland && !token.empty())
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
    if (shown)
        toFront(shown->widget);
    if (wayland)
        qunsetenv("XDG_ACTIVATION_TOKEN");
    const char* text = shown ? shown->text.c_str() : "no window";
    if (!wayland)
        qCDebug(windowLog) << "brought forward for a second start:" << text;
    else if (!token.empty())
        qCDebug(windowLog) << "asked the compositor, with the desktop's activation token, to bring forward for a "
                              "second start:"
                           << text;
    else
        qCDebug(windowLog) << "not brought forward for a second start: Wayland needs the desktop's activation "
                              "token and the second start had none, so"
                           << text << "stays where it is";
}

}  // namespace qthost

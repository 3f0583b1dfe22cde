// SPDX-License-Identifier: MIT
// The operator who starts the program again is shown the copy that runs.
#include "platform/qt/loop/come_forward.h"

#include "platform/qt/windows/modal_windows.h"
#include "platform/qt/base/window_table.h"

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
    const std::vector<HWND> windows = topLevelWindowHandles();
    const Window* main = windows.empty() ? nullptr : findWindow(windows.front());
    const Window* modal = findWindow(topModalWindow());
    if (main)
        toFront(main->widget);
    // A box or dialog waits for an answer: it is what must be seen and answered.
    if (modal)
        toFront(modal->widget);
    qCDebug(windowLog) << "brought forward for a second start:"
                       << (modal ? modal->text.c_str() : main ? main->text.c_str() : "no window");
}

}  // namespace qthost

// SPDX-License-Identifier: MIT
#include "platform/qt/windows/window_widgets.h"

#include "platform/qt/base/window_table.h"
#include "platform/qt/drawing/painting.h"
#include "platform/qt/screen/device_pixels.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace qthost {

WindowFrameWidget::WindowFrameWidget(HWND window, Qt::WindowFlags flags) : QWidget(nullptr, flags), window_(window) {}

void WindowFrameWidget::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from hiding the frame by itself; the posted WM_CLOSE is handled
    // later, from the queue.
    event->ignore();
    if (isEnabled())
        PostMessage(window_, WM_CLOSE, 0, 0);
}

ClientAreaWidget::ClientAreaWidget(HWND window, QWidget* parent) : QWidget(parent), window_(window)
{
    // Qt then fills no background before a paint, so paintEvent has to cover the whole region it
    // is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ClientAreaWidget::paintEvent(QPaintEvent* event)
{
    const Window* record = findWindow(window_);
    if (!record)
        return;
    copyToScreen(*this, record->image, event->region());
}

bool ClientAreaWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal)
        followScreenRatio(window_);
    // The base class must see each event, the handled one too: it is what passes paints on to
    // paintEvent.
    return QWidget::event(event);
}

}  // namespace qthost

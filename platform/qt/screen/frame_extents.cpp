// SPDX-License-Identifier: MIT
#include "platform/qt/screen/frame_extents.h"

#include "platform/qt/screen/x11_frame_extents.h"

#include <QApplication>
#include <QMargins>
#include <QVariant>
#include <QWidget>

namespace qthost {

namespace {

// Where the program last put the frame of a window not shown yet.
constexpr const char* PLACED_FRAME_PROPERTY = "lookoutPlacedFrame";

bool framedByDesktop(const QWidget* window)
{
    return !(window->windowFlags() & Qt::FramelessWindowHint);
}

bool frameKnown(const QWidget* window)
{
    return window->frameGeometry() != window->geometry();
}

QMargins marginsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                    frame.bottom() - inside.bottom());
}

// The frame the window manager announces for this window, else that of a
// shown window of ours of the same kind (dialog or not), else of any.
QMargins learnedMargins(const QWidget* window)
{
    if (const auto asked = askedFrameExtents(window))
        return *asked;
    const bool dialog = window->windowType() == Qt::Dialog;
    const QWidget* other = nullptr;
    for (const QWidget* candidate : QApplication::topLevelWidgets()) {
        if (candidate == window || !candidate->isVisible() || !framedByDesktop(candidate) || !frameKnown(candidate))
            continue;
        if ((candidate->windowType() == Qt::Dialog) == dialog)
            return marginsOf(candidate);
        other = candidate;
    }
    return other ? marginsOf(other) : QMargins();
}

}  // namespace

QRect framedGeometry(const QWidget* window)
{
    if (!window)
        return QRect();
    if (frameKnown(window) || !framedByDesktop(window))
        return window->frameGeometry();
    // Until the desktop frames a window, the window's position is that of
    // its inside; the frame will go round it.
    const QMargins margins = learnedMargins(window);
    return QRect(window->pos(), window->size()).marginsAdded(margins);
}

void moveFrameTo(QWidget* window, const QPoint& position)
{
    if (!window)
        return;
    if (!window->isVisible())
        window->setProperty(PLACED_FRAME_PROPERTY, position);
    if (frameKnown(window) || !framedByDesktop(window)) {
        window->move(position);
        return;
    }
    const QMargins margins = learnedMargins(window);
    window->move(position + QPoint(margins.left(), margins.top()));
}

std::optional<QPoint> placedFrame(const QWidget* window)
{
    const QVariant placed = window ? window->property(PLACED_FRAME_PROPERTY) : QVariant();
    if (!placed.isValid())
        return std::nullopt;
    return placed.toPoint();
}

void forgetPlacedFrame(QWidget* window)
{
    if (window)
        window->setProperty(PLACED_FRAME_PROPERTY, QVariant());
}

}  // namespace qthost

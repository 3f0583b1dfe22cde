// SPDX-License-Identifier: MIT
#include "platform/qt/screen/screen_placement.h"

#include "platform/qt/screen/frame_extents.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qthost {

namespace {

// Works on one axis. In an area from 0 to 1000, a start of 900 with length 200 overhangs by 100
// and gives -100; a start of -30 gives 30; a frame already inside gives 0.
int leastShift(int start, int length, int areaStart, int areaLength)
{
    // The length is tested first: for a frame longer than the area, the overhang rule would push
    // its start out of view.
    if (length > areaLength || start < areaStart)
        return areaStart - start;
    const int overhang = (start + length) - (areaStart + areaLength);
    return overhang > 0 ? -overhang : 0;
}

}  // namespace

QPoint leastMoveOnto(const QRect& frame, const QRect& area)
{
    return QPoint(leastShift(frame.left(), frame.width(), area.left(), area.width()),
                  leastShift(frame.top(), frame.height(), area.top(), area.height()));
}

void keepOnScreen(QWidget* window)
{
    if (!window)
        return;
    const QRect frame = framedGeometry(window);
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    // No screen contains the centre when it lies off the desktop or in a gap between screens.
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QPoint shift = leastMoveOnto(frame, screen->availableGeometry());
    if (!shift.isNull())
        moveFrameTo(window, frame.topLeft() + shift);
}

void placeForShowing(QWidget* window)
{
    if (!window)
        return;
    if (const auto placed = placedFrame(window))
        moveFrameTo(window, *placed);
    // Comes after the stored position is restored, so that it is this position that gets
    // corrected, and before the forgetting, because moveFrameTo stores a position again while the
    // window is hidden.
    keepOnScreen(window);
    // Shown, the window is where the desktop puts it: the operator may move it.
    forgetPlacedFrame(window);
}

}  // namespace qthost

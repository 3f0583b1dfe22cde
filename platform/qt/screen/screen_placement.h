// SPDX-License-Identifier: MIT
// Keeping a window that opens on the screen where the operator can see it.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace qthost {

// The least move that brings a frame fully into an area; a frame larger than
// the area keeps its top-left corner (caption and menu) inside it.
QPoint leastMoveOnto(const QRect& frame, const QRect& area);

// Moves a window that is about to show, frame included, fully onto the
// screen it opens on, by the least that does it; a window already on the
// screen stays where it is.
void keepOnScreen(QWidget* window);

// Places a window just before it shows: at the frame position the program
// gave it while hidden (whatever the toolkit heard of it since), then kept
// on the screen.  The show that follows hands the window manager that
// position as the program's own, so that no placement policy of the
// manager's moves the window elsewhere.
void placeForShowing(QWidget* window);

}  // namespace qthost

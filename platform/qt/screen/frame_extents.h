// SPDX-License-Identifier: MIT
// The desktop's frame around a window before the window manager has put it
// there: a window not yet shown has no frame, so its placement would miss
// its caption and border.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace qthost {

// The window's rectangle with its frame: the frame the desktop drew, or,
// while it has none yet, the frame the desktop draws around our windows
// already shown (none when no window of ours is framed yet).
QRect framedGeometry(const QWidget* window);

// Moves the window so that its frame, as framedGeometry gives it, begins at
// this position.
void moveFrameTo(QWidget* window, const QPoint& position);

}  // namespace qthost

// SPDX-License-Identifier: MIT
// The desktop's frame around a window before the window manager has put it
// there: a window not yet shown has no frame, so its placement would miss
// its caption and border.
#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

namespace qthost {

// The window's rectangle with its frame: the frame the desktop drew, or,
// while it has none yet, the frame the desktop draws around our windows
// already shown (none when no window of ours is framed yet).
QRect framedGeometry(const QWidget* window);

// Moves the window so that its frame, as framedGeometry gives it, begins at
// this position.  A window not shown yet keeps the position for its show.
void moveFrameTo(QWidget* window, const QPoint& position);

// The frame position moveFrameTo last gave the window while it was not
// shown, until forgotten.  The toolkit's own idea of a hidden window's place
// can change meanwhile: a window manager answering the request for a frame
// tells the window the place it would give it, and that news reaches the
// toolkit whenever its events next run (inside a message box of the start,
// say) and replaces the position not yet shown.
std::optional<QPoint> placedFrame(const QWidget* window);
void forgetPlacedFrame(QWidget* window);

}  // namespace qthost

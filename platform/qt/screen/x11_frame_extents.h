// SPDX-License-Identifier: MIT
// Asking an X window manager for the frame it will draw round a window that
// it has not framed yet (_NET_REQUEST_FRAME_EXTENTS, answered in the
// window's _NET_FRAME_EXTENTS).
#pragma once

#include <QMargins>

#include <optional>

class QWidget;

namespace qthost {

// The frame the window manager announces for this window, waiting a little
// for its answer; nothing off X, without a window manager that answers, or
// when it does not answer in time.
std::optional<QMargins> askedFrameExtents(const QWidget* window);

}  // namespace qthost

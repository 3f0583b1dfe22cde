// SPDX-License-Identifier: MIT
// Geometry shared by the window manager, the dialog manager and the boxes.
#pragma once

#include "platform/qt/base/window_table.h"

#include <QPoint>
#include <QRect>

namespace qthost {

// The screen rectangle of a window's frame (a control: of the control).
QRect windowRectOnScreen(const Window& window);
// The screen position of a window's client area origin.
QPoint clientOriginOnScreen(const Window& window);
QSize clientSizeOf(const Window& window);

// Gives the activation back to an owner whose box or dialog has closed.
void activateOwner(HWND owner);

// Copies a text into a caller's buffer of bufferSize bytes, cut to fit and
// terminated; returns the number of characters copied.
int copyToBuffer(const std::string& text, char* buffer, int bufferSize);

}  // namespace qthost

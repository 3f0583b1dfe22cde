// SPDX-License-Identifier: MIT
// The service's host: the program's calls with no display at all, on
// QCoreApplication.  The main window is a record with a window procedure;
// the queue, the timers and the modal loop work as on the desktop, so that
// ticks run nested inside a prompt as they run inside a box.
#pragma once

#include "platform/winapi.h"

#include <functional>

namespace svchost {

// The window's procedure is called with the message (0 for a handle that is
// not a window).
LRESULT sendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The first window CreateWindow made that still exists, or 0.
HWND mainWindowHandle();

// Posted messages first, WM_QUIT only when takeQuit, then a pending WM_TIMER.
bool takeNextMessage(MSG* msg, bool takeQuit);
LRESULT deliverMessage(const MSG& msg);
// Until finished() holds: every message but WM_QUIT, and Qt's events between.
void runModalLoop(const std::function<bool()>& finished);
// Makes a loop waiting for Qt's events look at the queue again.
void wakeLoop();
DWORD messageTime();

// Told after each monitoring tick has run to its end (nested ones too).
void watchTicks(std::function<void()> ticked);

}  // namespace svchost

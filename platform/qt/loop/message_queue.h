// SPDX-License-Identifier: MIT
// The host's own message queue and the loops that empty it.
#pragma once

#include "platform/winapi.h"

#include <functional>

namespace qthost {

// The next message in the order GetMessage returns them: posted messages
// first (a WM_QUIT only when takeQuit is true; otherwise it stays queued),
// then a WM_PAINT for a window with something to paint, then a pending
// WM_TIMER.  False when there is none.
bool takeNextMessage(MSG* msg, bool takeQuit);
bool quitMessageQueued();

// What DispatchMessage does with a message.
LRESULT deliverMessage(const MSG& msg);
// A message sent to a window, a dialog or a control; a text travels in
// textIn (messages that take one) or is written to textOut (those that fill one).
LRESULT sendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const char* textIn, char* textOut);

// Handles the Qt events at hand without waiting.
void processQtEvents();
// Waits for at least one Qt event (input, timer, posted wake-up) and handles it.
void waitForQtEvents();

// The loop of every message box and dialog (and of tests): until finished()
// holds, dispatch every queued message except WM_QUIT, then paints, then
// timers, and in between let Qt handle its events.
void runModalLoop(const std::function<bool()>& finished);

}  // namespace qthost

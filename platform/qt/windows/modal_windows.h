// SPDX-License-Identifier: MIT
// The modal windows on the screen (dialogs and message boxes) and the owners
// they disable.
#pragma once

#include "platform/winapi.h"

namespace qthost {

// The modal windows open now, the last on top.
void pushModalWindow(HWND window);
void popModalWindow(HWND window);
HWND topModalWindow();

// A modal window disables its owner while it is open.  When it closes the
// owner is enabled again, unless the owner was disabled already when it
// opened, or a modal window opened later for the same owner is still open
// (which then enables the owner when it closes itself).
void disableOwner(HWND modal, HWND owner);
void enableOwner(HWND modal);

}  // namespace qthost

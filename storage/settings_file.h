// SPDX-License-Identifier: MIT
// The settings profile clookout.ini, section " Configuration".
#pragma once

#include "platform/winapi.h"

void loadSettings(HWND window);
// window owns the message box of a failed write (0 once the main window is
// gone), so that the main window takes no Exit or close while it is open.
void saveSettings(HWND window = 0);
// The settings as they are now, written when the operator confirms a change,
// so that a run that ends without its stop (the display's connection cut,
// the power gone) loses none.  The stop writes the same file again.
void keepSettings();

// SPDX-License-Identifier: MIT
// The settings profile clookout.ini, section " Configuration".
#pragma once

#include "platform/winapi.h"

void loadSettings(HWND window);
// window owns the message box of a failed write (0 once the main window is
// gone), so that the main window takes no Exit or close while it is open.
void saveSettings(HWND window = 0);

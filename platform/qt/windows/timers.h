// SPDX-License-Identifier: MIT
// Timers: a QTimer only marks its WM_TIMER pending (at most one per timer) and
// wakes the loop; whichever loop runs delivers it.
#pragma once

#include "platform/winapi.h"

namespace qthost {

bool takeTimerMessage(MSG* msg);
TIMERPROC timerProcedure(HWND window, UINT id);
void killWindowTimers(HWND window);

}  // namespace qthost

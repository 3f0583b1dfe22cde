// SPDX-License-Identifier: MIT
// The stop sequence of a run, by whichever path it comes (Exit, the end of
// the session, the interface unit's failure), and whether it has begun.
#pragma once

#include "platform/winapi.h"

void stopMonitoring(HWND window);
// True once the stop sequence has begun, by whichever path.
bool monitoringStopped();
// A new run begins with no stop yet (a test may run the program twice in one
// process).
void beginMonitoringRun();

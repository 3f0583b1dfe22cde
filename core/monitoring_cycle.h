// SPDX-License-Identifier: MIT
// The monitoring cycle: the start, tick and stop sequences and the
// interface-unit poll.
#pragma once

#include "core/monitoring_stop.h"  // stopMonitoring, monitoringStopped
#include "platform/winapi.h"

void startMonitoring(HWND window);
void monitorTick(HWND window);
void evaluateReadings(HWND window);
void pollInterfaceUnit();
// True when the last poll's readings came from a linked interface unit, false
// when they were the fixed ones.
bool readingsLinked();
// Repaints the readings a linked interface unit changed in the last poll.
void showNewReadings(HWND window);
// Hands the state after an evaluation to the interface unit's link.
void reportToInterfaceUnit();

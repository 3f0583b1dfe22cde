// SPDX-License-Identifier: MIT
#pragma once

#include "core/tick_snapshot.h"

// Unit failure, fire, panic, zone delays and alarms, the audible output.
void superviseAlarms(HWND window, const TickSnapshot& snapshot);

// SPDX-License-Identifier: MIT
#pragma once

#include "core/tick_snapshot.h"

// Heating, cooling and the humidifier.
void controlClimate(HWND window, const TickSnapshot& snapshot);

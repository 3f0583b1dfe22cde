// SPDX-License-Identifier: MIT
#pragma once

#include "core/monitoring_cycle.h"

// Heating, cooling and the humidifier.
void controlClimate(HWND window, const TickSnapshot& snapshot);

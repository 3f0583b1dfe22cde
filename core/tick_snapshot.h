// SPDX-License-Identifier: MIT
// What one evaluation of the tick hands to alarm supervision and climate
// control, and the parts of the panel they repaint.
#pragma once

#include "platform/winapi.h"

#include <cstdint>

// What one evaluation compares its new outputs against, taken before anything
// else of that evaluation runs.
struct TickSnapshot {
    int16_t zoneInAlarm[4];
    int16_t coolingOn;
    int16_t heatingOn;
    int16_t humidifierOn;
};

// Repaint areas of the main window's client area.
constexpr RECT ZONE_ROW_RECT = {71, 116, 379, 139};
constexpr RECT HEAT_COOL_RECT = {1, 246, 129, 269};
constexpr RECT HUMIDIFIER_RECT = {321, 246, 449, 269};

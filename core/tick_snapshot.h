// SPDX-License-Identifier: MIT
// What one evaluation of the tick hands to alarm supervision and climate
// control, and the parts of the panel they repaint.
#pragma once

#include "platform/winapi.h"
// The repaint areas: ZONE_ROW_RECT, HEAT_COOL_RECT, HUMIDIFIER_RECT, STATUS_RECT.
#include "ui/panel/panel_model.h"

#include <cstdint>

// What one evaluation compares its new outputs against, taken before anything
// else of that evaluation runs.
struct TickSnapshot {
    int16_t zoneInAlarm[4];
    int16_t coolingOn;
    int16_t heatingOn;
    int16_t humidifierOn;
};

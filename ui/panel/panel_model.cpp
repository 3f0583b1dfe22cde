// SPDX-License-Identifier: MIT
#include "ui/panel/panel_model.h"

#include "core/monitor_state.h"

// Works out from the monitor state what the panel shows, without drawing anything, so other code
// can ask the same questions and get the same answers. Flags count as on only when exactly 1.
ZoneLamp zoneLamp(const MonitorState& s, int zone)
{
    return zoneLampOf(s.zoneEnabled[zone], s.zoneTripped[zone], s.zoneInAlarm[zone]);
}

bool lampLit(ZoneLamp lamp)
{
    return lamp == ZoneLamp::Armed || lamp == ZoneLamp::Tripped || lamp == ZoneLamp::InAlarm;
}

COLORREF lampColour(ZoneLamp lamp)
{
    switch (lamp) {
    case ZoneLamp::Armed: return LAMP_GREEN;
    case ZoneLamp::Tripped: return LAMP_YELLOW;
    case ZoneLamp::InAlarm: return LAMP_RED;
    // Disabled and NotShown end here; lampLit is false for both.
    default: return RGB(255, 255, 255);
    }
}

FieldText statusField(const MonitorState& s)
{
    if (s.fireInput == 1)
        return {"Fire Detected   ", RED_TEXT};
    // All three conditions must hold: audibleOn 1 with externalInput 0 still reads as disabled.
    if (s.audibleOn == 1 && s.externalInput == 1 && s.fireInput == 0)
        return {"Audible Enabled ", GREEN_TEXT};
    return {"Audible Disabled", RED_TEXT};
}

const FieldText* heatCoolShown(const MonitorState& s)
{
    if (s.coolingOn == 1)
        return &COOLING_TEXT;
    if (s.heatingOn == 1)
        return &HEATING_TEXT;
    return nullptr;
}

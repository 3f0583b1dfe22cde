// SPDX-License-Identifier: MIT
#include "ui/panel/panel_model.h"

#include "core/monitor_state.h"

ZoneLamp zoneLamp(const MonitorState& s, int zone)
{
    if (s.zoneEnabled[zone] != 1)
        return ZoneLamp::Disabled;
    if (s.zoneTripped[zone] == 0)
        return ZoneLamp::Armed;
    if (s.zoneTripped[zone] == 1 && s.zoneInAlarm[zone] == 0)
        return ZoneLamp::Tripped;
    if (s.zoneTripped[zone] == 1 && s.zoneInAlarm[zone] == 1)
        return ZoneLamp::InAlarm;
    return ZoneLamp::NotShown;
}

bool lampLit(ZoneLamp lamp)
{
    return lamp == ZoneLamp::Armed || lamp == ZoneLamp::Tripped || lamp == ZoneLamp::InAlarm;
}

COLORREF lampColour(ZoneLamp lamp)
{
    switch (lamp) {
    case ZoneLamp::Armed:
        return LAMP_GREEN;
    case ZoneLamp::Tripped:
        return LAMP_YELLOW;
    case ZoneLamp::InAlarm:
        return LAMP_RED;
    default:
        return RGB(255, 255, 255);
    }
}

const char* lampWords(ZoneLamp lamp)
{
    switch (lamp) {
    case ZoneLamp::Disabled:
        return "disabled";
    case ZoneLamp::Armed:
        return "armed";
    case ZoneLamp::Tripped:
        return "tripped";
    case ZoneLamp::InAlarm:
        return "in alarm";
    case ZoneLamp::NotShown:
        break;
    }
    return nullptr;
}

FieldText statusField(const MonitorState& s)
{
    if (s.fireInput == 1)
        return {"Fire Detected   ", RED_TEXT};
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

// SPDX-License-Identifier: MIT
#pragma once

#include "core/monitor_state.h"
#include "core/tick_snapshot.h"
#include "platform/interface_unit/interface_unit.h"

#include <cstdint>

// The desktop notifications of the alarms, one each; zone i is ALERT_ZONE + i.
enum AlertId {
    ALERT_INTERFACE_UNIT = 1,
    ALERT_PANIC = 2,
    ALERT_FIRE = 3,
    ALERT_ZONE = 4,
};

// The on/off inputs of the alarms, taken in by the poll as the unit reports
// them (quiet until heard, quiet as the fixed readings): each reading, the
// field of the monitor state it is kept in, and whether the panel's status
// field shows it (a change repaints the field).  The report carries each in
// its reading's field (`flag` of the unit's table).
struct AlarmInput {
    UnitReading reading;
    int16_t MonitorState::*field;
    bool onStatusField;
};

inline constexpr AlarmInput ALARM_INPUTS[] = {
    {UNIT_FIRE, &MonitorState::fireInput, true},
    {UNIT_PANIC, &MonitorState::panicInput, false},
};

// Unit failure, fire, panic, zone delays and alarms, the audible output.
void superviseAlarms(HWND window, const TickSnapshot& snapshot);

// What the alarm rule says now, for those who show it (the dashboard): any
// alarm (a zone, fire or panic); a trip of the zone leads to its alarm, at
// once or after its delay; the zone's delay is running.
bool houseInAlarm(const MonitorState& s);
bool zoneGuarding(const MonitorState& s, int zone);
bool zoneCounting(const MonitorState& s, int zone);

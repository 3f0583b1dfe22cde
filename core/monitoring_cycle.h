// SPDX-License-Identifier: MIT
// The monitoring cycle: the start, tick and stop sequences and the
// interface-unit poll.
#pragma once

#include "core/monitoring_stop.h"  // stopMonitoring, monitoringStopped
#include "platform/interface_unit/interface_unit.h"
#include "platform/winapi.h"

void startMonitoring(HWND window);
void monitorTick(HWND window);
void evaluateReadings(HWND window);
void pollInterfaceUnit();
// True when the last poll's readings came from a linked interface unit, false
// when they were the fixed ones.
bool readingsLinked();
// What the last poll heard of a linked interface unit (nothing heard when
// the readings were the fixed ones): for the readings the core does not take
// in, which others (the house's history) keep as the unit reports them.
const InterfaceUnitReadings& lastUnitReadings();
// Repaints the readings a linked interface unit changed in the last poll.
void showNewReadings(HWND window);
// The state after an evaluation as the interface unit's link is told it.
SupervisorReport supervisorReport();
// Only the fields of it the monitor state holds as they are, without what
// the alarm rule makes of them (houseInAlarm, zoneGuarding, zoneCounting
// stay 0): for the house's history, at every tick.
SupervisorReport reportedState();
// Hands it to the link.
void reportToInterfaceUnit();
// Takes a report's state back into the monitor state, as the poll and the
// evaluation would have left it (a console of the service shows the
// service's panel so); true when anything changed.
bool takeReportedState(const SupervisorReport& report);

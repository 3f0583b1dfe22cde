// SPDX-License-Identifier: MIT
// The scripted host's interface unit: tests say what it has heard and read
// what the supervisor reported.  With nothing said, it has no link and the
// poll gives its fixed readings.
#pragma once

#include "platform/interface_unit/interface_unit.h"

#include <vector>

namespace scripted {

// From now on there is a link that has heard these readings (until reset()).
void linkInterfaceUnit(const InterfaceUnitReadings& readings);
// Every report the supervisor handed over while linked, in order.
const std::vector<SupervisorReport>& supervisorReports();
// The settings of the last openInterfaceUnit, and whether it was closed since.
const InterfaceUnitSettings& openedInterfaceUnit();
bool interfaceUnitClosed();
void forgetInterfaceUnit();
// A command from the dashboard, as if the link had accepted it; the core
// takes it with takeRemoteCommand.
void queueRemoteCommand(const RemoteCommand& command);

}  // namespace scripted

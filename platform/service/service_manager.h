// SPDX-License-Identifier: MIT
// The service manager's side (systemd's notify protocol, through libsystemd):
// ready after the first tick, the watchdog fed from the tick itself (a tick
// that hangs stops the pings and the manager restarts the service), one
// short line of the house's state, and the stop.  Outside a service every
// call does nothing.
#pragma once

#include <string>

namespace svchost {

// After each tick: READY=1 after the first, WATCHDOG=1 as often as the
// manager asks, STATUS= when the line changes.
void notifyTicked();
void notifyStatus(const std::string& line);
void notifyStopping();
// While no tick runs (the pause before a new try): the manager's start
// timeout is extended by that long and the watchdog fed.
void notifyWaiting(unsigned seconds);

}  // namespace svchost

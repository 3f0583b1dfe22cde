// SPDX-License-Identifier: MIT
// What tests see of the Qt host's interface-unit link.
#pragma once

struct SupervisorReport;

// Polls taken since the link was opened (one per tick, one at start).
int interfaceUnitPollCount();
// The link has a connection to the broker now.
bool interfaceUnitConnected();
// Connected, and the broker has confirmed every subscription of the readings.
bool interfaceUnitSubscribed();
// Payloads ignored so far (not a number, out of range, malformed, too long).
int interfaceUnitIgnoredCount();
// What the tick last reported (with or without a link), or nullptr before
// the first report: the service's one line of the house's state.
const SupervisorReport* lastSupervisorReport();

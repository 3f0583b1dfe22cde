// SPDX-License-Identifier: MIT
// The end of the run for the alarms' desktop notifications.
#pragma once

namespace qthost {

// Takes back every notification this run has shown or may yet be shown, as
// the program stops.  The calls go out at once; their answers are waited for
// only a short while, so that a stuck service never holds up the stop.
void withdrawAlerts();

}  // namespace qthost

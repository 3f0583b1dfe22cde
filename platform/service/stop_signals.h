// SPDX-License-Identifier: MIT
// SIGTERM and SIGINT stop the service in order: WM_ENDSESSION goes through
// the queue to the main window (whichever loop runs dispatches it, a
// prompt's inside a tick too), and once its window procedure has returned
// the process ends with 0.
#pragma once

#include "platform/winapi.h"

namespace svchost {

void startStopWatch();
// The message is the stop asked by a signal.
bool isStopMessage(const MSG& msg);
// True while the stop runs: a box then is answered at once.
bool stopRunning();
void beginStop();
[[noreturn]] void finishStop();
// The run ended on the unit's failure (its prompt was answered).
bool runEndedOnUnitFailure();

}  // namespace svchost

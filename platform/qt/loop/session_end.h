// SPDX-License-Identifier: MIT
// The end of the session: SIGTERM, SIGHUP, SIGINT, the session manager's
// request and the display going away.
#pragma once

#include "platform/winapi.h"

namespace qthost {

// From then on the first stop signal or session-end request sends
// WM_ENDSESSION through the queue to the main window; once its window
// procedure has returned from it, the process ends with code 0.  An exit
// forced while the main loop runs (Qt's, when the display goes away) sends it
// first in the same way.  SIGUSR1, from a second start, brings the program's
// window to the front.
void startSessionEndWatch();
// GetMessage tells when the main loop starts and when WM_QUIT has ended it.
void noteMainLoopRunning(bool running);
// The stop request itself, as a signal or the session manager makes it.
void requestSessionEnd();

bool isEndSessionMessage(const MSG& msg);
// Around the window procedure's handling of that WM_ENDSESSION.
void beginEndSession();
[[noreturn]] void finishEndSession();
// True while the window procedure handles it: nobody is left to answer a
// message box then, so boxes answer at once with their default button.
bool sessionEndRunning();

}  // namespace qthost

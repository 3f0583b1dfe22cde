// SPDX-License-Identifier: MIT
// The window as the console of the service that holds the house: the panel
// shows what the service's tick last reported, on the console's own clock;
// the service's prompt opens as the same box; a dialog's OK goes to the
// service.  The console never monitors, logs or writes the settings itself.
#pragma once

#include "platform/interface_unit/dashboard.h"
#include "platform/winapi.h"

// WM_CREATE of a console: the service's state on the panel.
void startConsole(HWND window);
// Its WM_TIMER: the date line, the service's state, its prompt.
void consoleTick(HWND window);
// A settings dialog confirmed in the console: what it set, for the service.
void consoleDialogConfirmed(RemoteCommandKind settings);

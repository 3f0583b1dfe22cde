// SPDX-License-Identifier: MIT
// Alarm events told to the desktop beside the log: each alarm is one desktop
// notification that stays until the alarm clears.  Neither call waits, and
// neither fails: a desktop without a notification service gets nothing.
#pragma once

#include "platform/winapi.h"

// Shows the alarm `alertId` with its text (trailing blanks are dropped) and
// the time now; a second call for an alarm still shown replaces it.
void RaiseAlert(int alertId, LPCSTR text);
// Takes the alarm's notification away again, if one is shown.
void ClearAlert(int alertId);

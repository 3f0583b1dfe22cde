// SPDX-License-Identifier: MIT
// The sounds of MessageBeep: each beep is one sound of the desktop's sound
// theme, started on a schedule a fixed spacing after the one before, and
// never waited for.
#pragma once

#include "platform/winapi.h"

namespace qthost {

// Queues the sound of one beep of this type (0 or an MB_ICON... style).
void queueBeep(UINT type);

}  // namespace qthost

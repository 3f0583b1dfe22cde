// SPDX-License-Identifier: MIT
// The sounds of MessageBeep: each beep is one sound of the desktop's sound
// theme, played one after the other, never over each other, and never
// waited for.
#pragma once

#include "platform/winapi.h"

namespace qthost {

// Queues the sound of one beep of this type (0 or an MB_ICON... style).
void queueBeep(UINT type);

}  // namespace qthost

// SPDX-License-Identifier: MIT
// The loop's wake-up and the time stamp of messages.
#pragma once

#include "platform/winapi.h"

namespace qthost {

// Makes a loop waiting in Qt's event loop look at our queue again.
void wakeLoop();

// Milliseconds since the host started, for MSG.time.
DWORD messageTime();

}  // namespace qthost

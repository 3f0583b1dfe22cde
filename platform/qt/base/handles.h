// SPDX-License-Identifier: MIT
// Handles handed out to the program: 16-bit numbers from one table, never 0,
// and never one of the small numbers that stand for system colours as brushes.
#pragma once

#include "platform/winapi.h"

namespace qthost {

HANDLE newHandle();
void freeHandle(HANDLE handle);

}  // namespace qthost

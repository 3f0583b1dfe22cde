// SPDX-License-Identifier: MIT
#include "platform/qt/base/unattended_start.h"

namespace qthost {

namespace {
// A plain flag, off until begin sets it; begins don't nest, so one end clears it.
bool unattendedStart = false;
}

void beginUnattendedStart()
{
    unattendedStart = true;
}

void endUnattendedStart()
{
    unattendedStart = false;
}

bool unattendedStartRunning()
{
    return unattendedStart;
}

}  // namespace qthost

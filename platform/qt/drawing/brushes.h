// SPDX-License-Identifier: MIT
// Brushes and the system colours of the drawing calls.
#pragma once

#include "platform/winapi.h"

namespace qthost {

// The colour of a brush: one made by CreateSolidBrush, or a system colour
// given as its index + 1 (COLOR_WINDOW + 1 is white); fallback otherwise.
COLORREF brushColour(HBRUSH brush, COLORREF fallback);
bool isBrush(HBRUSH brush);

}  // namespace qthost

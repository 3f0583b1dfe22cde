// SPDX-License-Identifier: MIT
// Brushes, system colours and the system font of the drawing calls.
#pragma once

#include "platform/winapi.h"

#include <QFont>

namespace qthost {

// The colour of a brush: one made by CreateSolidBrush, or a system colour
// given as its index + 1 (COLOR_WINDOW + 1 is white); fallback otherwise.
COLORREF brushColour(HBRUSH brush, COLORREF fallback);
bool isBrush(HBRUSH brush);

// The font that stands for the system font: a cell 16 pixels high and about
// 8 wide, drawn without smoothing as the platform's bitmap font was.
const QFont& systemFont();
constexpr int SYSTEM_CELL_HEIGHT = 16;
int systemFontAscent();

}  // namespace qthost

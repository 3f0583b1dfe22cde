// SPDX-License-Identifier: MIT
// The system font of the drawing calls, the dialogs and the boxes.
#pragma once

#include <QFont>

namespace qthost {

// The font that stands for the system font: a cell 16 pixels high and about
// 8 wide, drawn without smoothing as the platform's bitmap font was.
const QFont& systemFont();
constexpr int SYSTEM_CELL_HEIGHT = 16;
int systemFontAscent();

}  // namespace qthost

// SPDX-License-Identifier: MIT
// Accessible names of dialog controls that show no text of their own.
#pragma once

#include "platform/qt/base/window_table.h"

namespace qthost {

// A list box is named by the label just above it (the lines of a label set
// on two lines read as one), as a reader of the dialog sees it; a check box
// in a column under a heading is named with the heading and its own text
// ("Zone 2 Enable").  Other buttons are named by their own texts already.
void nameUnlabelledControls(const Window& dialog);

}  // namespace qthost

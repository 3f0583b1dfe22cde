// SPDX-License-Identifier: MIT
// The dialog manager: modal dialogs built from the program's templates.
#pragma once

#include "platform/qt/base/window_table.h"

namespace qthost {

// A message for a dialog goes to its dialog procedure; a WM_CLOSE the
// procedure leaves alone acts as Cancel.
LRESULT dialogMessage(Window& dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace qthost

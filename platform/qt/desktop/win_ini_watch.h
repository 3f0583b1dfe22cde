// SPDX-License-Identifier: MIT
// Watches win.ini in the Windows directory and tells the top-level windows.
#pragma once

namespace qthost {

// A change of win.ini posts WM_WININICHANGE(0, 0) to every top-level window.
void startWinIniWatch();

}  // namespace qthost

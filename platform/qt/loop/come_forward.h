// SPDX-License-Identifier: MIT
// A second start brings the running copy's window to the front.
#pragma once

namespace qthost {

// Raises the main window and gives it the focus, or the box or dialog that
// waits on top of it; a minimised window is restored first.
void bringProgramForward();

}  // namespace qthost

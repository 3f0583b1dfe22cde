// SPDX-License-Identifier: MIT
// An unattended start (StartMode::Unattended): nobody is at the screen to
// answer the start's messages.  Message boxes with only an OK button are then
// printed on stderr and answered with OK, and the interface unit names its
// broker there.  The start ends when the program's message loop first asks
// for a message, or when the program returns.
#pragma once

namespace qthost {

void beginUnattendedStart();
void endUnattendedStart();
bool unattendedStartRunning();

}  // namespace qthost

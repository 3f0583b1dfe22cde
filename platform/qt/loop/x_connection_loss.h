// SPDX-License-Identifier: MIT
// The X server going away while the X library is being called: the library
// ends the process from inside that call, through its I/O error handler.
#pragma once

namespace qthost {

// From then on an X connection found broken by the X library first calls
// lost, on the thread that made the call.  lost either ends the process
// itself (the stop sequence has run) or tells whether a stop already runs
// on that thread; then the call fails quietly and the stop goes on.  When
// it returns false the toolkit's own handler ends the process as before.
// Only for a program on X; does nothing elsewhere.
void watchXConnectionLoss(bool (*lost)());

}  // namespace qthost

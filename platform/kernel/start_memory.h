// SPDX-License-Identifier: MIT
// The memory a program's start used and let go of, handed back to the system
// once the start has settled (the window program's and the service's).
#pragma once

// Once, a few seconds from now, from the event loop of the calling thread.
void releaseStartMemoryLater();

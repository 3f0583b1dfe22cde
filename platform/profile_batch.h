// SPDX-License-Identifier: MIT
// Several profile calls on one file taken as one.  Between BeginProfileBatch
// and EndProfileBatch, every profile call that names the file (in any
// spelling of its name) works on one reading of it, and its writes are held:
// EndProfileBatch replaces the file once with all of them, so a crash leaves
// either the old file or the new one.  Calls outside a batch read and replace
// the file each time, as before.  Each call keeps its meaning: the same
// writes give the same bytes, with or without a batch.
#pragma once

#include "platform/winapi.h"

// Reads the file for the calls that follow.  FALSE when the file is there but
// cannot be read; the calls then give their defaults and refuse every write,
// so the file is never replaced.  A batch begun again for the same file
// nests: only the outermost end writes.
BOOL BeginProfileBatch(LPCSTR fileName);

// Ends the batch of the file and writes the file once if a call changed it.
// FALSE when that write failed (the file is left as it was) or when no batch
// was begun for the file.
BOOL EndProfileBatch(LPCSTR fileName);

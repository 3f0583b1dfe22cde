// SPDX-License-Identifier: MIT
#include "platform/kernel/start_memory.h"

#include <QTimer>

#include <malloc.h>

namespace {

// By then the start's passing work is done: the history's check of its file
// on the writer's thread, the toolkit's first font and style lookups.
constexpr int START_SETTLED_MS = 3000;

}  // namespace

void releaseStartMemoryLater()
{
    // What the start freed stays with the allocator, most of it in the
    // writer thread's own arena, which an idle program never asks for again.
    QTimer::singleShot(START_SETTLED_MS, [] { ::malloc_trim(0); });
}

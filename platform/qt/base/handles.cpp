// SPDX-License-Identifier: MIT
#include "platform/qt/base/handles.h"

#include <bitset>

namespace qthost {

namespace {

// Brush values up to 0x3F mean "system colour + 1", so handles start above.
constexpr HANDLE FIRST_HANDLE = 0x0040;

// One flag per 16-bit handle: taking and freeing one allocates nothing.
std::bitset<0x10000>& handlesInUse()
{
    static std::bitset<0x10000> inUse;
    return inUse;
}

HANDLE nextCandidate = FIRST_HANDLE;

}  // namespace

HANDLE newHandle()
{
    auto& inUse = handlesInUse();
    // Walk on from the last one given, so a freed handle is not reused at once
    // and a stale handle rarely names a new object.
    for (;;) {
        HANDLE candidate = nextCandidate;
        nextCandidate = nextCandidate == 0xFFFF ? FIRST_HANDLE : static_cast<HANDLE>(nextCandidate + 1);
        if (!inUse.test(candidate)) {
            inUse.set(candidate);
            return candidate;
        }
    }
}

void freeHandle(HANDLE handle)
{
    handlesInUse().reset(handle);
}

}  // namespace qthost

#include "platform/qt/handles.h"

#include <unordered_set>

namespace qthost {

namespace {

// Brush values up to 0x3F mean "system colour + 1", so handles start above.
constexpr HANDLE FIRST_HANDLE = 0x0040;

std::unordered_set<HANDLE>& handlesInUse()
{
    static std::unordered_set<HANDLE> inUse;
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
        if (!inUse.count(candidate)) {
            inUse.insert(candidate);
            return candidate;
        }
    }
}

void freeHandle(HANDLE handle)
{
    handlesInUse().erase(handle);
}

}  // namespace qthost

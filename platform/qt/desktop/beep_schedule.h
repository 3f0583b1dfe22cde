// SPDX-License-Identifier: MIT
// When each beep starts.  A beep is not held back until the sound before it
// has ended: a sound server with a long latency reports each end long after
// the sound was heard, and three beeps would stretch over seconds.  Each beep
// starts instead a fixed spacing after the one before (at once when the last
// was long enough ago), and a beep that would start too far ahead of now is
// dropped, so that beeps coming faster than they sound never pile up.
#pragma once

#include <cstdint>
#include <limits>

namespace qthost {

class BeepSchedule {
public:
    constexpr BeepSchedule(int spacingMs, int mostAheadMs) : spacingMs_(spacingMs), mostAheadMs_(mostAheadMs) {}

    // The wait, from nowMs, until a beep asked for at nowMs starts; -1 when
    // it is dropped.  Times only go forwards.
    int plan(std::int64_t nowMs)
    {
        const std::int64_t start = nowMs > nextFree_ ? nowMs : nextFree_;
        if (start - nowMs > mostAheadMs_)
            return -1;
        nextFree_ = start + spacingMs_;
        return static_cast<int>(start - nowMs);
    }

private:
    int spacingMs_;
    int mostAheadMs_;
    std::int64_t nextFree_ = std::numeric_limits<std::int64_t>::min() / 2;
};

}  // namespace qthost

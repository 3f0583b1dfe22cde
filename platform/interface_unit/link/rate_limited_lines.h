// SPDX-License-Identifier: MIT
// Lines on stderr about what may come in a flood (a faulty sensor, a hostile
// publisher): the first line of each kind said at once, the rest counted and
// their count said once the minute is over, and at the close, so that the
// journal is never filled.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class RateLimitedLines {
public:
    // Says the line for `unsaid` lines of one kind not said, the latest of
    // them given as `latest`.
    using CountLine = std::function<void(int unsaid, const std::string& latest)>;

    explicit RateLimitedLines(CountLine countLine);

    // True when a line of this kind may be said now; otherwise it is counted,
    // and `latest` kept for the count's line.
    bool mayTell(const std::string& kind, const std::string& latest);
    // Each poll: the count of the lines not said in the last minute; at the
    // close, whatever is not said yet.
    void tellUnsaid(bool closing = false);

    // A reason without its numbers: one kind whatever the sizes it names.
    static std::string reasonKind(const std::string& reason);

private:
    // What was said of one kind: when, and how many of it since went unsaid.
    struct Told {
        std::int64_t saidMs = 0;
        int unsaid = 0;
        std::string latest;
    };

    CountLine countLine_;
    std::map<std::string, Told> told_;  // by kind
};

// The steady clock the lines go by, in milliseconds; tests drive it.  An
// empty function returns to the program's own.
void setLineClock(std::function<std::int64_t()> clock);

// SPDX-License-Identifier: MIT
#include "platform/interface_unit/link/rate_limited_lines.h"

#include <QElapsedTimer>

#include <utility>

namespace {

// A kind is said at most once a minute.
constexpr std::int64_t LINE_MS = 60000;

// The kinds told apart; those beyond it share one entry, so a flood of new
// reasons costs no memory.
constexpr std::size_t MOST_KINDS = 32;

// One clock for every RateLimitedLines object; while empty, nowMs() uses its own timer.
std::function<std::int64_t()> lineClock;

std::int64_t nowMs()
{
    if (lineClock)
        return lineClock();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

}  // namespace

void setLineClock(std::function<std::int64_t()> clock)
{
    lineClock = std::move(clock);
}

RateLimitedLines::RateLimitedLines(CountLine countLine) : countLine_(std::move(countLine)) {}

std::string RateLimitedLines::reasonKind(const std::string& reason)
{
    std::string kind;
    // Only digits go, signs and points stay: "70 is outside 0 to 50" becomes " is outside  to ".
    for (const char c : reason)
        if (c < '0' || c > '9')
            kind += c;
    return kind;
}

bool RateLimitedLines::mayTell(const std::string& kind, const std::string& latest)
{
    const std::int64_t now = nowMs();
    auto found = told_.find(kind);
    if (found == told_.end()) {
        const std::string key = told_.size() < MOST_KINDS ? kind : std::string("other kinds");
        // Dated a minute back so that a new kind is said at once. Once the shared entry exists,
        // try_emplace returns it with its count untouched.
        found = told_.try_emplace(key, Told{now - LINE_MS, 0, latest}).first;
    }
    Told& told = found->second;
    // A count still waiting holds the line back even after the minute, until tellUnsaid() has said
    // it.
    if (now - told.saidMs >= LINE_MS && told.unsaid == 0) {
        told.saidMs = now;
        return true;
    }
    ++told.unsaid;
    told.latest = latest;
    return false;
}

void RateLimitedLines::tellUnsaid(bool closing)
{
    const std::int64_t now = nowMs();
    for (auto& [kind, told] : told_) {
        if (told.unsaid == 0 || (!closing && now - told.saidMs < LINE_MS))
            continue;
        countLine_(told.unsaid, told.latest);
        told.unsaid = 0;
        // The count's line starts a new minute: after lines at 0, 10 and 20 s, a poll at 60 s says
        // 2, and the next line is due at 120 s.
        told.saidMs = now;
    }
}

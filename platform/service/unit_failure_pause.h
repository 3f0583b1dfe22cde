// SPDX-License-Identifier: MIT
// A unit that stays unplugged must not fill the log: each run it fails
// writes its start, the unit's alert and its stop, and the service manager
// starts it again.  The service notes each failure in its folder and, before
// the next try, waits a pause that doubles with each failure in a row (one
// minute, two, four, ... up to four hours): about a dozen runs a day, and
// three dozen records.  A run that watched for an hour, or ended otherwise,
// begins the count again.
#pragma once

#include <cstdint>
#include <string>

namespace svchost {

constexpr std::int64_t FIRST_PAUSE_S = 60;
constexpr std::int64_t LONGEST_PAUSE_S = 4 * 60 * 60;
// A run this long before its failure was no failure in a row.
constexpr std::int64_t WATCHED_RUN_S = 60 * 60;

// The pause before the try after `failures` failures in a row.
std::int64_t pauseAfter(int failures);

struct FailureNote {
    int failures = 0;          // in a row; 0: no note
    std::int64_t endedAt = 0;  // the last one, seconds since the epoch
};

// The note in `folder` ("unit-failures"), or none for a missing or garbled one.
FailureNote readFailureNote(const std::string& folder);
// Written whole (a temporary file renamed over it), or not at all.
void writeFailureNote(const std::string& folder, const FailureNote& note);
void removeFailureNote(const std::string& folder);

// The note after a run that began at `startedAt` (with `before` the note
// it found) ended on the unit's failure at `now`.
FailureNote afterFailure(const FailureNote& before, std::int64_t startedAt, std::int64_t now);
// Seconds still to wait at `now`.
std::int64_t pauseLeft(const FailureNote& note, std::int64_t now);

}  // namespace svchost

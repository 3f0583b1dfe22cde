// SPDX-License-Identifier: MIT
// The records already in LOGFILE.BAK and LOGFILE.DAT, read once when the
// history begins, so that the log's past becomes events too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace history {

struct PastRecord {
    std::int64_t t;    // UTC seconds, from the record's local stamp
    std::string text;  // the event text, its trailing blanks cut
};

// The whole records of a log's text, in order; anything else (the header, a
// torn or foreign line) is passed over.
std::vector<PastRecord> parseLogRecords(const std::string& bytes);

// The log's two generations as they are now, the older first: what the
// history imports.  Reads at most a few megabytes of each.
std::string readLogPast(const std::string& folder);

}  // namespace history

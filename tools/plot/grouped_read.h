// SPDX-License-Identifier: MIT
// The plot's aggregates per column and quantity, made while walking the rows
// of one table in the order of its key.  An SQL GROUP BY on the column (a
// value computed from the time) makes SQLite sort every row of the stretch
// first, which costs three or four times the walk itself on a month of raw
// changes; walking them in key order, each quantity's rows come oldest first
// and so column after column, and one group per quantity is open at a time.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <vector>

namespace plot {

enum class Rows {
    Changes,  // the raw changes of the plotted quantities and the marks
    Hours,    // the hourly rows of the readings and the outputs
    Days,     // the day's rows of the same
    Records,  // the log's records
    // From the fourth version on, for buckets of six hours or more, every
    // quantity of a quarter or a day in one row (history/period_sums.h):
    Quarters,        // each quarter's sums of the readings and the outputs, and its records
    RecordQuarters,  // each quarter's count of records and their alarms
    DaySums,         // each day's sums of the readings and the outputs, and its records
    RecordDays,      // each day's count of records and their alarms
};

// What the rows of one quantity (or the records) in one column give.
struct Group {
    std::int64_t col = 0;
    int quantity = 0;        // 0 for the records
    std::int64_t count = 0;  // rows
    // Changes: some value was heard, and the least and greatest heard.
    // Hours and days: the least low and the greatest high (heard is true).
    bool heard = false;
    std::int64_t low = 0;
    std::int64_t high = 0;
    // The newest row's key, with its value in its low bits.  Changes: the
    // time from the stretch's start, the order (its low 16 bits), then the
    // value + 512 (0: not heard or beyond +-511) in 10 bits.  Hours and days:
    // the start, then the mean rounded + 4096 in 13 bits.
    std::int64_t lastKey = INT64_MIN;
    std::int64_t lastStart = 0;  // hours and days: the newest row's hour (a day's last hour)
    std::int64_t meanSum = 0;    // hours and days: the means' sum, in thousandths
    // Changes: a value had its alarm bit (4).  Records: 1 a zone's alarm,
    // 2 fire, 4 panic, 8 the unit's alert, among the alerts' texts.
    unsigned flags = 0;
};

// The walk's statement for `rows` in a history of schema version `version`
// (the order its key gives, so that SQLite never sorts); bind ?1 and ?2 as
// the stretch [from, to).  From the third version on, the changes' and the
// hours' walks take ?3, the time the summed hours reach: the folded
// quantities' raw changes are walked from there, their hours up to it; the
// hours' walk ?4, where the outputs' hours end (unbound: all of each); the
// changes' walk ?4, the folding's end, before which a folded quantity's raw
// changes (written late, among hours folded already) are walked too.  The
// quarters' and the days' sums hold the hours summed, as the `daily` rows do,
// and their walks hand on the records' groups (quantity 0) beside the
// quantities'.  Null when the version
// has no such rows.
const char* groupedReadSql(Rows rows, int version);

// Walks the stretch [from, to) in `columns` equal columns (the column of a
// time is (t - from) * columns / (to - from); an hour or day begun before
// `from` counts in the first) and appends one group for each column and
// quantity that has rows.  Returns SQLite's code (SQLITE_OK when done).
int readGrouped(sqlite3_stmt* walk, Rows rows, std::int64_t from, std::int64_t to, std::int64_t columns,
                std::vector<Group>& groups);

}  // namespace plot

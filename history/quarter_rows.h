// SPDX-License-Identifier: MIT
// The folded quantities' hours, kept six to a row (from the fourth version of
// the schema on): a row holds one quantity's quarter of a day, each of its
// hours (what the view `hourly` and the days are made of).  Six hours in one
// row share its key and its row's overhead, so that they take fewer bytes
// than six rows of their own did.
//
//   quarter_rows(key, low, h0_low, h0_mean, h0_spread_missing, ... h5_...)
//   key   the quarter's start / 21600 << 5 | quantity
//   low   the quarter's least
//   hN_low: hour N's least above the quarter's; hN_mean: its mean in
//         thousandths above its own least; hN_spread_missing: its greatest
//         above its least | the seconds it missed << 32.  NULL: no row for
//         that hour (nothing known, or an output that stayed off).
//
// What a long range draws of each quarter and day is beside them, every
// quantity in one row (history/period_sums.h).
#pragma once

#include "history/row_keys.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace history {

constexpr std::int64_t QUARTER_SECONDS = 6 * HOUR_SECONDS;
constexpr int QUARTER_HOURS = 6;

constexpr std::int64_t quarterOf(std::int64_t t)
{
    return std::max<std::int64_t>(t, 0) / QUARTER_SECONDS * QUARTER_SECONDS;
}

// The key of quantity `q`'s row of the quarter `t` falls in.
constexpr std::int64_t quarterKey(int q, std::int64_t t)
{
    return ((std::max<std::int64_t>(t, 0) / QUARTER_SECONDS) << HOUR_QUANTITY_BITS) | q;
}

constexpr std::int64_t quarterStart(std::int64_t key)
{
    return (key >> HOUR_QUANTITY_BITS) * QUARTER_SECONDS;
}

// One hour's sums, as the view `hourly` shows them.
struct HourSums {
    std::int64_t low = 0;
    std::int64_t meanMilli = 0;
    std::int64_t high = 0;
    std::int64_t seconds = 0;
    bool operator==(const HourSums&) const = default;
};

// A quantity's quarter: its hours, and their sums.
struct Quarter {
    std::array<std::optional<HourSums>, QUARTER_HOURS> hours;
    bool empty() const;
    // The quarter's sums over its hours (the mean weighted by their seconds).
    HourSums sums() const;
};

// The columns after the key, in the table's order.
const std::string& quarterColumnsSql();
// "(?1, ?2, ... ?20)": the key and every column, for an INSERT.
const std::string& quarterValuesSql();

// The quarter held by `statement`'s columns from `first` on (in the order of
// quarterColumnsSql()).
Quarter readQuarter(sqlite3_stmt* statement, int first);
// Binds the key and the quarter to ?1 ... ?20.
void bindQuarter(sqlite3_stmt* statement, std::int64_t key, const Quarter& quarter);

// SQL of the place (0 to 5) of the latest (earliest) of a row's hours.
std::string lastHourSlotSql();
std::string firstHourSlotSql();

// The SELECT of the view `hourly` over quarter_rows, in the order of time.
std::string hourlyViewSql();

}  // namespace history

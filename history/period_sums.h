// SPDX-License-Identifier: MIT
// What a long range draws of a quarter of a day or of a day, every quantity
// in one row (from the fourth version of the schema on): quarter_sums(key =
// the quarter's start / 21600, sums) and day_sums(key = the day's start /
// 86400, sums).  A year's draw reads 1,460 such rows, ten years' 3,650, where
// a row per quantity (the quarters' rows, the days') would be three or four
// times as many; they are the plot's, and made again from quarter_rows, daily
// and the records whenever those change.
//
// Each row also counts the records of its period: `records`, and `alarms`
// (the alarms among them, as events.alarm, or-ed), added to as each record is
// written.  `sums` is a blob of entries, one for each folded quantity, each a
// run of unsigned LEB128 numbers (the low zigzagged): the quantity's number,
// its low, its high above the low, its mean in thousandths above the low, the
// start of its latest hour (seconds after the period's start) and that hour's
// mean in thousandths above the low.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace history {

struct PeriodEntry {
    int quantity = 0;
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::int64_t meanMilli = 0;
    std::int64_t lastHour = 0;  // seconds after the period's start
    std::int64_t lastMeanMilli = 0;
    bool operator==(const PeriodEntry&) const = default;
};

// The blob of `entries` (in the order given).
std::string encodeSums(const std::vector<PeriodEntry>& entries);
// Hands each entry of a blob to `each` (the plot's walks, row after row);
// false when it is not one.
template <typename Each> bool eachSum(const void* blob, int bytes, Each each);
// The entries of a blob; false when it is not one.
bool decodeSums(const void* blob, int bytes, std::vector<PeriodEntry>& entries);

// Makes again the folded quantities' sums of the quarters and the days that
// [from, to) touches, from their hours in quarter_rows.  Returns SQLite's
// code.
int remakeSums(sqlite3* db, std::int64_t from, std::int64_t to);
// Counts a record more, with its alarm, in a period (?1 its key, ?2 the
// alarm): of quarter_sums, or of day_sums.
const char* countRecordSql(bool day);
// Counts `records` more records, with `alarms`, in the quarter and the day
// `t` falls in.  Returns SQLite's code.
int addRecords(sqlite3* db, std::int64_t t, std::int64_t records, unsigned alarms);

namespace sums_detail {

inline bool take(const unsigned char*& at, const unsigned char* end, std::uint64_t& value)
{
    if (at < end && *at < 0x80) {
        value = *at++;
        return true;
    }
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= end)
            return false;
        const unsigned char byte = *at++;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

}  // namespace sums_detail

template <typename Each> bool eachSum(const void* blob, int bytes, Each each)
{
    using sums_detail::take;
    const auto* at = static_cast<const unsigned char*>(blob);
    const unsigned char* end = at + (blob ? bytes : 0);
    PeriodEntry entry;
    while (at < end) {
        std::uint64_t q = 0, a = 0, b = 0, c = 0, d = 0, low = 0;
        if (!take(at, end, q) || q == 0 || q > 63 || !take(at, end, low) || !take(at, end, a) || !take(at, end, b) ||
            !take(at, end, c) || !take(at, end, d))
            return false;
        entry.quantity = static_cast<int>(q);
        entry.low = static_cast<std::int64_t>(low >> 1) ^ -static_cast<std::int64_t>(low & 1);
        entry.high = entry.low + static_cast<std::int64_t>(a);
        entry.meanMilli = entry.low * 1000 + static_cast<std::int64_t>(b);
        entry.lastHour = static_cast<std::int64_t>(c);
        entry.lastMeanMilli = entry.low * 1000 + static_cast<std::int64_t>(d);
        each(entry);
    }
    return true;
}

}  // namespace history

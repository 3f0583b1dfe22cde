// SPDX-License-Identifier: MIT
// How the rows of the history's tables are keyed (from the third version of
// the schema on).  Each row is found by one integer, its rowid, that holds
// what it is about and when; the rows carry little else, so that ten years
// of a house stay small.  These layouts are the files' own: never change one.
//
//   change_rows  quantity << 36 | UTC seconds << 4 | slot
//   event_rows   UTC seconds << 4 | slot
//   hour_rows    quantity << 23 | the hour's start / 3600
//
// The slot tells apart what arrived in the same second (of one quantity, or
// records), in the order of arrival.  Times before 1970 are kept as 1970.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace history {

constexpr int SLOT_BITS = 4;
constexpr std::int64_t SLOTS = std::int64_t{1} << SLOT_BITS;
constexpr int CHANGE_QUANTITY_SHIFT = 36;
constexpr std::int64_t TIME_MASK = (std::int64_t{1} << (CHANGE_QUANTITY_SHIFT - SLOT_BITS)) - 1;
constexpr int HOUR_QUANTITY_SHIFT = 23;
constexpr std::int64_t HOUR_MASK = (std::int64_t{1} << HOUR_QUANTITY_SHIFT) - 1;
constexpr std::int64_t HOUR_SECONDS = 3600;

constexpr std::int64_t keptTime(std::int64_t t)
{
    return std::clamp<std::int64_t>(t, 0, TIME_MASK);
}

// The first key of quantity `q`'s changes in second `t`.
constexpr std::int64_t changeKey(int q, std::int64_t t)
{
    return (static_cast<std::int64_t>(q) << CHANGE_QUANTITY_SHIFT) | (keptTime(t) << SLOT_BITS);
}

constexpr std::int64_t changeTime(std::int64_t key)
{
    return (key >> SLOT_BITS) & TIME_MASK;
}

constexpr int changeQuantity(std::int64_t key)
{
    return static_cast<int>(key >> CHANGE_QUANTITY_SHIFT);
}

// The first key of the records of second `t`.
constexpr std::int64_t eventKey(std::int64_t t)
{
    return keptTime(t) << SLOT_BITS;
}

constexpr std::int64_t eventTime(std::int64_t key)
{
    return key >> SLOT_BITS;
}

// The key of quantity `q`'s row of the hour that begins at `hour`.
constexpr std::int64_t hourKey(int q, std::int64_t hour)
{
    return (static_cast<std::int64_t>(q) << HOUR_QUANTITY_SHIFT) | (std::max<std::int64_t>(hour, 0) / HOUR_SECONDS);
}

constexpr std::int64_t hourStart(std::int64_t key)
{
    return (key & HOUR_MASK) * HOUR_SECONDS;
}

// The key a new row of second `first` (its first key) takes: the slot after
// the last one taken.  `newest` asks "SELECT max(key) ... WHERE key >= ?1
// AND key < ?2".  A second whose slots are all taken (only a clock set back
// over the same second again and again) passes its row on to the next.
// Returns -1 when SQLite fails.
inline std::int64_t freeKey(sqlite3_stmt* newest, std::int64_t first)
{
    for (;; first += SLOTS) {
        sqlite3_bind_int64(newest, 1, first);
        sqlite3_bind_int64(newest, 2, first + SLOTS);
        const int code = sqlite3_step(newest);
        const bool taken = code == SQLITE_ROW && sqlite3_column_type(newest, 0) != SQLITE_NULL;
        const std::int64_t last = taken ? sqlite3_column_int64(newest, 0) : 0;
        sqlite3_reset(newest);
        if (code != SQLITE_ROW)
            return -1;
        if (!taken)
            return first;
        if (last + 1 < first + SLOTS)
            return last + 1;
    }
}

// The SQL of the layouts, for the views and the plot's walks.
inline std::string changeTimeSql(const std::string& key)
{
    return "((" + key + " >> " + std::to_string(SLOT_BITS) + ") & " + std::to_string(TIME_MASK) + ")";
}

inline std::string changeKeySql(const std::string& quantity, const std::string& t)
{
    return "((" + quantity + " << " + std::to_string(CHANGE_QUANTITY_SHIFT) + ") + (" + t + " << " +
           std::to_string(SLOT_BITS) + "))";
}

inline std::string eventTimeSql(const std::string& key)
{
    return "(" + key + " >> " + std::to_string(SLOT_BITS) + ")";
}

inline std::string eventKeySql(const std::string& t)
{
    return "(" + t + " << " + std::to_string(SLOT_BITS) + ")";
}

inline std::string hourStartSql(const std::string& key)
{
    return "((" + key + " & " + std::to_string(HOUR_MASK) + ") * " + std::to_string(HOUR_SECONDS) + ")";
}

// The key of the hour numbered `hourNumber` (a start / 3600) of `quantity`.
inline std::string hourKeySql(const std::string& quantity, const std::string& hourNumber)
{
    return "((" + quantity + " << " + std::to_string(HOUR_QUANTITY_SHIFT) + ") + " + hourNumber + ")";
}

}  // namespace history

// SPDX-License-Identifier: MIT
// How the rows of the history's tables are keyed (from the third version of
// the schema on).  Each row is found by one integer, its rowid, that holds
// what it is about and when; the rows carry little else, so that ten years
// of a house stay small.  These layouts are the files' own: never change one.
//
//   change_rows  quantity << 36 | UTC seconds << 4 | slot
//   event_rows   (UTC seconds << 4 | slot) << 6 | the number of its text
//                (0: a text of its own, in its note; 63: the same, of an
//                alarm an earlier version saw in it)
//   hour_rows    the hour's start / 3600 << 5 | quantity
//
// An hour's row keeps its high above its low and the seconds it missed of
// the hour in one number, spread | missing << 32: mostly a small number of a
// byte or none.
//
// The slot tells apart what arrived in the same second (of one quantity, or
// records), in the order of arrival.  Records and hours are written in the
// order of time, so their rows are appended where their table ends and its
// pages are filled.  Times before 1970 are kept as 1970.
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
constexpr int EVENT_CODE_BITS = 6;
constexpr std::int64_t EVENT_CODE_MASK = (std::int64_t{1} << EVENT_CODE_BITS) - 1;
constexpr int OWN_TEXT = 0;
constexpr int OWN_TEXT_ALARM = static_cast<int>(EVENT_CODE_MASK);
constexpr int HOUR_QUANTITY_BITS = 5;
constexpr std::int64_t HOUR_QUANTITY_MASK = (std::int64_t{1} << HOUR_QUANTITY_BITS) - 1;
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

// The first key of the records of second `t` (slot 0, number 0).
constexpr std::int64_t eventKey(std::int64_t t)
{
    return keptTime(t) << (SLOT_BITS + EVENT_CODE_BITS);
}

constexpr std::int64_t eventTime(std::int64_t key)
{
    return key >> (SLOT_BITS + EVENT_CODE_BITS);
}

constexpr int eventCode(std::int64_t key)
{
    return static_cast<int>(key & EVENT_CODE_MASK);
}

// The key of quantity `q`'s row of the hour that begins at `hour`.
constexpr std::int64_t hourKey(int q, std::int64_t hour)
{
    return ((std::max<std::int64_t>(hour, 0) / HOUR_SECONDS) << HOUR_QUANTITY_BITS) | q;
}

constexpr std::int64_t hourStart(std::int64_t key)
{
    return (key >> HOUR_QUANTITY_BITS) * HOUR_SECONDS;
}

constexpr int hourQuantity(std::int64_t key)
{
    return static_cast<int>(key & HOUR_QUANTITY_MASK);
}

constexpr std::int64_t spreadMissing(std::int64_t spread, std::int64_t missing)
{
    return (spread & 0xFFFFFFFF) | (missing << 32);
}

// The key a new row of second `first` (its first key) takes: the slot after
// the last one taken, slots `step` apart.  `newest` asks "SELECT max(key)
// ... WHERE key >= ?1 AND key < ?2".  A second whose slots are all taken
// (only a clock set back over the same second again and again) passes its
// row on to the next.  Returns -1 when SQLite fails.
inline std::int64_t freeKey(sqlite3_stmt* newest, std::int64_t first, std::int64_t step = 1)
{
    for (;; first += SLOTS * step) {
        sqlite3_bind_int64(newest, 1, first);
        sqlite3_bind_int64(newest, 2, first + SLOTS * step);
        const int code = sqlite3_step(newest);
        const bool taken = code == SQLITE_ROW && sqlite3_column_type(newest, 0) != SQLITE_NULL;
        const std::int64_t last = taken ? sqlite3_column_int64(newest, 0) : 0;
        sqlite3_reset(newest);
        if (code != SQLITE_ROW)
            return -1;
        if (!taken)
            return first;
        const std::int64_t next = first + ((last - first) / step + 1) * step;
        if (next < first + SLOTS * step)
            return next;
    }
}

// The key of a record of second `t` with the text numbered `code`.
inline std::int64_t freeEventKey(sqlite3_stmt* newest, std::int64_t t, int code)
{
    const std::int64_t slot = freeKey(newest, eventKey(t), EVENT_CODE_MASK + 1);
    return slot < 0 ? slot : slot | code;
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
    return "(" + key + " >> " + std::to_string(SLOT_BITS + EVENT_CODE_BITS) + ")";
}

inline std::string eventCodeSql(const std::string& key)
{
    return "(" + key + " & " + std::to_string(EVENT_CODE_MASK) + ")";
}

inline std::string eventKeySql(const std::string& t)
{
    return "(" + t + " << " + std::to_string(SLOT_BITS + EVENT_CODE_BITS) + ")";
}

inline std::string hourStartSql(const std::string& key)
{
    return "((" + key + " >> " + std::to_string(HOUR_QUANTITY_BITS) + ") * " + std::to_string(HOUR_SECONDS) + ")";
}

inline std::string hourQuantitySql(const std::string& key)
{
    return "(" + key + " & " + std::to_string(HOUR_QUANTITY_MASK) + ")";
}

inline std::string spreadSql(const std::string& spreadMissing)
{
    return "(" + spreadMissing + " & 4294967295)";
}

// The first key of the hour numbered `hourNumber` (a start / 3600).
inline std::string hourKeySql(const std::string& hourNumber)
{
    return "((" + hourNumber + ") << " + std::to_string(HOUR_QUANTITY_BITS) + ")";
}

}  // namespace history

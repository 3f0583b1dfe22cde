// SPDX-License-Identifier: MIT
#include "tools/plot/grouped_read.h"

#include <algorithm>
#include <array>

namespace plot {

namespace {

// The quantities of the walks: those the plot draws or marks, the zones,
// fire, panic, the unit, the running state and the clock's jumps back.
#define LOOKOUT_CHANGED_QUANTITIES "(1, 2, 3, 5, 7, 8, 9, 12, 13, 14, 15, 16, 17, 19, 21, 22)"
// The readings and the outputs that are folded into hours and days.
#define LOOKOUT_FOLDED_QUANTITIES "(1, 2, 7, 8, 9)"

// The first version keyed the changes and the hours by time first.
const char* const CHANGES_BY_TIME =
    "SELECT quantity, t, seq, value FROM changes WHERE t >= ?1 AND t < ?2 AND quantity IN " LOOKOUT_CHANGED_QUANTITIES
    " ORDER BY t";
const char* const CHANGES_BY_QUANTITY =
    "SELECT quantity, t, seq, value FROM changes WHERE t >= ?1 AND t < ?2 AND quantity IN " LOOKOUT_CHANGED_QUANTITIES
    " ORDER BY quantity, t";
const char* const HOURS_BY_TIME = "SELECT quantity, hour, low, high, mean_milli FROM hourly WHERE hour > ?1 - 3600 AND "
                                  "hour < ?2 AND quantity IN " LOOKOUT_FOLDED_QUANTITIES " ORDER BY hour";
const char* const HOURS_BY_QUANTITY =
    "SELECT quantity, hour, low, high, mean_milli FROM hourly WHERE hour > ?1 - 3600 AND hour < ?2 AND quantity "
    "IN " LOOKOUT_FOLDED_QUANTITIES " ORDER BY quantity, hour";
const char* const DAYS = "SELECT quantity, day, low, high, mean_milli FROM daily WHERE day > ?1 - 86400 AND day < ?2 "
                         "AND quantity IN " LOOKOUT_FOLDED_QUANTITIES " ORDER BY quantity, day";
// The alarms' texts, looked at only for the records that say they are an
// alert (from the second version on), or for all of them before.
#define LOOKOUT_ALARM_TEXTS                                                                                            \
    "(text LIKE 'Alarm Zone % in alarm%') + 2 * (text LIKE 'Fire Alarm Detected%') +"                                  \
    " 4 * (text LIKE 'Panic Alarm%') + 8 * (text LIKE 'Interface Unit Alert%')"
const char* const RECORDS_UNFLAGGED =
    "SELECT 0, t, " LOOKOUT_ALARM_TEXTS " FROM events WHERE t >= ?1 AND t < ?2 ORDER BY t";
const char* const RECORDS = "SELECT 0, t, CASE WHEN alert THEN " LOOKOUT_ALARM_TEXTS " ELSE 0 END FROM events"
                            " WHERE t >= ?1 AND t < ?2 ORDER BY t";

constexpr int VALUE_OFFSET = 512;
constexpr int LARGEST_QUANTITY = 31;

}  // namespace

const char* groupedReadSql(Rows rows, int version)
{
    switch (rows) {
    case Rows::Changes: return version >= 2 ? CHANGES_BY_QUANTITY : CHANGES_BY_TIME;
    case Rows::Hours: return version >= 2 ? HOURS_BY_QUANTITY : HOURS_BY_TIME;
    case Rows::Days: return version >= 2 ? DAYS : nullptr;
    case Rows::Records: return version >= 2 ? RECORDS : RECORDS_UNFLAGGED;
    }
    return nullptr;
}

int readGrouped(sqlite3_stmt* walk, Rows rows, std::int64_t from, std::int64_t to, std::int64_t columns,
                std::vector<Group>& groups)
{
    const std::int64_t length = to - from;
    // The group open for each quantity: its rows come oldest first, so a row
    // in another column closes it.
    std::array<Group, LARGEST_QUANTITY + 1> open;
    std::array<bool, LARGEST_QUANTITY + 1> isOpen{};
    auto close = [&](int q) {
        if (!isOpen[q])
            return;
        isOpen[q] = false;
        if (rows == Rows::Days)
            open[q].lastStart += 86400 - 3600;
        groups.push_back(open[q]);
    };

    sqlite3_reset(walk);
    sqlite3_bind_int64(walk, 1, from);
    sqlite3_bind_int64(walk, 2, to);
    int code;
    while ((code = sqlite3_step(walk)) == SQLITE_ROW) {
        const int q = rows == Rows::Records ? 0 : sqlite3_column_int(walk, 0);
        if (q < 0 || q > LARGEST_QUANTITY)
            continue;
        const std::int64_t t = sqlite3_column_int64(walk, 1);
        if (t >= to)
            continue;  // outside what was asked for: none such is walked
        const std::int64_t col = (std::max(t, from) - from) * columns / length;
        Group& group = open[q];
        if (isOpen[q] && group.col != col)
            close(q);
        if (!isOpen[q]) {
            group = Group{};
            group.col = col;
            group.quantity = q;
            isOpen[q] = true;
        }
        ++group.count;
        switch (rows) {
        case Rows::Changes: {
            const bool heard = sqlite3_column_type(walk, 3) != SQLITE_NULL;
            std::int64_t valueCode = 0;
            if (heard) {
                const std::int64_t value = sqlite3_column_int64(walk, 3);
                group.low = group.heard ? std::min(group.low, value) : value;
                group.high = group.heard ? std::max(group.high, value) : value;
                group.heard = true;
                if (value & 4)
                    group.flags |= 1;
                if (value >= -(VALUE_OFFSET - 1) && value <= VALUE_OFFSET - 1)
                    valueCode = value + VALUE_OFFSET;
            }
            const std::int64_t seq = sqlite3_column_int64(walk, 2);
            group.lastKey = std::max(group.lastKey, ((t - from) * 65536 + (seq & 65535)) * 1024 + valueCode);
            break;
        }
        case Rows::Hours:
        case Rows::Days: {
            const std::int64_t low = sqlite3_column_int64(walk, 2);
            const std::int64_t high = sqlite3_column_int64(walk, 3);
            const std::int64_t mean = sqlite3_column_int64(walk, 4);
            group.low = group.heard ? std::min(group.low, low) : low;
            group.high = group.heard ? std::max(group.high, high) : high;
            group.heard = true;
            group.lastStart = group.count == 1 ? t : std::max(group.lastStart, t);
            group.meanSum += mean;
            group.lastKey = std::max(group.lastKey, t * 8192 + (mean + 500) / 1000 + 4096);
            break;
        }
        case Rows::Records: group.flags |= static_cast<unsigned>(sqlite3_column_int(walk, 2)); break;
        }
    }
    for (int q = 0; q <= LARGEST_QUANTITY; ++q)
        close(q);
    sqlite3_reset(walk);
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

}  // namespace plot

// SPDX-License-Identifier: MIT
#include "history/quarter_rows.h"

#include <algorithm>

namespace history {

namespace {

// Packs six hours of one quantity into one table row and unpacks them, in C++ and in SQL.
// bindQuarter stores each hour as offsets from the quarter's low; readQuarter, lastHourMeanSql and
// hourlyViewSql each undo that arithmetic, so a change to the packing must reach them all. The
// column order of quarterColumnsSql must likewise match the parameter numbers in bindQuarter. An
// hour's low column being NULL is what marks the hour as absent.
std::string hourColumn(int hour, const char* what)
{
    return "h" + std::to_string(hour) + "_" + what;
}

// A CASE over the hours, latest (or earliest) first, giving `value(hour)`
// for the first one the row has.
template <typename Value> std::string overHours(bool latestFirst, Value value)
{
    // CASE takes the first branch that holds, so the order of the branches alone picks the latest
    // or earliest hour. There is no ELSE, so a row without hours gives NULL.
    std::string sql = "CASE";
    for (int i = 0; i < QUARTER_HOURS; ++i) {
        const int hour = latestFirst ? QUARTER_HOURS - 1 - i : i;
        sql += " WHEN " + hourColumn(hour, "low") + " IS NOT NULL THEN " + value(hour);
    }
    return sql + " END";
}

}  // namespace

bool Quarter::empty() const
{
    return std::none_of(hours.begin(), hours.end(), [](const auto& hour) { return hour.has_value(); });
}

HourSums Quarter::sums() const
{
    // A quarter without hours gives zeros throughout, so callers that must tell it from real zeros
    // need empty().
    HourSums sums;
    bool any = false;
    std::int64_t weighted = 0;
    for (const auto& hour : hours) {
        if (!hour)
            continue;
        sums.low = any ? std::min(sums.low, hour->low) : hour->low;
        sums.high = any ? std::max(sums.high, hour->high) : hour->high;
        sums.seconds += hour->seconds;
        weighted += hour->meanMilli * hour->seconds;
        any = true;
    }
    sums.meanMilli = sums.seconds > 0 ? weighted / sums.seconds : sums.low * 1000;
    return sums;
}

const std::string& quarterColumnsSql()
{
    // Built once, on the first call; the static keeps the returned reference valid afterwards.
    static const std::string columns = [] {
        std::string made = "low";
        for (int hour = 0; hour < QUARTER_HOURS; ++hour)
            for (const char* what : {"low", "mean", "spread_missing"})
                made += ", " + hourColumn(hour, what);
        return made;
    }();
    return columns;
}

const std::string& quarterValuesSql()
{
    static const std::string values = [] {
        std::string made = "(?1";
        // The last number is 2 + 3 * 6 = 20: the key, the quarter's low and three values for each
        // hour.
        for (int i = 2; i <= 2 + 3 * QUARTER_HOURS; ++i)
            made += ", ?" + std::to_string(i);
        return made + ")";
    }();
    return values;
}

Quarter readQuarter(sqlite3_stmt* statement, int first)
{
    Quarter quarter;
    const std::int64_t quarterLow = sqlite3_column_int64(statement, first);
    for (int hour = 0; hour < QUARTER_HOURS; ++hour) {
        // Skips the quarter's low and three columns for each earlier hour: with first at 1, hour 2
        // starts at column 8.
        const int column = first + 1 + 3 * hour;
        if (sqlite3_column_type(statement, column) == SQLITE_NULL)
            continue;
        HourSums sums;
        sums.low = quarterLow + sqlite3_column_int64(statement, column);
        sums.meanMilli = sums.low * 1000 + sqlite3_column_int64(statement, column + 1);
        const std::int64_t spreadMissing = sqlite3_column_int64(statement, column + 2);
        // Two numbers share this column: 600 << 32 | 3 means a high 3 above the low and 600
        // seconds missed, so 3000 seconds known.
        sums.high = sums.low + (spreadMissing & 0xFFFFFFFF);
        sums.seconds = HOUR_SECONDS - (spreadMissing >> 32);
        quarter.hours[hour] = sums;
    }
    return quarter;
}

void bindQuarter(sqlite3_stmt* statement, std::int64_t key, const Quarter& quarter)
{
    // The sums come first because each hour's low is stored as its distance from the quarter's.
    const HourSums all = quarter.sums();
    sqlite3_bind_int64(statement, 1, key);
    sqlite3_bind_int64(statement, 2, all.low);
    for (int hour = 0; hour < QUARTER_HOURS; ++hour) {
        // Parameters count from 1, with the key and low in the first two, so hour 0 starts at ?3
        // and hour 5 ends at ?20.
        const int at = 3 + 3 * hour;
        const auto& sums = quarter.hours[hour];
        if (!sums) {
            for (int i = 0; i < 3; ++i)
                sqlite3_bind_null(statement, at + i);
            continue;
        }
        sqlite3_bind_int64(statement, at, sums->low - all.low);
        // A mean below the hour's own low is stored as 0, so this offset is not negative.
        sqlite3_bind_int64(statement, at + 1, std::max<std::int64_t>(sums->meanMilli - sums->low * 1000, 0));
        sqlite3_bind_int64(statement, at + 2, spreadMissing(sums->high - sums->low, HOUR_SECONDS - sums->seconds));
    }
}

std::string lastHourSlotSql()
{
    return overHours(true, [](int hour) { return std::to_string(hour); });
}

std::string firstHourSlotSql()
{
    return overHours(false, [](int hour) { return std::to_string(hour); });
}

std::string lastHourMeanSql()
{
    // Both lows are added back before the scaling, as the stored mean counts from the hour's own
    // low: lows of 20 and 1 with a stored 500 give 21500.
    return overHours(
        true, [](int hour) { return "(low + " + hourColumn(hour, "low") + ") * 1000 + " + hourColumn(hour, "mean"); });
}

std::string hourlyViewSql()
{
    std::string sql;
    for (int hour = 0; hour < QUARTER_HOURS; ++hour) {
        // The hour's true low, on which the mean and the high below are built.
        const std::string low = "(low + " + hourColumn(hour, "low") + ")";
        const std::string spreadMissing = hourColumn(hour, "spread_missing");
        // One SELECT for each hour turns a packed row into up to six. The literals 4294967295 and
        // 3600 repeat the mask and hour length of readQuarter and must change with them. The
        // brackets around the bit operations are needed because SQLite binds + and - tighter than
        // & and >>.
        sql += std::string(hour == 0 ? "" : " UNION ALL ") + "SELECT CAST((key >> " +
               std::to_string(HOUR_QUANTITY_BITS) + ") * " + std::to_string(QUARTER_SECONDS) + " + " +
               std::to_string(hour * HOUR_SECONDS) + " AS INTEGER) AS hour, key & " +
               std::to_string(HOUR_QUANTITY_MASK) + " AS quantity, " + low + " AS low, " + low + " * 1000 + " +
               hourColumn(hour, "mean") + " AS mean_milli, " + low + " + (" + spreadMissing +
               " & 4294967295) AS high, 3600 - (" + spreadMissing + " >> 32) AS seconds FROM quarter_rows WHERE " +
               hourColumn(hour, "low") + " IS NOT NULL";
    }
    // In the order of time, as the hours' rows of their own were read.
    return sql + " ORDER BY hour, quantity";
}

}  // namespace history

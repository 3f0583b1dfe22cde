// SPDX-License-Identifier: MIT
#include "tools/plot/grouped_read.h"

#include "history/period_sums.h"
#include "history/quantities.h"
#include "history/quarter_rows.h"
#include "history/row_keys.h"
#include "history/schema.h"
#include "storage/event_texts.h"

#include <algorithm>
#include <array>
#include <string>

namespace plot {

namespace {

using namespace history;

// The quantities of the walks: those the plot draws or marks, the zones,
// fire, panic, the unit, the running state and the clock's jumps back.
bool walked(int q)
{
    return plotted(q) || marked(q) || q == RUNNING || q == CLOCK_BACK;
}

// The alarms' texts, looked at only for the records that say they are an
// alert (the second version), or for all of them before.  The texts the
// first versions wrote are theirs, and stay as they were.
#define LOOKOUT_ALARM_TEXTS                                                                                            \
    "(text LIKE 'Alarm Zone % in alarm%') + 2 * (text LIKE 'Fire Alarm Detected%') +"                                  \
    " 4 * (text LIKE 'Panic Alarm%') + 8 * (text LIKE 'Interface Unit Alert%')"
const char* const RECORDS_UNFLAGGED =
    "SELECT 0, t, " LOOKOUT_ALARM_TEXTS " FROM events WHERE t >= ?1 AND t < ?2 ORDER BY t";
const char* const RECORDS_FLAGGED = "SELECT 0, t, CASE WHEN alert THEN " LOOKOUT_ALARM_TEXTS " ELSE 0 END FROM events"
                                    " WHERE t >= ?1 AND t < ?2 ORDER BY t";

// The walks of a file of the first two versions: the first keyed the
// changes and the hours by time first, the second by quantity first.
std::string tableWalk(Rows rows, int version)
{
    const std::string order = version >= 2 ? "quantity, " : "";
    switch (rows) {
    case Rows::Changes:
        return "SELECT quantity, t, seq, value FROM changes WHERE t >= ?1 AND t < ?2 AND quantity IN " +
               quantityList(walked) + " ORDER BY " + order + "t";
    case Rows::Hours:
        return "SELECT quantity, hour, low, high, mean_milli FROM hourly WHERE hour > ?1 - 3600 AND hour < ?2 AND "
               "quantity IN " +
               quantityList(foldedAndPlotted) + " ORDER BY " + order + "hour";
    case Rows::Days:
        return "SELECT quantity, day, low, high, mean_milli FROM daily WHERE day > ?1 - 86400 AND day < ?2 AND "
               "quantity IN " +
               quantityList(foldedAndPlotted) + " ORDER BY quantity, day";
    case Rows::Records: return version >= 2 ? RECORDS_FLAGGED : RECORDS_UNFLAGGED;
    case Rows::Quarters:
    case Rows::RecordQuarters:
    case Rows::DaySums:
    case Rows::RecordDays: return "";
    }
    return "";
}

// The walks of the third version: each quantity's rows are one range of
// rowids (history/row_keys.h), walked quantity by quantity; a record's alarm
// is its text's, by its number.
std::string keyWalk(Rows rows, int version)
{
    // Where the hours (or quarters) of quantity `key` end: ?3 for the
    // readings, ?4 for the outputs (unbound: none end).
    const std::string hoursUntil = "CASE WHEN " + hourQuantitySql("key") + " IN " + quantityList(foldedAsReading) +
                                   " THEN coalesce(?3, ?2 + 3599) ELSE coalesce(?4, ?2 + 3599) END";
    // The rows of the stretch's quarters that begin before `end`.
    auto quarterRange = [](const std::string& end) {
        return " FROM quarter_rows WHERE key >= ((?1 / " + std::to_string(QUARTER_SECONDS) + ") << " +
               std::to_string(HOUR_QUANTITY_BITS) + ") AND key < (((" + end + " + " +
               std::to_string(QUARTER_SECONDS - 1) + ") / " + std::to_string(QUARTER_SECONDS) + ") << " +
               std::to_string(HOUR_QUANTITY_BITS) + ")";
    };
    switch (rows) {
    case Rows::Changes: {
        // ?3, when bound: where the folded quantities' raw changes are
        // walked from (before it, their summed hours serve), and ?4 the
        // folding's end: a change before it was written late, among hours
        // folded already, and is walked too.
        const std::string select = "SELECT q.id, " + changeTimeSql("c.key") + ", c.key & " + std::to_string(SLOTS - 1) +
                                   ", c.value FROM quantities q JOIN change_rows c ON ";
        const std::string foldedIds = quantityList(version >= 4 ? folded : foldedAsReading);
        std::string walk =
            select + "c.key >= " +
            changeKeySql("q.id", "CASE WHEN q.id IN " + foldedIds + " THEN max(?1, coalesce(?3, ?1)) ELSE ?1 END") +
            " AND c.key < " + changeKeySql("q.id", "?2") + " WHERE q.id IN " + quantityList(walked);
        walk += " ORDER BY q.id, c.key";
        // Each quantity's late rows come before its others, oldest first.
        if (version >= 4)
            walk = "SELECT * FROM (" + select + "c.key >= " + changeKeySql("q.id", "?1") + " AND c.key < " +
                   changeKeySql("q.id", "min(?2, coalesce(?4, ?1))") + " WHERE q.id IN " + foldedIds +
                   " ORDER BY q.id, c.key) UNION ALL SELECT * FROM (" + walk + ")";
        return walk;
    }
    case Rows::Hours:
        if (version >= 4)
            // Six hours to a row, each handed on by the walk (readGrouped)
            // while it begins before the row's last column, the end.
            return "SELECT key, " + quarterColumnsSql() + ", " + hoursUntil + quarterRange("?2") + " AND " +
                   hourQuantitySql("key") + " IN " + quantityList(foldedAndPlotted) + " ORDER BY key";
        // An hour begun before ?1 counts in the first column.
        // Hours are keyed by time first: each quantity's rows come oldest
        // first too.  ?3 and ?4, when bound: where the readings' and the
        // outputs' hours end (after it, their raw changes serve).
        return "SELECT " + hourQuantitySql("key") + ", " + hourStartSql("key") + ", low, low + " +
               spreadSql("spread_missing") +
               ", low * 1000 + mean_above_low FROM hour_rows WHERE key >= " + hourKeySql("?1 / 3600") + " AND key < " +
               hourKeySql("(?2 + 3599) / 3600") + " AND " + hourQuantitySql("key") + " IN " +
               quantityList(foldedAndPlotted) + " AND key < " + hourKeySql(hoursUntil + " / 3600") + " ORDER BY key";
    case Rows::Quarters:
        // A quarter's sums are those of its hours up to where the summing
        // stands, and the summing never leaves a later hour in it: a quarter
        // begun before the summing's end is all of the quantities' hours
        // there, and a later one has only its records.
        return "SELECT key, sums, records, alarms FROM quarter_sums WHERE key >= ?1 / 21600 AND key < (?2 + 21599) / "
               "21600 ORDER BY key";
    case Rows::RecordQuarters:
        return "SELECT 0, key * 21600, alarms, records FROM quarter_sums WHERE key >= ?1 / 21600 AND key < (?2 + "
               "21599) / 21600 AND records > 0 ORDER BY key";
    case Rows::DaySums:
        return "SELECT key, sums, records, alarms FROM day_sums WHERE key >= ?1 / 86400 AND key < (?2 + 86399) / "
               "86400 ORDER BY key";
    case Rows::RecordDays:
        return "SELECT 0, key * 86400, alarms, records FROM day_sums WHERE key >= ?1 / 86400 AND key < (?2 + 86399) "
               "/ 86400 AND records > 0 ORDER BY key";
    case Rows::Days: return tableWalk(rows, 3);
    case Rows::Records: {
        // A record's alarm by the number of its text (the event texts' own
        // alarm kinds); a text of its own has none, unless an earlier
        // version saw one in it (then its note says which).
        const std::string code = eventCodeSql("e.key");
        std::string alarm = "CASE " + code + " WHEN " + std::to_string(OWN_TEXT_ALARM) +
                            " THEN coalesce((SELECT alarm FROM event_notes n WHERE n.key = e.key), 0)";
        for (const EventText& text : EVENT_TEXTS)
            if (text.alarm != ALARM_NONE)
                alarm += " WHEN " + std::to_string(text.code) + " THEN " + std::to_string(text.alarm);
        return "SELECT 0, " + eventTimeSql("e.key") + ", " + alarm +
               " ELSE 0 END FROM event_rows e WHERE e.key >= " + eventKeySql("?1") + " AND e.key < " +
               eventKeySql("?2") + " ORDER BY e.key";
    }
    }
    return "";
}

constexpr int VALUE_OFFSET = 512;
constexpr int LARGEST_QUANTITY = 31;

}  // namespace

const char* groupedReadSql(Rows rows, int version)
{
    if (version < 1 || (rows == Rows::Days && version < 2) ||
        ((rows == Rows::Quarters || rows == Rows::RecordQuarters || rows == Rows::DaySums ||
          rows == Rows::RecordDays) &&
         version < 4))
        return nullptr;
    static const std::array<std::array<std::string, 8>, SCHEMA_VERSION> walks = [] {
        std::array<std::array<std::string, 8>, SCHEMA_VERSION> made;
        for (int v = 1; v <= SCHEMA_VERSION; ++v)
            for (const Rows r : {Rows::Changes, Rows::Hours, Rows::Days, Rows::Records, Rows::Quarters,
                                 Rows::RecordQuarters, Rows::DaySums, Rows::RecordDays})
                made[v - 1][static_cast<int>(r)] = v >= 3 ? keyWalk(r, v) : tableWalk(r, v);
        return made;
    }();
    return walks[std::min(version, SCHEMA_VERSION) - 1][static_cast<int>(rows)].c_str();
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

    // One row of the walk (of quantity `q` at `t`) into its column's group.
    auto take = [&](int q, std::int64_t t) -> Group& {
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
        return group;
    };
    auto summed = [](Group& group, std::int64_t t, std::int64_t low, std::int64_t high, std::int64_t mean,
                     std::int64_t lastStart, std::int64_t lastMean) {
        group.low = group.heard ? std::min(group.low, low) : low;
        group.high = group.heard ? std::max(group.high, high) : high;
        group.heard = true;
        group.lastStart = group.count == 1 ? lastStart : std::max(group.lastStart, lastStart);
        group.meanSum += mean;
        group.lastKey = std::max(group.lastKey, lastStart * 8192 + (lastMean + 500) / 1000 + 4096);
        (void)t;
    };
    // The fourth version's hours come six to a row: its key, its columns
    // (history/quarter_rows.h) and where the quantity's hours end.
    const bool hoursInQuarters = rows == Rows::Hours && sqlite3_column_count(walk) > 5;
    // The quarters' and days' rows: every quantity (or the records) of one
    // in a blob.
    const bool periodRows =
        rows == Rows::Quarters || rows == Rows::RecordQuarters || rows == Rows::DaySums || rows == Rows::RecordDays;
    const std::int64_t period = rows == Rows::DaySums || rows == Rows::RecordDays ? 86400 : QUARTER_SECONDS;

    sqlite3_reset(walk);
    sqlite3_bind_int64(walk, 1, from);
    sqlite3_bind_int64(walk, 2, to);
    int code;
    while ((code = sqlite3_step(walk)) == SQLITE_ROW) {
        if (hoursInQuarters) {
            const std::int64_t key = sqlite3_column_int64(walk, 0);
            const int q = hourQuantity(key);
            const std::int64_t start = quarterStart(key);
            const std::int64_t until = sqlite3_column_int64(walk, sqlite3_column_count(walk) - 1);
            const Quarter quarter = readQuarter(walk, 1);
            for (int hour = 0; hour < QUARTER_HOURS; ++hour) {
                const std::int64_t t = start + hour * HOUR_SECONDS;
                const auto& sums = quarter.hours[hour];
                // An hour begun before `from` counts in the first column.
                if (!sums || t + HOUR_SECONDS <= from || t >= to || t >= until)
                    continue;
                summed(take(q, t), t, sums->low, sums->high, sums->meanMilli, t, sums->meanMilli);
            }
            continue;
        }
        if (periodRows) {
            const std::int64_t t = sqlite3_column_int64(walk, 0) * period;
            if (t >= to)
                continue;
            eachSum(sqlite3_column_blob(walk, 1), sqlite3_column_bytes(walk, 1), [&](const PeriodEntry& entry) {
                if (entry.quantity <= LARGEST_QUANTITY)
                    summed(take(entry.quantity, t), t, entry.low, entry.high, entry.meanMilli, t + entry.lastHour,
                           entry.lastMeanMilli);
            });
            // The quantities' walk takes the records along.
            if (const std::int64_t count = sqlite3_column_int64(walk, 2); count > 0) {
                Group& group = take(0, t);
                group.count += count - 1;
                group.flags |= static_cast<unsigned>(sqlite3_column_int(walk, 3));
            }
            continue;
        }
        const int q = rows == Rows::Records || rows == Rows::RecordQuarters || rows == Rows::RecordDays
                          ? 0
                          : sqlite3_column_int(walk, 0);
        if (q < 0 || q > LARGEST_QUANTITY)
            continue;
        const std::int64_t t = sqlite3_column_int64(walk, 1);
        if (t >= to)
            continue;  // outside what was asked for: none such is walked
        Group& group = take(q, t);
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
            const std::int64_t mean = sqlite3_column_int64(walk, 4);
            summed(group, t, sqlite3_column_int64(walk, 2), sqlite3_column_int64(walk, 3), mean, t, mean);
            break;
        }
        case Rows::Quarters:
        case Rows::DaySums: break;
        case Rows::RecordQuarters:
        case Rows::RecordDays: group.count += sqlite3_column_int64(walk, 3) - 1; [[fallthrough]];
        case Rows::Records: group.flags |= static_cast<unsigned>(sqlite3_column_int(walk, 2)); break;
        }
    }
    for (int q = 0; q <= LARGEST_QUANTITY; ++q)
        close(q);
    sqlite3_reset(walk);
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

}  // namespace plot

// SPDX-License-Identifier: MIT
#include "history/period_sums.h"

#include "history/quarter_rows.h"

#include <algorithm>
#include <array>
#include <map>

namespace history {

namespace {

// Keeps the summary rows of quarters and days: their packed sums and their record counts.
// remakeSums reads a day's quarter rows, adds each hour to a Summing for its quarter and one for
// the whole day, and passes the results through entriesOf and encodeSums to saveSums. The counts
// take another path, through addRecords or the statement of countRecordSql. Both paths write the
// same rows, so each upsert must leave the other's columns alone. No transaction is opened here,
// so a failure can leave earlier writes in place unless the caller rolls them back.
void put(std::string& out, std::uint64_t value)
{
    do {
        const auto byte = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
        out += static_cast<char>(value ? byte | 0x80 : byte);
    } while (value);
}

// Zigzag folding keeps small negative numbers short: 0, -1, 1, -2 become 0, 1, 2, 3. The right
// shift spreads the sign bit, giving all ones for a negative value and zero otherwise.
void putSigned(std::string& out, std::int64_t value)
{
    put(out, (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
}

}  // namespace

std::string encodeSums(const std::vector<PeriodEntry>& entries)
{
    std::string out;
    for (const PeriodEntry& entry : entries) {
        // The order of these six numbers is the format, and eachSum must read them in the same
        // order. Taking the low off the others keeps them small and not negative: a low of 20, a
        // high of 23 and a mean of 21500 are written as 40, 3 and 1500, the last in the two bytes
        // DC 0B.
        put(out, static_cast<std::uint64_t>(entry.quantity));
        putSigned(out, entry.low);
        put(out, static_cast<std::uint64_t>(entry.high - entry.low));
        put(out, static_cast<std::uint64_t>(entry.meanMilli - entry.low * 1000));
        put(out, static_cast<std::uint64_t>(entry.lastHour));
        put(out, static_cast<std::uint64_t>(entry.lastMeanMilli - entry.low * 1000));
    }
    return out;
}

bool decodeSums(const void* blob, int bytes, std::vector<PeriodEntry>& entries)
{
    entries.clear();
    // When the blob turns out to be malformed, the entries decoded before the bad one stay in the
    // vector, so look at the result first.
    return eachSum(blob, bytes, [&](const PeriodEntry& entry) { entries.push_back(entry); });
}

namespace {

constexpr std::int64_t DAY_SECONDS = 86400;

std::int64_t dayOf(std::int64_t t)
{
    // Times before the epoch count as day 0. Otherwise the division drops the part of the day:
    // 100000 gives 86400.
    return std::max<std::int64_t>(t, 0) / DAY_SECONDS * DAY_SECONDS;
}

// The period's sums written anew; its records' count is kept, and a row
// with neither goes.
int saveSums(sqlite3* db, const char* table, std::int64_t key, const std::vector<PeriodEntry>& entries)
{
    const std::string blob = encodeSums(entries);
    int code = SQLITE_OK;
    // The order matters: the upsert may leave a row with empty sums, and the DELETE then removes
    // it if it counts no records either.
    for (const std::string& sql :
         {std::string("INSERT INTO ") + table +
              "(key, sums) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET sums = excluded.sums",
          std::string("DELETE FROM ") + table + " WHERE key = ?1 AND records = 0 AND length(sums) = 0"}) {
        sqlite3_stmt* statement = nullptr;
        if (code == SQLITE_OK)
            code = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        if (code == SQLITE_OK) {
            sqlite3_bind_int64(statement, 1, key);
            // data() is not null even for an empty string, so no entries bind as a zero-length
            // blob and not as NULL; the DELETE's length test relies on that.
            sqlite3_bind_blob(statement, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
            code = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        }
        // Runs after a failure too; finalizing a null statement does nothing.
        sqlite3_finalize(statement);
    }
    return code;
}

// The sums of a stretch's hours of one quantity, as a day's row sums them:
// the mean weighted by the seconds, in whole thousandths.
struct Summing {
    // Until the first hour is added the zeros below are no real values; without this flag a low of
    // 20 would be lost to the initial 0.
    bool any = false;
    std::int64_t low = 0, high = 0, seconds = 0, weighted = 0, lastHour = 0, lastMean = 0;
    void add(const HourSums& hour, std::int64_t at)
    {
        low = any ? std::min(low, hour.low) : hour.low;
        high = any ? std::max(high, hour.high) : hour.high;
        seconds += hour.seconds;
        // Weighting by seconds keeps a partly known hour from counting in full: 20000 over 3600
        // seconds and 22000 over 1800 give 20666, the fraction cut.
        weighted += hour.meanMilli * hour.seconds;
        if (!any || at >= lastHour) {
            lastHour = at;
            lastMean = hour.meanMilli;
        }
        any = true;
    }
    PeriodEntry entry(int q) const
    {
        PeriodEntry made;
        made.quantity = q;
        made.low = low;
        made.high = high;
        // With no seconds to divide by, the low stands in for the mean.
        made.meanMilli = seconds > 0 ? weighted / seconds : low * 1000;
        made.lastHour = lastHour;
        made.lastMeanMilli = lastMean;
        return made;
    }
};

// The entries of `made`, in the order of their quantities, their latest
// hours from `start`.
std::vector<PeriodEntry> entriesOf(const std::map<int, Summing>& made, std::int64_t start)
{
    std::vector<PeriodEntry> entries;
    for (const auto& [q, summing] : made) {
        PeriodEntry entry = summing.entry(q);
        // The same hour gets a different offset in each row: 15:00 is 10800 in the quarter that
        // starts at 12:00 and 54000 in its day.
        entry.lastHour -= start;
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace

int remakeSums(sqlite3* db, std::int64_t from, std::int64_t to)
{
    sqlite3_stmt* rows = nullptr;
    int code = sqlite3_prepare_v2(
        db,
        ("SELECT key, " + quarterColumnsSql() + " FROM quarter_rows WHERE key >= ?1 AND key < ?2 ORDER BY key").c_str(),
        -1, &rows, nullptr);
    for (std::int64_t day = dayOf(from); code == SQLITE_OK && day < to; day += DAY_SECONDS) {
        std::array<std::map<int, Summing>, 4> quarters;
        std::map<int, Summing> whole;
        // The quantity sits in the key's low bits, so quantity 0 gives the lower bound for the
        // day's first quarter, and the next day's gives the excluded upper bound. One range thus
        // covers the day's four quarters for every quantity.
        sqlite3_bind_int64(rows, 1, quarterKey(0, day));
        sqlite3_bind_int64(rows, 2, quarterKey(0, day + DAY_SECONDS));
        int step;
        while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
            const std::int64_t key = sqlite3_column_int64(rows, 0);
            const std::int64_t start = quarterStart(key);
            const Quarter quarter = readQuarter(rows, 1);
            const auto q = static_cast<int>(key & HOUR_QUANTITY_MASK);
            for (int hour = 0; hour < QUARTER_HOURS; ++hour) {
                if (!quarter.hours[hour])
                    continue;
                const std::int64_t at = start + hour * HOUR_SECONDS;
                quarters[(start - day) / QUARTER_SECONDS][q].add(*quarter.hours[hour], at);
                whole[q].add(*quarter.hours[hour], at);
            }
        }
        if (step != SQLITE_DONE)
            code = sqlite3_errcode(db);
        // The statement must be reset before the next day's bounds can be bound.
        sqlite3_reset(rows);
        for (int i = 0; code == SQLITE_OK && i < 4; ++i) {
            const std::int64_t start = day + i * QUARTER_SECONDS;
            // The day is read whole because its own row needs all four quarters, but only the
            // quarters touched are written. From 07:00 to 13:00, the second and third are saved
            // and the others left.
            if (start >= to || start + QUARTER_SECONDS <= from)
                continue;
            // A quarter without hours is saved too, with an empty list, which clears sums left
            // from before.
            code = saveSums(db, "quarter_sums", start / QUARTER_SECONDS, entriesOf(quarters[i], start));
        }
        if (code == SQLITE_OK)
            code = saveSums(db, "day_sums", day / DAY_SECONDS, entriesOf(whole, day));
    }
    sqlite3_finalize(rows);
    return code;
}

const char* countRecordSql(bool day)
{
    return day ? "INSERT INTO day_sums(key, records, alarms) VALUES (?1, 1, ?2) ON CONFLICT(key) DO UPDATE SET "
                 "records = records + 1, alarms = alarms | excluded.alarms"
               : "INSERT INTO quarter_sums(key, records, alarms) VALUES (?1, 1, ?2) ON CONFLICT(key) DO UPDATE SET "
                 "records = records + 1, alarms = alarms | excluded.alarms";
}

int addRecords(sqlite3* db, std::int64_t t, std::int64_t records, unsigned alarms)
{
    int code = SQLITE_OK;
    // One time gives both keys: 100000 falls in quarter 4 and day 1.
    for (const auto& [table, key] : {std::pair{"quarter_sums", std::max<std::int64_t>(t, 0) / QUARTER_SECONDS},
                                     std::pair{"day_sums", dayOf(t) / DAY_SECONDS}}) {
        sqlite3_stmt* statement = nullptr;
        if (code == SQLITE_OK)
            code = sqlite3_prepare_v2(db,
                                      (std::string("INSERT INTO ") + table +
                                       "(key, records, alarms) VALUES (?1, ?2, ?3) ON CONFLICT(key) DO UPDATE SET "
                                       "records = records + excluded.records, alarms = alarms | excluded.alarms")
                                          .c_str(),
                                      -1, &statement, nullptr);
        if (code == SQLITE_OK) {
            sqlite3_bind_int64(statement, 1, key);
            sqlite3_bind_int64(statement, 2, records);
            sqlite3_bind_int64(statement, 3, alarms);
            code = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        }
        sqlite3_finalize(statement);
    }
    return code;
}

}  // namespace history

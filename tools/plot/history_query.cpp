// SPDX-License-Identifier: MIT
#include "tools/plot/history_query.h"

#include "history/quarter_rows.h"
#include "history/row_keys.h"
#include "history/schema.h"
#include "history/schema_check.h"
#include "tools/plot/grouped_read.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>

#include <sys/stat.h>

namespace plot {

using namespace history;

namespace {

// The reader waits this long for the writer's brief locks (a checkpoint's
// end, the first open's recovery), then says the database is busy and tries
// again at its next look; it never holds a lock the writer waits on.
constexpr int BUSY_TIMEOUT_MS = 50;

constexpr std::int64_t HOUR = 3600;
constexpr std::int64_t DAY = 86400;

// The buckets a long stretch is grouped in, longest first: the raw changes
// are dense (a month of them is some 90,000 rows), the hourly rows less so.
constexpr std::int64_t RAW_LEVELS[] = {DAY, 6 * HOUR, HOUR, 20 * 60, 5 * 60};
// The hours' buckets are those of the raw changes (from an hour up), so that
// a column draws the same from either.
constexpr std::int64_t HOURLY_LEVELS[] = {DAY, 6 * HOUR, HOUR};
// Columns at least this long take the readings' summed hours.
constexpr std::int64_t SUMMED_COLUMN = 2 * HOUR;

// The values carried into a stretch are found again from the last stretch's
// by the changes in between, while that is at most this far back.
constexpr std::int64_t CARRY_REACH = 7 * DAY;

// A column's last value rides in one integer with its time and order, so
// that one aggregate gives it beside the least and greatest: the time from
// the stretch's start, then the change's order (its low 16 bits: changes of
// one quantity in one second), then the value + 512 (0: not heard).
constexpr std::int64_t VALUE_CODES = 1024;
constexpr int VALUE_OFFSET = 512;

// The reads beside the walks, for a file of version `version`: the last
// change of a quantity before a time (?1 the quantity, ?2 the time), its last
// hourly row before it, the records of a stretch, the limits, the changes
// that carry the values forward, the extent.  From the third version on each
// quantity's rows are one range of rowids (history/row_keys.h).
enum class Read { LastBefore, LastHour, Records, Limits, Forward, Extent };

// The greatest (or least) of `column` over each quantity's rows, each one
// step down its tree.
std::string perQuantity(const std::string& aggregate, const std::string& perRow)
{
    return "(SELECT " + aggregate + "(m) FROM (SELECT (" + perRow + ") AS m FROM quantities))";
}

std::string readSql(Read read, int version)
{
    const std::string clockBack = std::to_string(CLOCK_BACK);
    const std::string foldedUntil = "coalesce((SELECT value FROM meta WHERE key = 'folded_until'), 0)";
    const std::string summedUntil = "(SELECT value FROM meta WHERE key = 'summed_until')";
    if (version < 3) {
        auto tableEnd = [](const char* aggregate, const char* column, const char* table) {
            return perQuantity(aggregate, std::string("SELECT ") + aggregate + "(" + column + ") FROM " + table +
                                              " WHERE quantity = quantities.id");
        };
        switch (read) {
        case Read::LastBefore:
            return "SELECT t, value FROM changes WHERE quantity = ?1 AND t < ?2 ORDER BY t DESC, seq DESC LIMIT 1";
        case Read::LastHour:
            return "SELECT hour, (mean_milli + 500) / 1000 FROM hourly WHERE quantity = ?1 AND hour < ?2 ORDER BY "
                   "hour DESC LIMIT 1";
        case Read::Records:
            return "SELECT t, rtrim(text) FROM events WHERE t >= ?1 AND t < ?2 ORDER BY t, seq LIMIT ?3";
        case Read::Limits:
            return "SELECT " + tableEnd("max", "t", "changes") + ", (SELECT max(t) FROM events), max(" + foldedUntil +
                   ", coalesce(" + tableEnd("max", "hour", "hourly") +
                   " + 3600, 0)), (SELECT count(*) FROM changes WHERE quantity = " + clockBack + "), NULL";
        case Read::Forward:
            return "SELECT quantity, value FROM changes WHERE t >= ?1 AND t < ?2 AND quantity IN " +
                   quantityList(plotted) + " ORDER BY t, quantity, seq";
        case Read::Extent:
            return "SELECT min(a), max(b) FROM (SELECT " + tableEnd("min", "t", "changes") + " AS a, " +
                   tableEnd("max", "t", "changes") + " AS b UNION ALL SELECT " + tableEnd("min", "hour", "hourly") +
                   ", " + tableEnd("max", "hour", "hourly") +
                   " + 3600 UNION ALL SELECT (SELECT min(t) FROM events), (SELECT max(t) FROM events))";
        }
        return "";
    }
    const std::string quantityStart = changeKeySql("quantities.id", "0");
    const std::string quantityEnd = changeKeySql("quantities.id + 1", "0");
    auto changeEnd = [&](const char* aggregate) {
        return perQuantity(aggregate, "SELECT " + changeTimeSql(std::string(aggregate) + "(key)") +
                                          " FROM change_rows WHERE key >= " + quantityStart + " AND key < " +
                                          quantityEnd);
    };
    auto hourEnd = [&](const char* aggregate) {
        if (version >= 4) {
            // The first (last) hour of the first (last) quarter's rows.
            const bool first = std::string(aggregate) == "min";
            const std::string start = "(key >> " + std::to_string(HOUR_QUANTITY_BITS) + ") * " +
                                      std::to_string(QUARTER_SECONDS) + " + 3600 * (" +
                                      (first ? firstHourSlotSql() : lastHourSlotSql()) + ")";
            return "(SELECT " + std::string(aggregate) + "(" + start + ") FROM quarter_rows WHERE key >= (SELECT " +
                   aggregate + "(key) FROM quarter_rows) & ~31 AND key <= (SELECT " + aggregate +
                   "(key) FROM quarter_rows) | 31)";
        }
        return "(SELECT " + hourStartSql(std::string(aggregate) + "(key)") + " FROM hour_rows)";
    };
    switch (read) {
    case Read::LastBefore:
        return "SELECT " + changeTimeSql("key") + ", value FROM change_rows WHERE key >= " + changeKeySql("?1", "0") +
               " AND key < " + changeKeySql("?1", "?2") + " ORDER BY key DESC LIMIT 1";
    case Read::LastHour:
        // Only an hour that reaches ?2 tells a value: the hour before it.
        if (version >= 4)
            return "SELECT key, " + quarterColumnsSql() + " FROM quarter_rows WHERE key >= ((?2 - 3600) / " +
                   std::to_string(QUARTER_SECONDS) + ") << " + std::to_string(HOUR_QUANTITY_BITS) +
                   " AND key <= ((?2 + 3599) / " + std::to_string(QUARTER_SECONDS) + ") << " +
                   std::to_string(HOUR_QUANTITY_BITS) + " | 31 AND (key & 31) = ?1 ORDER BY key DESC";
        return "SELECT " + hourStartSql("key") +
               ", (low * 1000 + mean_above_low + 500) / 1000 FROM hour_rows WHERE key >= " +
               hourKeySql("(?2 - 3600) / 3600") + " AND key < " + hourKeySql("(?2 + 3599) / 3600") + " AND " +
               hourQuantitySql("key") + " = ?1 ORDER BY key DESC LIMIT 1";
    case Read::Records:
        return "SELECT " + eventTimeSql("e.key") +
               ", rtrim(coalesce(n.text, x.text, '')) FROM event_rows e LEFT JOIN event_texts x ON x.code = " +
               eventCodeSql("e.key") + " LEFT JOIN event_notes n ON n.key = e.key WHERE e.key >= " + eventKeySql("?1") +
               " AND e.key < " + eventKeySql("?2") + " ORDER BY e.key LIMIT ?3";
    case Read::Limits:
        // A writer that sums the readings' hours ahead says how far
        // (summed_until); the folding's end is then its own.
        return "SELECT " + changeEnd("max") + ", (SELECT " + eventTimeSql("max(key)") +
               " FROM event_rows), CASE WHEN " + summedUntil + " IS NULL THEN max(" + foldedUntil + ", coalesce(" +
               hourEnd("max") + " + 3600, 0)) ELSE " + foldedUntil +
               " END, (SELECT count(*) FROM change_rows WHERE key >= " + changeKeySql(clockBack, "0") + " AND key < " +
               changeKeySql(clockBack + " + 1", "0") + "), " + summedUntil;
    case Read::Forward:
        return "SELECT q.id, c.value FROM quantities q JOIN change_rows c ON c.key >= " + changeKeySql("q.id", "?1") +
               " AND c.key < " + changeKeySql("q.id", "?2") + " WHERE q.id IN " + quantityList(plotted) + " ORDER BY " +
               changeTimeSql("c.key") + ", q.id, c.key";
    case Read::Extent:
        return "SELECT min(a), max(b) FROM (SELECT " + changeEnd("min") + " AS a, " + changeEnd("max") +
               " AS b UNION ALL SELECT " + hourEnd("min") + ", " + hourEnd("max") +
               " + 3600 UNION ALL SELECT (SELECT " + eventTimeSql("min(key)") + " FROM event_rows), (SELECT " +
               eventTimeSql("max(key)") + " FROM event_rows))";
    }
    return "";
}

const char* const FOLD_STATE_SQL = "SELECT value FROM fold_state WHERE quantity = ?1";

// "file:" and the path with every byte a URI could take for its own
// (?, #, %, and anything not plain) written as %XX.
std::string fileUri(const std::string& path)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += HEX[c >> 4];
            uri += HEX[c & 15];
        }
    }
    return uri + "?mode=ro";
}

std::string baseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An output: its cells say the share of the column it ran.
bool isOutput(int q)
{
    return foldedAsOutput(q);
}

void widen(Cell& cell, int value)
{
    if (!cell.known) {
        cell.known = true;
        cell.low = cell.high = value;
    } else {
        cell.low = std::min(cell.low, value);
        cell.high = std::max(cell.high, value);
    }
}

std::int64_t floorTo(std::int64_t t, std::int64_t step)
{
    return t >= 0 ? t / step * step : -((-t + step - 1) / step) * step;
}

std::int64_t ceilTo(std::int64_t t, std::int64_t step)
{
    return floorTo(t + step - 1, step);
}

// The raw changes of one quantity in a column or a bucket.
struct RawCell {
    bool any = false;
    bool hasHeard = false;
    int low = 0, high = 0;
    int rows = 0;
    bool lastHeard = false;
    int last = 0;
};

// The hourly rows of one quantity in a column or a bucket.
struct HourCell {
    bool any = false;
    int low = 0, high = 0, rows = 0;
    std::int64_t lastHour = 0;
    double meanSum = 0;
    int lastMean = 0;
};

// A plotted quantity's place in a bucket, or -1.
constexpr int slotOf(int q)
{
    for (std::size_t i = 0; i < PLOTTED.size(); ++i)
        if (PLOTTED[i] == q)
            return static_cast<int>(i);
    return -1;
}

// What the queries gave for one column, or for one bucket.
struct Bucket {
    std::array<RawCell, PLOTTED.size()> raw{};
    std::array<HourCell, PLOTTED.size()> hour{};
    unsigned marks = 0;
    int records = 0;
    int resultRows = 0;      // rows of the query that made it
    std::uint64_t made = 0;  // the query that made it
};

void mergeRaw(RawCell& into, const RawCell& from)
{
    if (!from.any)
        return;
    if (from.hasHeard) {
        into.low = into.hasHeard ? std::min(into.low, from.low) : from.low;
        into.high = into.hasHeard ? std::max(into.high, from.high) : from.high;
        into.hasHeard = true;
    }
    into.any = true;
    into.rows += from.rows;
    into.lastHeard = from.lastHeard;  // buckets are merged oldest first
    into.last = from.last;
}

void mergeHour(HourCell& into, const HourCell& from)
{
    if (!from.any)
        return;
    into.low = into.any ? std::min(into.low, from.low) : from.low;
    into.high = into.any ? std::max(into.high, from.high) : from.high;
    into.any = true;
    into.rows += from.rows;
    into.lastHour = std::max(into.lastHour, from.lastHour);
    into.meanSum += from.meanSum;
    into.lastMean = from.lastMean;
}

enum class Source { Raw, Hourly, Records };

// Walks one table over [from, to) as `columns` columns and hands each
// column's group of each quantity to the bucket of its column.
template <typename BucketOf>
int runGrouped(sqlite3_stmt* statement, Rows rows, std::int64_t from, std::int64_t to, std::int64_t columns,
               BucketOf bucketOf)
{
    std::vector<Group> groups;
    const int code = readGrouped(statement, rows, from, to, columns, groups);
    if (code != SQLITE_OK)
        return code;
    for (const Group& group : groups) {
        Bucket& bucket = bucketOf(std::clamp<std::int64_t>(group.col, 0, columns - 1));
        ++bucket.resultRows;
        if (rows == Rows::Records || rows == Rows::RecordQuarters || rows == Rows::RecordDays || group.quantity == 0) {
            bucket.records += static_cast<int>(group.count);
            bucket.marks |= group.flags & MARK_ALARMS;
            continue;
        }
        const int q = group.quantity;
        if (q < FIRST_QUANTITY || q > LAST_QUANTITY)
            continue;
        if (rows == Rows::Hours || rows == Rows::Days || rows == Rows::Quarters || rows == Rows::DaySums) {
            if (slotOf(q) < 0)
                continue;
            HourCell& cell = bucket.hour[slotOf(q)];
            cell.any = true;
            cell.low = static_cast<int>(group.low);
            cell.high = static_cast<int>(group.high);
            cell.rows = static_cast<int>(group.count);
            cell.lastHour = group.lastStart;
            cell.meanSum = static_cast<double>(group.meanSum) / 1000.0;
            cell.lastMean = static_cast<int>(group.lastKey % 8192) - 4096;
            continue;
        }
        if (isZone(q)) {
            if (group.flags & 1)
                bucket.marks |= ALARM_ZONE;
            continue;
        }
        if (q == CLOCK_BACK) {
            bucket.marks |= MARK_CLOCK;
            continue;
        }
        if (const unsigned alarm = alarmOf(q)) {
            if (group.heard && static_cast<int>(group.high) > 0)
                bucket.marks |= alarm;
            continue;
        }
        if (slotOf(q) < 0)
            continue;
        RawCell& cell = bucket.raw[slotOf(q)];
        cell.any = true;
        cell.hasHeard = group.heard;
        cell.low = static_cast<int>(group.low);
        cell.high = static_cast<int>(group.high);
        cell.rows = static_cast<int>(group.count);
        const int lastCode = static_cast<int>(group.lastKey % VALUE_CODES);
        cell.lastHeard = lastCode != 0;
        cell.last = lastCode - VALUE_OFFSET;
    }
    return SQLITE_OK;
}

}  // namespace

// The buckets kept for one source at one length: those of [from, to) that
// can no longer change, by their number (their start / length).
struct Level {
    std::int64_t length = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::map<std::int64_t, Bucket> buckets;
};

struct HistoryDatabase::Kept {
    std::vector<Level> raw, hourly, records;
    std::uint64_t queries = 0;
    std::int64_t clockJumps = 0;  // the clock's jumps back when these were kept
    // The folding's end and how far the readings' hours were summed, when
    // these were kept.
    std::int64_t keptFoldedUntil = 0;
    std::int64_t keptSummedUntil = 0;
    // The values in force at `at`, from the last query.
    bool carryValid = false;
    std::int64_t carryAt = 0;
    std::int64_t carryFoldedUntil = 0;
    std::array<int, QUANTITY_SLOTS> carried{};
    std::array<bool, QUANTITY_SLOTS> heard{};

    Kept() { clear(); }

    void clear()
    {
        raw.clear();
        hourly.clear();
        records.clear();
        carryValid = false;
        for (const std::int64_t length : RAW_LEVELS) {
            raw.push_back(Level{length, 0, 0, {}});
            records.push_back(Level{length, 0, 0, {}});
        }
        for (const std::int64_t length : HOURLY_LEVELS)
            hourly.push_back(Level{length, 0, 0, {}});
    }
};

std::int64_t Frame::columnStart(int column) const
{
    if (columns <= 0)
        return span.from;
    // The first second whose column is `column`: the inverse of the query's
    // (t - from) * columns / length, rounded up.
    const std::int64_t length = span.length();
    return span.from + (static_cast<std::int64_t>(column) * length + columns - 1) / columns;
}

int Frame::columnOf(std::int64_t t) const
{
    if (columns <= 0 || t < span.from || t >= span.to)
        return -1;
    return static_cast<int>((t - span.from) * columns / span.length());
}

HistoryDatabase::HistoryDatabase() : kept_(std::make_unique<Kept>()) {}

namespace {

std::int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// SQLite's progress handler, every so many steps of a statement: a look
// past its deadline is ended (SQLITE_INTERRUPT).
int HistoryDatabase::overTime(void* self)
{
    auto* database = static_cast<HistoryDatabase*>(self);
    if (steadyMs() < database->deadlineMs_)
        return 0;
    database->timedOut_ = true;
    return 1;
}

void HistoryDatabase::beginLook()
{
    deadlineMs_ = steadyMs() + readLimitMs_;
    timedOut_ = false;
}

HistoryDatabase::~HistoryDatabase()
{
    finalize();
    std::lock_guard lock(interruptMutex_);
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

void HistoryDatabase::forget()
{
    kept_ = std::make_unique<Kept>();
}

void HistoryDatabase::adoptKept(HistoryDatabase& other)
{
    auto adopt = [](std::vector<Level>& mine, std::vector<Level>& theirs) {
        for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
            if (mine[i].buckets.empty() && !theirs[i].buckets.empty())
                mine[i] = std::move(theirs[i]);
        }
    };
    Kept& mine = *kept_;
    const Kept& theirs = *other.kept_;
    adopt(mine.raw, other.kept_->raw);
    // Hours kept up to another folding's end would be asked for afresh.
    if (mine.keptFoldedUntil == 0 || mine.keptFoldedUntil == theirs.keptFoldedUntil) {
        adopt(mine.hourly, other.kept_->hourly);
        mine.keptFoldedUntil = theirs.keptFoldedUntil;
    }
    mine.keptSummedUntil =
        mine.keptSummedUntil == 0 ? theirs.keptSummedUntil : std::min(mine.keptSummedUntil, theirs.keptSummedUntil);
    adopt(mine.records, other.kept_->records);
}

void HistoryDatabase::interrupt()
{
    std::lock_guard lock(interruptMutex_);
    if (db_)
        sqlite3_interrupt(db_);
}

void HistoryDatabase::finalize()
{
    for (sqlite3_stmt** statement : {&raw_, &hourly_, &lastBefore_, &lastHour_, &recordCounts_, &records_, &limits_,
                                     &foldState_, &forward_, &daily_, &quarters_, &recordQuarters_, &recordDays_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
}

bool HistoryDatabase::open(const std::string& path, std::string& error)
{
    const std::string name = baseName(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            error = name + " is not there (" + path + "): the history begins once Casa Lookout has run in that folder.";
        else
            error = name + " cannot be read (" + path + "): " + std::strerror(errno) + ".";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a file.";
        return false;
    }

    // Each reader's connection is used by one thread at a time (interrupt()
    // only sets a flag), so it needs no mutex of its own: SQLite's serialised
    // mode locks one around every step and every column read of a walk.
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(fileUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                               nullptr);
    beginLook();
    if (code == SQLITE_OK) {
        // Nothing of the file's own schema may call a function with side
        // effects, and no look at it may go on for ever.
        history::guardConnection(db);
        sqlite3_progress_handler(db, 1000, overTime, this);
        sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
        // A long range walks megabytes of pages: kept in the connection's
        // cache (filled only as pages are read), a second walk does not ask
        // the file for them again.
        sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    }

    int applicationId = 0;
    int version = 0;
    for (const auto& [sql, value] :
         {std::pair{"PRAGMA application_id", &applicationId}, std::pair{"PRAGMA user_version", &version}}) {
        if (code != SQLITE_OK)
            break;
        sqlite3_stmt* statement = nullptr;
        code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
            *value = sqlite3_column_int(statement, 0);
            code = SQLITE_OK;
        }
        sqlite3_finalize(statement);
    }
    if (code != SQLITE_OK) {
        const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: error = name + " is not a history database, or it is damaged (" + path + ")."; break;
        case SQLITE_INTERRUPT:
            error =
                name + " took longer than " + std::to_string(readLimitMs_ / 1000) + " seconds to read (" + path + ").";
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            error = name + " is busy: another program holds it locked (" + path + "). Try again in a moment.";
            break;
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
            // A history in WAL mode is read through its -wal and -shm files;
            // when the writer is not running they may be gone, and a reader
            // may not make them in a folder it cannot write.
            error = name + " cannot be read (" + path + "): " + detail +
                    ". Its -wal and -shm files are missing and cannot be made in its folder: start Casa "
                    "Lookout there once, or copy the file to a folder you can write.";
            break;
        default: error = name + " cannot be read (" + path + "): " + detail + "."; break;
        }
        sqlite3_close_v2(db);
        return false;
    }
    if (applicationId != APPLICATION_ID) {
        error = name + " is not Casa Lookout's history (" + path + ").";
        sqlite3_close_v2(db);
        return false;
    }
    if (version > SCHEMA_VERSION) {
        error = name + " was written by a newer version of Casa Lookout (" + path + ").";
        sqlite3_close_v2(db);
        return false;
    }
    // Tables that are views, or a trigger or view besides those of the
    // history, are another's doing: such a file is not read.
    if (std::string what; version >= 1 && !holdsOurSchema(db, version, what, code)) {
        error = code != SQLITE_OK
                    ? name + " cannot be read (" + path + "): " + sqlite3_errmsg(db) + "."
                    : name + " is not a history as Casa Lookout makes it: it holds " + what + " (" + path + ").";
        sqlite3_close_v2(db);
        return false;
    }
    {
        std::lock_guard lock(interruptMutex_);
        db_ = db;
    }
    path_ = path;
    version_ = version;
    if (version < 1 || !prepare(version)) {
        error = name + " holds no history yet (" + path + ").";
        finalize();
        std::lock_guard lock(interruptMutex_);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    forget();
    return true;
}

bool HistoryDatabase::prepare(int version)
{
    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {groupedReadSql(Rows::Changes, version), &raw_},
        {groupedReadSql(Rows::Hours, version), &hourly_},
        {FOLD_STATE_SQL, &foldState_},
    };
    const std::pair<Read, sqlite3_stmt**> reads[] = {
        {Read::LastBefore, &lastBefore_}, {Read::LastHour, &lastHour_}, {Read::Records, &records_},
        {Read::Limits, &limits_},         {Read::Forward, &forward_},
    };
    for (const auto& [read, statement] : reads) {
        if (sqlite3_prepare_v3(db_, readSql(read, version).c_str(), -1, SQLITE_PREPARE_PERSISTENT, statement,
                               nullptr) != SQLITE_OK)
            return false;
    }
    for (const auto& [sql, statement] : statements) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK)
            return false;
    }
    // A history of the first version has no alarm flag on its records (the
    // texts of all are looked at) and no day's rows (its hours serve); a
    // file that says it is newer but lacks them is read as the first was.
    if (sqlite3_prepare_v3(db_, groupedReadSql(Rows::Records, version), -1, SQLITE_PREPARE_PERSISTENT, &recordCounts_,
                           nullptr) != SQLITE_OK &&
        sqlite3_prepare_v3(db_, groupedReadSql(Rows::Records, 1), -1, SQLITE_PREPARE_PERSISTENT, &recordCounts_,
                           nullptr) != SQLITE_OK)
        return false;
    if (const char* days = groupedReadSql(version >= 4 ? Rows::DaySums : Rows::Days, version);
        !days || sqlite3_prepare_v3(db_, days, -1, SQLITE_PREPARE_PERSISTENT, &daily_, nullptr) != SQLITE_OK)
        daily_ = nullptr;
    for (const auto& [rows, statement] :
         {std::pair{Rows::Quarters, &quarters_}, std::pair{Rows::RecordQuarters, &recordQuarters_},
          std::pair{Rows::RecordDays, &recordDays_}}) {
        const char* sql = groupedReadSql(rows, version);
        if (sql && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}

bool HistoryDatabase::carriedIn(std::int64_t before, std::int64_t foldedUntil, std::array<int, QUANTITY_SLOTS>& value,
                                std::array<bool, QUANTITY_SLOTS>& heard)
{
    Kept& kept = *kept_;
    // Near after the last stretch's start: the changes in between.
    if (kept.carryValid && kept.carryAt <= before && before - kept.carryAt <= CARRY_REACH &&
        kept.carryFoldedUntil == foldedUntil && kept.carryAt >= foldedUntil) {
        value = kept.carried;
        heard = kept.heard;
        sqlite3_reset(forward_);
        sqlite3_bind_int64(forward_, 1, kept.carryAt);
        sqlite3_bind_int64(forward_, 2, before);
        int code;
        while ((code = sqlite3_step(forward_)) == SQLITE_ROW) {
            const int q = sqlite3_column_int(forward_, 0);
            if (q < FIRST_QUANTITY || q > LAST_QUANTITY)
                continue;  // none such is asked for: the file's own doing
            heard[q] = sqlite3_column_type(forward_, 1) != SQLITE_NULL;
            value[q] = sqlite3_column_int(forward_, 1);
        }
        sqlite3_reset(forward_);
        if (code != SQLITE_DONE)
            return false;
    } else {
        for (const int q : PLOTTED) {
            heard[q] = false;
            sqlite3_reset(lastBefore_);
            sqlite3_bind_int(lastBefore_, 1, q);
            sqlite3_bind_int64(lastBefore_, 2, before);
            int code = sqlite3_step(lastBefore_);
            const bool found = code == SQLITE_ROW;
            std::int64_t at = 0;
            if (found) {
                at = sqlite3_column_int64(lastBefore_, 0);
                heard[q] = sqlite3_column_type(lastBefore_, 1) != SQLITE_NULL;
                value[q] = sqlite3_column_int(lastBefore_, 1);
                code = SQLITE_DONE;
            }
            sqlite3_reset(lastBefore_);
            if (code != SQLITE_DONE)
                return false;
            if (!folded(q) || (found && at >= foldedUntil))
                continue;
            if (before >= foldedUntil && foldedUntil > 0) {
                // Its changes before the folding's end are folded away; the
                // folding kept the value in force there.
                sqlite3_reset(foldState_);
                sqlite3_bind_int(foldState_, 1, q);
                code = sqlite3_step(foldState_);
                if (code == SQLITE_ROW) {
                    heard[q] = sqlite3_column_type(foldState_, 0) != SQLITE_NULL;
                    value[q] = sqlite3_column_int(foldState_, 0);
                    sqlite3_reset(foldState_);
                    continue;
                }
                sqlite3_reset(foldState_);
                if (code != SQLITE_DONE)
                    return false;
            }
            if (found)
                continue;
            // The last hour before, when it reaches the start.
            sqlite3_reset(lastHour_);
            sqlite3_bind_int(lastHour_, 1, q);
            sqlite3_bind_int64(lastHour_, 2, before);
            if (version_ >= 4) {
                // The latest hour of the quarters it may be in that begins
                // at most an hour before and before the hour after.
                const std::int64_t first = before - HOUR, end = (before + HOUR - 1) / HOUR * HOUR;
                bool found = false;
                while (!found && (code = sqlite3_step(lastHour_)) == SQLITE_ROW) {
                    const std::int64_t start = quarterStart(sqlite3_column_int64(lastHour_, 0));
                    const Quarter quarter = readQuarter(lastHour_, 1);
                    for (int hour = QUARTER_HOURS - 1; hour >= 0 && !found; --hour) {
                        const std::int64_t t = start + hour * HOUR;
                        if (!quarter.hours[hour] || t < first || t >= end)
                            continue;
                        heard[q] = true;
                        value[q] = static_cast<int>((quarter.hours[hour]->meanMilli + 500) / 1000);
                        found = true;
                    }
                }
                code = found || code == SQLITE_DONE ? SQLITE_DONE : code;
            } else {
                code = sqlite3_step(lastHour_);
                if (code == SQLITE_ROW) {
                    heard[q] = sqlite3_column_int64(lastHour_, 0) + HOUR >= before;
                    value[q] = sqlite3_column_int(lastHour_, 1);
                    code = SQLITE_DONE;
                }
            }
            sqlite3_reset(lastHour_);
            if (code != SQLITE_DONE)
                return false;
        }
    }
    kept.carryValid = true;
    kept.carryAt = before;
    kept.carryFoldedUntil = foldedUntil;
    kept.carried = value;
    kept.heard = heard;
    return true;
}

bool HistoryDatabase::query(Span span, int columns, Frame& frame, std::string& error)
{
    frame = Frame{};
    frame.span = span;
    frame.columns = columns = std::max(columns, 1);
    if (span.to <= span.from)
        frame.span.to = span.to = span.from + 1;
    for (const int q : PLOTTED)
        frame.cells[q].assign(columns, Cell{});
    frame.marks.assign(columns, 0);
    frame.records.assign(columns, 0);
    if (!db_) {
        error = "no history is open";
        return false;
    }
    beginLook();
    Kept& kept = *kept_;
    const std::uint64_t thisQuery = ++kept.queries;
    std::vector<Bucket> collected(columns);

    // One snapshot for every statement, so that a commit of the writer in
    // between cannot tear the picture.
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    int code = SQLITE_OK;
    std::int64_t newestChange = INT64_MIN, newestRecord = INT64_MIN, foldedUntil = 0, summedUntil = 0;
    sqlite3_reset(limits_);
    if ((code = sqlite3_step(limits_)) == SQLITE_ROW) {
        if (sqlite3_column_type(limits_, 0) != SQLITE_NULL)
            newestChange = sqlite3_column_int64(limits_, 0);
        if (sqlite3_column_type(limits_, 1) != SQLITE_NULL)
            newestRecord = sqlite3_column_int64(limits_, 1);
        foldedUntil = sqlite3_column_int64(limits_, 2);
        if (sqlite3_column_type(limits_, 4) != SQLITE_NULL)
            summedUntil = std::max<std::int64_t>(foldedUntil, sqlite3_column_int64(limits_, 4));
        // A clock that went back writes among times already kept: what was
        // kept is asked for afresh.
        const std::int64_t clockJumps = sqlite3_column_int64(limits_, 3);
        if (clockJumps != kept.clockJumps) {
            kept.clear();
            kept.clockJumps = clockJumps;
        }
        code = SQLITE_OK;
    }
    sqlite3_reset(limits_);

    std::array<int, QUANTITY_SLOTS> carried{};
    std::array<bool, QUANTITY_SLOTS> heard{};
    if (code == SQLITE_OK && !carriedIn(span.from, foldedUntil, carried, heard))
        code = sqlite3_errcode(db_);

    const double columnSeconds = static_cast<double>(span.length()) / columns;
    // Long columns take the hours the writer summed ahead of the folding
    // (the same least and greatest as their raw changes); shorter ones their
    // raw changes.  A file of the third version sums only the readings so.
    const bool summed = summedUntil > foldedUntil && columnSeconds >= SUMMED_COLUMN && summedUntil > span.from;
    const std::int64_t readingsHourly = summed ? summedUntil : foldedUntil;
    // The hours kept were gathered up to the folding's end, or the summing
    // went back: kept afresh.
    auto forgetLevels = [](std::vector<Level>& levels) {
        for (Level& level : levels) {
            level.buckets.clear();
            level.from = level.to = 0;
        }
    };
    if (kept.keptFoldedUntil != foldedUntil || summedUntil < kept.keptSummedUntil) {
        forgetLevels(kept.hourly);
        if (summedUntil < kept.keptSummedUntil)
            forgetLevels(kept.raw);
    }
    kept.keptFoldedUntil = foldedUntil;
    kept.keptSummedUntil = summedUntil;
    // Where the summed hours end, for each folded quantity.
    auto summedAhead = [&](int q) { return version_ >= 4 ? folded(q) : foldedAsReading(q); };
    if (version_ >= 3) {
        sqlite3_reset(raw_);
        sqlite3_reset(hourly_);
        sqlite3_bind_int64(raw_, 3, summed ? summedUntil : INT64_MIN);
        if (version_ >= 4) {
            if (summed)
                sqlite3_bind_int64(raw_, 4, foldedUntil);
            else
                sqlite3_bind_null(raw_, 4);
        }
        sqlite3_bind_int64(hourly_, 3, readingsHourly);
        sqlite3_bind_int64(hourly_, 4, version_ >= 4 ? readingsHourly : foldedUntil);
        if (quarters_) {
            sqlite3_reset(quarters_);
            sqlite3_bind_int64(quarters_, 3, readingsHourly);
        }
    }
    // The readings' values where their summed hours end, for the line that
    // goes on from there.
    std::array<int, QUANTITY_SLOTS> atSummedEnd{};
    std::array<bool, QUANTITY_SLOTS> heardAtSummedEnd{};
    if (summed && code == SQLITE_OK) {
        for (const int q : PLOTTED) {
            if (!summedAhead(q))
                continue;
            sqlite3_reset(lastBefore_);
            sqlite3_bind_int(lastBefore_, 1, q);
            sqlite3_bind_int64(lastBefore_, 2, summedUntil);
            const int step = sqlite3_step(lastBefore_);
            if (step == SQLITE_ROW) {
                heardAtSummedEnd[q] = sqlite3_column_type(lastBefore_, 1) != SQLITE_NULL;
                atSummedEnd[q] = sqlite3_column_int(lastBefore_, 1);
            }
            sqlite3_reset(lastBefore_);
            if (step == SQLITE_DONE) {
                // No change since the folding's end: the value it kept.
                sqlite3_reset(foldState_);
                sqlite3_bind_int(foldState_, 1, q);
                if (sqlite3_step(foldState_) == SQLITE_ROW) {
                    heardAtSummedEnd[q] = sqlite3_column_type(foldState_, 0) != SQLITE_NULL;
                    atSummedEnd[q] = sqlite3_column_int(foldState_, 0);
                }
                sqlite3_reset(foldState_);
            } else if (step != SQLITE_ROW) {
                code = step;
                break;
            }
        }
    }
    bool recordsWithHours = false;
    auto gather = [&](Source source, sqlite3_stmt* statement, std::vector<Level>& levels, std::int64_t stableUntil) {
        if (code != SQLITE_OK)
            return;
        // The longest buckets no longer than a column; or finer ones kept
        // already over the stretch (read ahead at another width), which
        // serve as well at a few times their number.
        Level* level = nullptr;
        for (Level& candidate : levels) {
            if (candidate.length > columnSeconds)
                continue;
            if (!level)
                level = &candidate;
            const std::int64_t from = floorTo(span.from, candidate.length);
            const std::int64_t stable =
                std::min(ceilTo(span.to, candidate.length), floorTo(std::max(stableUntil, from), candidate.length));
            if (!candidate.buckets.empty() && candidate.from <= from && candidate.to >= stable - (stable - from) / 8 &&
                (stable - from) / candidate.length <= 16 * static_cast<std::int64_t>(columns)) {
                level = &candidate;
                break;
            }
        }
        Rows rows = source == Source::Raw ? Rows::Changes : source == Source::Hourly ? Rows::Hours : Rows::Records;
        if (!level) {
            // Columns shorter than a bucket: the rows grouped by column.
            code = runGrouped(statement, rows, span.from, span.to, columns,
                              [&](std::int64_t col) -> Bucket& { return collected[col]; });
            return;
        }
        const std::int64_t length = level->length;
        if (source == Source::Hourly && length == DAY && daily_) {
            statement = daily_;
            rows = version_ >= 4 ? Rows::DaySums : Rows::Days;
        } else if (source == Source::Hourly && length == 6 * HOUR && quarters_) {
            statement = quarters_;
            rows = Rows::Quarters;
        }
        if (rows == Rows::Quarters || rows == Rows::DaySums)
            recordsWithHours = true;
        else if (source == Source::Records && length == DAY && recordDays_) {
            statement = recordDays_;
            rows = Rows::RecordDays;
        } else if (source == Source::Records && length == 6 * HOUR && recordQuarters_) {
            statement = recordQuarters_;
            rows = Rows::RecordQuarters;
        }
        const std::int64_t from = floorTo(span.from, length);
        const std::int64_t to = ceilTo(span.to, length);
        const std::int64_t stable = std::min(to, floorTo(std::max(stableUntil, from), length));
        auto fetch = [&](std::int64_t a, std::int64_t b, std::map<std::int64_t, Bucket>& into) {
            if (code != SQLITE_OK || b <= a)
                return;
            // The groups come mostly in the order of their buckets: each
            // is looked for beside the last one first.
            auto last = into.end();
            code = runGrouped(statement, rows, a, b, (b - a) / length, [&](std::int64_t col) -> Bucket& {
                const std::int64_t key = a / length + col;
                if (last == into.end() || last->first != key)
                    last = last != into.end() && last->first < key ? into.try_emplace(std::next(last), key)
                                                                   : into.try_emplace(key).first;
                last->second.made = thisQuery;
                return last->second;
            });
        };
        // What can no longer change is kept; a new stretch far from what
        // is kept begins the keeping afresh.
        if (stable > from) {
            if (level->buckets.empty() || from > level->to + (stable - from) ||
                stable < level->from - (stable - from) || level->buckets.size() > 50000) {
                level->buckets.clear();
                level->from = level->to = from;
            }
            if (from < level->from) {
                fetch(from, level->from, level->buckets);
                level->from = from;
            }
            if (stable > level->to) {
                fetch(level->to, stable, level->buckets);
                level->to = stable;
            }
        }
        std::map<std::int64_t, Bucket> fresh;
        fetch(stable, to, fresh);
        // Each bucket to the column its start falls in (the first column
        // takes the bucket it begins inside).
        auto place = [&](const std::map<std::int64_t, Bucket>& buckets, std::int64_t a, std::int64_t b) {
            for (auto it = buckets.lower_bound(a / length); it != buckets.end() && it->first < b / length; ++it) {
                const std::int64_t start = it->first * length;
                const int col = start <= span.from ? 0 : std::min(columns - 1, frame.columnOf(start));
                if (col < 0)
                    continue;
                Bucket& into = collected[col];
                const Bucket& bucket = it->second;
                if (bucket.made == thisQuery)
                    into.resultRows += bucket.resultRows;
                into.marks |= bucket.marks;
                // (The quarters' and days' sums bring their records along.)
                into.records += bucket.records;
                if (source == Source::Records)
                    continue;
                for (std::size_t slot = 0; slot < PLOTTED.size(); ++slot) {
                    if (source == Source::Raw)
                        mergeRaw(into.raw[slot], bucket.raw[slot]);
                    else
                        mergeHour(into.hour[slot], bucket.hour[slot]);
                }
            }
        };
        place(level->buckets, from, stable);
        place(fresh, stable, to);
    };
    gather(Source::Raw, raw_, kept.raw, newestChange);
    if (readingsHourly > span.from)
        gather(Source::Hourly, hourly_, kept.hourly, readingsHourly);
    // Where the hours came from the quarters' or the days' sums, their
    // records came with them, in the same walk.
    if (!recordsWithHours)
        gather(Source::Records, recordCounts_, kept.records, newestRecord);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        kept_ = std::make_unique<Kept>();  // nothing half-fetched is kept
        error = timedOut_ ? "it took longer than " + std::to_string(readLimitMs_ / 1000) + " seconds to read"
                : (code & 0xff) == SQLITE_BUSY ? std::string("the history is busy")
                                               : std::string(sqlite3_errmsg(db_));
        return false;
    }

    for (int col = 0; col < columns; ++col) {
        frame.marks[col] = collected[col].marks;
        frame.records[col] = collected[col].records;
        if (frame.records[col] > 0)
            frame.marks[col] |= MARK_RECORD;
        frame.rowsReturned += collected[col].resultRows;
        frame.mostRowsInAColumn = std::max(frame.mostRowsInAColumn, collected[col].resultRows);
    }

    // The running state first: while the supervisor was not running no
    // reading was taken, and its stretch is a gap.
    std::vector<bool> runningAtEnd(columns, true);
    std::vector<bool> ranInColumn(columns, true);
    {
        int state = heard[RUNNING] ? carried[RUNNING] : 1;  // a history without it: running
        for (int col = 0; col < columns; ++col) {
            const RawCell& cell = collected[col].raw[slotOf(RUNNING)];
            bool ran = state != 0;
            if (cell.any) {
                ran = ran || (cell.hasHeard && cell.high != 0);
                state = cell.lastHeard ? cell.last : 0;
            }
            ranInColumn[col] = ran;
            runningAtEnd[col] = state != 0;
            Cell& out = frame.cells[RUNNING][col];
            out.known = true;
            out.low = out.high = ran ? 1 : 0;
            out.rows = cell.rows;
        }
    }

    for (const int q : PLOTTED) {
        if (q == RUNNING)
            continue;
        bool known = heard[q];
        int state = carried[q];
        // An hour wider than a column fills every column it covers.
        std::int64_t coverUntil = INT64_MIN;
        int coverLow = 0, coverHigh = 0;
        double coverShare = 0;
        for (int col = 0; col < columns; ++col) {
            Cell& out = frame.cells[q][col];
            const std::int64_t start = frame.columnStart(col);
            const std::int64_t end = frame.columnStart(col + 1);
            const std::int64_t hourlyUntil = summedAhead(q) ? readingsHourly : foldedUntil;
            const bool hourlyStretch = folded(q) && start < hourlyUntil;
            if (hourlyStretch) {
                const HourCell& hour = collected[col].hour[slotOf(q)];
                if (hour.any) {
                    widen(out, hour.low);
                    widen(out, hour.high);
                    out.hourly = true;
                    out.rows += hour.rows;
                    out.share = isOutput(q) ? std::clamp(hour.meanSum / hour.rows, 0.0, 1.0) : 0;
                    // The line goes on from the last hour only where it
                    // reaches the raw changes.
                    known = hour.lastHour + HOUR >= std::min(end, hourlyUntil);
                    state = hour.lastMean;
                    if (summed && summedAhead(q) && hour.lastHour + HOUR >= summedUntil) {
                        // Reaching the raw changes: the value in force there.
                        known = known && heardAtSummedEnd[q];
                        state = atSummedEnd[q];
                    }
                    coverUntil = hour.lastHour + HOUR;
                    coverLow = hour.low;
                    coverHigh = hour.high;
                    coverShare = out.share;
                } else if (start < coverUntil) {
                    widen(out, coverLow);
                    widen(out, coverHigh);
                    out.hourly = true;
                    out.share = coverShare;
                } else {
                    // No row: nothing heard, or an output that stayed off.
                    known = false;
                }
            } else if (ranInColumn[col] && known) {
                widen(out, state);
            }
            const RawCell& cell = collected[col].raw[slotOf(q)];
            if (cell.any) {
                if (cell.hasHeard) {
                    widen(out, cell.low);
                    widen(out, cell.high);
                }
                out.rows += cell.rows;
                known = cell.lastHeard;
                state = cell.last;
            }
            if (!runningAtEnd[col])
                known = false;  // a new run tells every value afresh
            if (isOutput(q) && !out.hourly)
                out.share = out.known && out.high > 0 ? 1.0 : 0.0;
        }
    }
    return true;
}

bool HistoryDatabase::extent(Span& span, std::string& error)
{
    if (!db_) {
        error = "no history is open";
        return false;
    }
    const std::string sql = readSql(Read::Extent, version_);
    beginLook();
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    bool found = false;
    if (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
        found = sqlite3_column_type(statement, 0) != SQLITE_NULL;
        span.from = sqlite3_column_int64(statement, 0);
        span.to = sqlite3_column_int64(statement, 1) + 1;
        code = SQLITE_OK;
    }
    if (code != SQLITE_OK)
        error = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    return code == SQLITE_OK && found;
}

bool HistoryDatabase::rawRows(Span span, std::string& error, const std::function<void(const RawRow&)>& row)
{
    if (!db_) {
        error = "no history is open";
        return false;
    }
    // Through the views the history keeps for reading by hand: the
    // quantities by name, the records' texts as the log wrote them.
    beginLook();
    const char* const SQL = "SELECT t, seq, name, value, NULL FROM changes_named WHERE t >= ?1 AND t < ?2"
                            " UNION ALL SELECT t, seq, NULL, NULL, text FROM events_local WHERE t >= ?1 AND t < ?2"
                            " ORDER BY 1, 2";
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db_, SQL, -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_bind_int64(statement, 1, span.from);
        sqlite3_bind_int64(statement, 2, span.to);
        RawRow out;
        while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
            out.t = sqlite3_column_int64(statement, 0);
            out.record = sqlite3_column_type(statement, 2) == SQLITE_NULL;
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
            out.quantity = name ? name : "";
            out.heard = sqlite3_column_type(statement, 3) != SQLITE_NULL;
            out.value = sqlite3_column_int(statement, 3);
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 4));
            out.text = text ? text : "";
            row(out);
        }
    }
    if (code != SQLITE_DONE)
        error = timedOut_ ? "it took longer than " + std::to_string(readLimitMs_ / 1000) + " seconds to read"
                : (code & 0xff) == SQLITE_BUSY ? std::string("the history is busy")
                                               : std::string(sqlite3_errmsg(db_));
    sqlite3_finalize(statement);
    return code == SQLITE_DONE;
}

std::vector<Record> HistoryDatabase::records(std::int64_t from, std::int64_t to, int limit)
{
    std::vector<Record> out;
    if (!db_)
        return out;
    beginLook();
    sqlite3_reset(records_);
    sqlite3_bind_int64(records_, 1, from);
    sqlite3_bind_int64(records_, 2, to);
    sqlite3_bind_int(records_, 3, limit);
    while (sqlite3_step(records_) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(records_, 1);
        out.push_back({sqlite3_column_int64(records_, 0), text ? reinterpret_cast<const char*>(text) : ""});
    }
    sqlite3_reset(records_);
    return out;
}

}  // namespace plot

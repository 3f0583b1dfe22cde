// SPDX-License-Identifier: MIT
#include "tools/history/history_query.h"

#include "history/schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/stat.h>

namespace plot {

using namespace history;

namespace {

// The reader waits this long for the writer's brief locks (a checkpoint's
// end, the first open's recovery), then says the database is busy and tries
// again at its next look; it never holds a lock the writer waits on.
constexpr int BUSY_TIMEOUT_MS = 50;

// An hourly row's `hour` is the second it starts at, so the row covers [hour, hour + HOUR).
constexpr std::int64_t HOUR = 3600;

// The column's last value rides in one integer with its time and order, so
// that one aggregate gives it beside the least and greatest: the time from
// the stretch's start, then the change's order (its low 16 bits: changes of
// one quantity in one second), then the value + 512 (0: not heard).
constexpr std::int64_t VALUE_CODES = 1024;
// Values from -511 to 511 become 1 to 1023, which leaves 0 free for "not heard" and fits below
// VALUE_CODES. RAW_SQL writes both numbers out itself, so they must change together.
constexpr int VALUE_OFFSET = 512;

// The integer division picks the column: over a day (86400 s) in 960 columns, a change 100 s in
// gives 100 * 960 / 86400 = 1. min and max skip NULL values but count(*) does not, so a column
// with nothing but unheard changes has rows and a NULL minimum. query() reads these result columns
// by position.
const char* const RAW_SQL =
    "SELECT (t - ?1) * ?3 / (?2 - ?1) AS col, quantity, min(value), max(value), count(*),"
    " max(((t - ?1) * 65536 + (seq & 65535)) * 1024 +"
    "     CASE WHEN value IS NULL OR value < -511 OR value > 511 THEN 0 ELSE value + 512 END),"
    " max(value & 4)"
    " FROM changes WHERE t >= ?1 AND t < ?2 AND quantity IN (1, 2, 3, 5, 7, 8, 9, 12, 13, 14, 15, 16, 17, 19, 21)"
    " GROUP BY col, quantity";

// An hour that began before the stretch counts in its first column.
const char* const HOURLY_SQL =
    "SELECT (max(hour, ?1) - ?1) * ?3 / (?2 - ?1) AS col, quantity, min(low), max(high), count(*),"
    " max(hour), sum(mean_milli), max(hour * 8192 + (mean_milli + 500) / 1000 + 4096)"
    " FROM hourly WHERE hour > ?1 - 3600 AND hour < ?2 AND quantity IN (1, 2, 7, 8, 9)"
    " GROUP BY col, quantity";

// The value in force just before ?2; seq decides between changes of the same second. A NULL value
// still returns a row, which is different from finding no change.
const char* const LAST_BEFORE_SQL =
    "SELECT value FROM changes WHERE quantity = ?1 AND t < ?2 ORDER BY t DESC, seq DESC LIMIT 1";

// The mean is kept in thousandths and rounded to a whole value: 21600 gives 22100 / 1000 = 22, and
// 21400 gives 21.
const char* const LAST_HOUR_SQL =
    "SELECT hour, (mean_milli + 500) / 1000 FROM hourly WHERE quantity = ?1 AND hour < ?2 ORDER BY hour DESC LIMIT 1";

// Uses RAW_SQL's column formula, so an event lands in the same column as a change of the same
// second. Columns without events return no row.
const char* const RECORD_COUNTS_SQL =
    "SELECT (t - ?1) * ?3 / (?2 - ?1) AS col, count(*) FROM events WHERE t >= ?1 AND t < ?2 GROUP BY col";

// rtrim drops trailing spaces from the text, and seq keeps events of one second in order. SQLite
// takes a negative LIMIT as no limit.
const char* const RECORDS_SQL =
    "SELECT t, rtrim(text) FROM events WHERE t >= ?1 AND t < ?2 ORDER BY t, seq LIMIT ?3";

// "file:" and the path with every byte a URI could take for its own
// (?, #, %, and anything not plain) written as %XX.
std::string fileUri(const std::string& path)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // The bytes must be unsigned: a negative char would index outside HEX and is undefined for
    // isalnum. A space (0x20) becomes %20, and a '#' (0x23) becomes %23 instead of starting a
    // fragment.
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += HEX[c >> 4];
            uri += HEX[c & 15];
        }
    }
    // mode=ro makes SQLite open an existing file for reading and not create a missing one.
    return uri + "?mode=ro";
}

// The part after the last slash, for the messages: "data/history.sqlite" gives "history.sqlite",
// and a path without a slash stays whole.
std::string baseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Outputs are the quantities whose cells also get a share, the part of the column they were on.
bool isOutput(int q)
{
    return q == HEATING || q == COOLING || q == HUMIDIFIER;
}

// The first value sets both ends, so the numbers in a cell not yet known cannot pull the range: 21
// and then 19 gives 19 to 21, not 0 to 21.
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

// One result row of RAW_SQL. A column that heard 21 and then a NULL has `any` and `hasHeard` set
// but `lastHeard` clear: it has a range to draw, yet no value to carry into the next column.
struct RawCell {
    bool any = false;
    bool hasHeard = false;
    int low = 0, high = 0;
    int rows = 0;
    bool lastHeard = false;
    int last = 0;
};

// One result row of HOURLY_SQL. meanSum / rows is the mean over the hours that begin in the
// column, while lastHour and lastMean describe the latest of them.
struct HourCell {
    bool any = false;
    int low = 0, high = 0, rows = 0;
    std::int64_t lastHour = 0;
    double meanSum = 0;
    int lastMean = 0;
};

}  // namespace

// The columns tile the span without gap or overlap: the start of column + 1 is the end of this
// one, and columnStart(columns) is span.to. query() relies on that for its last column.
std::int64_t Frame::columnStart(int column) const
{
    if (columns <= 0)
        return span.from;
    // The first second whose column is `column`: the inverse of the query's
    // (t - from) * columns / length, rounded up.
    const std::int64_t length = span.length();
    // For 10 seconds in 3 columns, column 1 starts at (10 + 2) / 3 = 4: second 3 still gives 3 * 3
    // / 10 = 0, and second 4 gives 12 / 10 = 1.
    return span.from + (static_cast<std::int64_t>(column) * length + columns - 1) / columns;
}

int Frame::columnOf(std::int64_t t) const
{
    // Rejecting times outside [from, to) keeps the result below `columns`, and also keeps an empty
    // span away from the division, since no time lies in it.
    if (columns <= 0 || t < span.from || t >= span.to)
        return -1;
    return static_cast<int>((t - span.from) * columns / span.length());
}

HistoryDatabase::~HistoryDatabase()
{
    // The statements go first: sqlite3_close_v2 keeps a connection alive as long as it has
    // unfinalized statements.
    finalize();
    if (db_)
        sqlite3_close_v2(db_);
}

void HistoryDatabase::finalize()
{
    // sqlite3_finalize accepts null and the pointers are cleared, so this may run after a
    // prepare() that stopped halfway, and run again in the destructor.
    for (sqlite3_stmt** statement : {&raw_, &hourly_, &lastBefore_, &lastHour_, &recordCounts_, &records_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
}

// Checks from the outside in: the path, the file's kind, whether SQLite can read it, whose
// database it is, its version, and last the statements. db_ stays unset until the version has
// passed, and is cleared again when the statements cannot be prepared.
bool HistoryDatabase::open(const std::string& path, std::string& error)
{
    const std::string name = baseName(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // SQLite would answer a missing file and an unreadable one alike with SQLITE_CANTOPEN, so
        // stat tells them apart first.
        if (errno == ENOENT)
            error = name + " is not there (" + path +
                    "): the history begins once Casa Lookout has run in that folder.";
        else
            error = name + " cannot be read (" + path + "): " + std::strerror(errno) + ".";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a file.";
        return false;
    }

    sqlite3* db = nullptr;
    // SQLite usually hands back a connection even when opening fails; it holds the error message
    // and must still be closed, which the failure branch below does.
    int code = sqlite3_open_v2(fileUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (code == SQLITE_OK)
        sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);

    int applicationId = 0;
    int version = 0;
    if (code == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // SQLite reads the file lazily, so a foreign file, damage, a lock or an unusable WAL may
        // first show at this statement and not at the open.
        code = sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &statement, nullptr);
        if (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
            applicationId = sqlite3_column_int(statement, 0);
            code = SQLITE_OK;
        }
        sqlite3_finalize(statement);
        statement = nullptr;
        if (code == SQLITE_OK) {
            code = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
            if (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
                version = sqlite3_column_int(statement, 0);
                code = SQLITE_OK;
            }
            sqlite3_finalize(statement);
        }
    }
    if (code != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close. Without a
        // connection, as when memory ran out, the code's general text serves.
        const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        // The low byte is the primary result code, so an extended code reaches the same case as
        // its plain one.
        switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            error = name + " is not a history database, or it is damaged (" + path + ").";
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
                    ". Its -wal and -shm files are missing and cannot be made here: start Casa Lookout in "
                    "that folder once, or open the plot where the folder can be written.";
            break;
        default:
            error = name + " cannot be read (" + path + "): " + detail + ".";
            break;
        }
        sqlite3_close_v2(db);
        return false;
    }
    // Tested before the version, because user_version means nothing in another program's database.
    if (applicationId != APPLICATION_ID) {
        error = name + " is not Casa Lookout's history (" + path + ").";
        sqlite3_close_v2(db);
        return false;
    }
    // A newer schema is refused here; an older one, from version 1 on, goes on to prepare(), which
    // fails if a table or column it names is missing.
    if (version > SCHEMA_VERSION) {
        error = name + " was written by a newer version of Casa Lookout (" + path + ").";
        sqlite3_close_v2(db);
        return false;
    }
    // prepare() works on db_, so it is set before the call. Version 0 is what SQLite reports where
    // user_version was not set, and it skips prepare().
    db_ = db;
    path_ = path;
    if (version < 1 || !prepare()) {
        error = name + " holds no history yet (" + path + ").";
        finalize();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

bool HistoryDatabase::prepare()
{
    // Stops at the first statement that fails, leaving the later ones null for finalize(). The
    // persistent flag tells SQLite that the statements will be kept and run many times.
    return sqlite3_prepare_v3(db_, RAW_SQL, -1, SQLITE_PREPARE_PERSISTENT, &raw_, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db_, HOURLY_SQL, -1, SQLITE_PREPARE_PERSISTENT, &hourly_, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db_, LAST_BEFORE_SQL, -1, SQLITE_PREPARE_PERSISTENT, &lastBefore_, nullptr) ==
               SQLITE_OK &&
           sqlite3_prepare_v3(db_, LAST_HOUR_SQL, -1, SQLITE_PREPARE_PERSISTENT, &lastHour_, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db_, RECORD_COUNTS_SQL, -1, SQLITE_PREPARE_PERSISTENT, &recordCounts_, nullptr) ==
               SQLITE_OK &&
           sqlite3_prepare_v3(db_, RECORDS_SQL, -1, SQLITE_PREPARE_PERSISTENT, &records_, nullptr) == SQLITE_OK;
}

namespace {

// Runs a prepared statement with the stretch bound, calling `row` for each.
template <typename Row>
int eachRow(sqlite3_stmt* statement, std::int64_t from, std::int64_t to, int columns, Row row)
{
    // SQLite refuses to bind to a statement that is still running, so it is reset first. `row` may
    // read the result columns but must not step or reset the statement.
    sqlite3_reset(statement);
    sqlite3_bind_int64(statement, 1, from);
    sqlite3_bind_int64(statement, 2, to);
    sqlite3_bind_int64(statement, 3, columns);
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW)
        row(statement);
    // Ends the statement's read at once instead of holding it until the next draw. The step's code
    // is already saved, and the end of the rows is returned as SQLITE_OK.
    sqlite3_reset(statement);
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

}  // namespace

// Finds what each plotted quantity stood at when the stretch begins, so that query() can draw a
// line before the first change inside it. False means a database error, not a quantity without
// history.
bool HistoryDatabase::carriedIn(std::int64_t before, std::array<int, QUANTITY_SLOTS>& value,
                                std::array<bool, QUANTITY_SLOTS>& heard)
{
    for (const int q : PLOTTED) {
        heard[q] = false;
        sqlite3_reset(lastBefore_);
        sqlite3_bind_int(lastBefore_, 1, q);
        sqlite3_bind_int64(lastBefore_, 2, before);
        int code = sqlite3_step(lastBefore_);
        if (code == SQLITE_ROW) {
            // A last change of NULL means the quantity was not heard at that time; the row still
            // counts as found, so the hourly rows are not asked.
            heard[q] = sqlite3_column_type(lastBefore_, 0) != SQLITE_NULL;
            value[q] = sqlite3_column_int(lastBefore_, 0);
            code = SQLITE_DONE;
        } else if (code == SQLITE_DONE && folded(q)) {
            // Folded away: the last hour before, when it reaches the start.
            sqlite3_reset(lastHour_);
            sqlite3_bind_int(lastHour_, 1, q);
            sqlite3_bind_int64(lastHour_, 2, before);
            code = sqlite3_step(lastHour_);
            if (code == SQLITE_ROW) {
                // The hour counts if it reaches `before`: one starting at 7200 covers up to 10800,
                // so it serves a stretch from 10800 but not one from 10801.
                heard[q] = sqlite3_column_int64(lastHour_, 0) + HOUR >= before;
                value[q] = sqlite3_column_int(lastHour_, 1);
                code = SQLITE_DONE;
            }
            sqlite3_reset(lastHour_);
        }
        sqlite3_reset(lastBefore_);
        if (code != SQLITE_DONE)
            return false;
    }
    return true;
}

// Works in two stages. Inside one transaction the aggregates fill raw, hours and the marks by
// column; afterwards, without the database, the columns are walked from left to right, carrying
// the last value from one into the next.
bool HistoryDatabase::query(Span span, int columns, Frame& frame, std::string& error)
{
    frame = Frame{};
    frame.span = span;
    // At least one column and one second, because the SQL divides by the stretch's length and the
    // clamps below need a last column.
    frame.columns = columns = std::max(columns, 1);
    if (span.to <= span.from)
        frame.span.to = span.to = span.from + 1;
    for (const int q : PLOTTED)
        frame.cells[q].assign(columns, Cell{});
    frame.marks.assign(columns, 0);
    frame.records.assign(columns, 0);
    // Tested after the frame is laid out, so a caller without a database still gets a frame of
    // unknown cells in the right size.
    if (!db_) {
        error = "no history is open";
        return false;
    }
    std::vector<int> resultRows(columns, 0);

    // One snapshot for every statement, so that a commit of the writer in
    // between cannot tear the picture.
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    // No return until the COMMIT: a failure is kept in `code`, which skips the later steps, so the
    // transaction is ended on that path too.
    int code = SQLITE_OK;

    // Where the hourly rows end and the raw changes of the folded
    // quantities begin.
    std::int64_t foldedUntil = INT64_MIN;
    {
        sqlite3_stmt* statement = nullptr;
        code = sqlite3_prepare_v2(db_, "SELECT max(hour) FROM hourly", -1, &statement, nullptr);
        if (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
            // max over an empty table still returns a row, holding NULL; foldedUntil then stays at
            // its least value and no column counts as hourly.
            if (sqlite3_column_type(statement, 0) != SQLITE_NULL)
                foldedUntil = sqlite3_column_int64(statement, 0) + HOUR;
            code = SQLITE_OK;
        }
        sqlite3_finalize(statement);
    }

    std::array<int, QUANTITY_SLOTS> carried{};
    std::array<bool, QUANTITY_SLOTS> heard{};
    if (code == SQLITE_OK && !carriedIn(span.from, carried, heard))
        code = sqlite3_errcode(db_);

    std::array<std::vector<RawCell>, QUANTITY_SLOTS> raw;
    std::array<std::vector<HourCell>, QUANTITY_SLOTS> hours;
    // A vector left empty marks a quantity that has no cells of that kind; the row handlers and
    // the column walk test for that before they index it.
    for (const int q : PLOTTED) {
        raw[q].assign(columns, RawCell{});
        if (folded(q))
            hours[q].assign(columns, HourCell{});
    }

    if (code == SQLITE_OK) {
        code = eachRow(raw_, span.from, span.to, columns, [&](sqlite3_stmt* s) {
            const int col = std::clamp(sqlite3_column_int(s, 0), 0, columns - 1);
            const int q = sqlite3_column_int(s, 1);
            ++resultRows[col];
            // Zones have no cells: they mark the column if a value in it has bit 4 set, as 6 has
            // (6 & 4 = 4).
            if (q >= ZONE1 && q <= ZONE4) {
                if (sqlite3_column_int(s, 6) != 0)
                    frame.marks[col] |= MARK_ZONE;
                return;
            }
            // Likewise marks alone, set when the highest value in the column is above 0. A NULL
            // maximum reads as 0 and marks nothing.
            if (q == FIRE || q == PANIC || q == UNIT_NOT_RESPONDING) {
                if (sqlite3_column_int(s, 3) > 0)
                    frame.marks[col] |= q == FIRE ? MARK_FIRE : q == PANIC ? MARK_PANIC : MARK_UNIT;
                return;
            }
            if (q < 0 || q >= QUANTITY_SLOTS || raw[q].empty())
                return;
            RawCell& cell = raw[q][col];
            cell.any = true;
            cell.hasHeard = sqlite3_column_type(s, 2) != SQLITE_NULL;
            cell.low = sqlite3_column_int(s, 2);
            cell.high = sqlite3_column_int(s, 3);
            cell.rows = sqlite3_column_int(s, 4);
            // Undoes the packing: value 21 with order 2, 5 seconds in, is (5 * 65536 + 2) * 1024 +
            // 533; the remainder by 1024 is 533, less 512 is 21. A remainder of 0 means not heard,
            // and `last` is then no real value.
            const int lastCode = static_cast<int>(sqlite3_column_int64(s, 5) % VALUE_CODES);
            cell.lastHeard = lastCode != 0;
            cell.last = lastCode - VALUE_OFFSET;
        });
    }
    // Skipped when the hourly rows end before the stretch begins.
    if (code == SQLITE_OK && foldedUntil > span.from) {
        code = eachRow(hourly_, span.from, span.to, columns, [&](sqlite3_stmt* s) {
            const int col = std::clamp(sqlite3_column_int(s, 0), 0, columns - 1);
            const int q = sqlite3_column_int(s, 1);
            ++resultRows[col];
            if (q < 0 || q >= QUANTITY_SLOTS || hours[q].empty())
                return;
            HourCell& cell = hours[q][col];
            cell.any = true;
            cell.low = sqlite3_column_int(s, 2);
            cell.high = sqlite3_column_int(s, 3);
            cell.rows = sqlite3_column_int(s, 4);
            cell.lastHour = sqlite3_column_int64(s, 5);
            cell.meanSum = sqlite3_column_double(s, 6) / 1000.0;
            // The same kind of packing with 8192 and 4096: a mean of 21600 is rounded to 22 and
            // stored as 4118 above the hour; the remainder less 4096 gives 22 back.
            cell.lastMean = static_cast<int>(sqlite3_column_int64(s, 7) % 8192) - 4096;
        });
    }
    if (code == SQLITE_OK) {
        code = eachRow(recordCounts_, span.from, span.to, columns, [&](sqlite3_stmt* s) {
            const int col = std::clamp(sqlite3_column_int(s, 0), 0, columns - 1);
            ++resultRows[col];
            frame.records[col] += sqlite3_column_int(s, 1);
            if (frame.records[col] > 0)
                frame.marks[col] |= MARK_RECORD;
        });
    }
    // Runs after a failed statement as well; a snapshot left open would keep the writer's WAL from
    // being reset.
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        error = (code & 0xff) == SQLITE_BUSY ? std::string("the history is busy") : std::string(sqlite3_errmsg(db_));
        return false;
    }

    // The running state first: while the supervisor was not running no
    // reading was taken, and its stretch is a gap.
    std::vector<bool> runningAtEnd(columns, true);
    // Two answers are needed for a column: whether the supervisor ran at some time in it, which
    // lets a carried value be drawn, and whether it ran at its end, which lets the value go on.
    // Started and stopped within one column gives true and false.
    std::vector<bool> ranInColumn(columns, true);
    {
        bool known = heard[RUNNING];
        int state = known ? carried[RUNNING] : 1;  // a history without it: assume running
        for (int col = 0; col < columns; ++col) {
            const RawCell& cell = raw[RUNNING][col];
            bool ran = state != 0;
            if (cell.any) {
                ran = ran || (cell.hasHeard && cell.high != 0);
                // A last change that was not heard counts as stopped.
                state = cell.lastHeard ? cell.last : 0;
            }
            ranInColumn[col] = ran;
            runningAtEnd[col] = state != 0;
            Cell& out = frame.cells[RUNNING][col];
            out.known = true;
            out.low = ran ? 1 : 0;
            out.high = ran ? 1 : 0;
            out.rows = cell.rows;
        }
    }

    // `known` and `state` are the line's value at the column's left edge, updated as the walk
    // passes hours and changes.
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
            // A column that begins before foldedUntil takes its range from the hourly rows, and
            // raw changes in the same column still widen it below.
            const bool hourlyStretch = folded(q) && start < foldedUntil;
            if (hourlyStretch && !hours[q].empty()) {
                const HourCell& hour = hours[q][col];
                if (hour.any) {
                    widen(out, hour.low);
                    widen(out, hour.high);
                    out.hourly = true;
                    out.rows += hour.rows;
                    // Two hours with means of 0.25 and 0.75 make a share of 0.5.
                    out.share = isOutput(q) ? std::clamp(hour.meanSum / hour.rows, 0.0, 1.0) : 0;
                    // The line goes on from the last hour only where it
                    // reaches the raw changes.
                    known = hour.lastHour + HOUR >= std::min(end, foldedUntil);
                    state = hour.lastMean;
                    coverUntil = hour.lastHour + HOUR;
                    coverLow = hour.low;
                    coverHigh = hour.high;
                    coverShare = out.share;
                } else if (start < coverUntil) {
                    // An hour's row lands in the column where it begins: with columns of 600
                    // seconds, the next five repeat its range and share. Their `rows` does not
                    // grow, so the hour is counted once.
                    widen(out, coverLow);
                    widen(out, coverHigh);
                    out.hourly = true;
                    out.share = coverShare;
                } else {
                    // No hour covers this column, so the line breaks here instead of running on
                    // with an old value.
                    known = false;
                }
            } else if (ranInColumn[col] && known) {
                // The value from before belongs to the column's range: 20 carried in and changes
                // of 21 and 22 give 20 to 22. A column without changes shows the carried value
                // alone.
                widen(out, state);
            }
            const RawCell& cell = raw[q][col];
            if (cell.any) {
                if (cell.hasHeard) {
                    widen(out, cell.low);
                    widen(out, cell.high);
                }
                out.rows += cell.rows;
                // Unheard changes alone add no range but still end the line here.
                known = cell.lastHeard;
                state = cell.last;
            }
            if (!runningAtEnd[col])
                known = false;  // a new run tells every value afresh
            // Raw columns know no fraction: an output that was on at some time in the column gets
            // a full share.
            if (isOutput(q) && !out.hourly)
                out.share = out.known && out.high > 0 ? 1.0 : 0.0;
        }
    }

    for (int col = 0; col < columns; ++col) {
        frame.rowsReturned += resultRows[col];
        frame.mostRowsInAColumn = std::max(frame.mostRowsInAColumn, resultRows[col]);
    }
    return true;
}

bool HistoryDatabase::extent(Span& span, std::string& error)
{
    if (!db_) {
        error = "no history is open";
        return false;
    }
    const char* const SQL =
        "SELECT min(a), max(b) FROM ("
        " SELECT (SELECT min(t) FROM changes) AS a, (SELECT max(t) FROM changes) AS b"
        " UNION ALL SELECT (SELECT min(hour) FROM hourly), (SELECT max(hour) + 3600 FROM hourly)"
        " UNION ALL SELECT (SELECT min(t) FROM events), (SELECT max(t) FROM events))";
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db_, SQL, -1, &statement, nullptr);
    bool found = false;
    if (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW) {
        // Empty tables give NULLs, which the outer min and max skip; the result is NULL when all
        // three are empty. extent() then returns false and leaves `error` as it was.
        found = sqlite3_column_type(statement, 0) != SQLITE_NULL;
        span.from = sqlite3_column_int64(statement, 0);
        // One past the last time, since spans exclude their end: a last change at second 100 gives
        // `to` = 101.
        span.to = sqlite3_column_int64(statement, 1) + 1;
        code = SQLITE_OK;
    }
    if (code != SQLITE_OK)
        error = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    return code == SQLITE_OK && found;
}

std::vector<Record> HistoryDatabase::records(std::int64_t from, std::int64_t to, int limit)
{
    std::vector<Record> out;
    if (!db_)
        return out;
    sqlite3_reset(records_);
    sqlite3_bind_int64(records_, 1, from);
    sqlite3_bind_int64(records_, 2, to);
    sqlite3_bind_int(records_, 3, limit);
    while (sqlite3_step(records_) == SQLITE_ROW) {
        // The text belongs to SQLite and lasts until the next step or reset; a NULL is passed on
        // as an empty string.
        const unsigned char* text = sqlite3_column_text(records_, 1);
        out.push_back({sqlite3_column_int64(records_, 0), text ? reinterpret_cast<const char*>(text) : ""});
    }
    sqlite3_reset(records_);
    return out;
}

}  // namespace plot

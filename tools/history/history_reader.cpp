// SPDX-License-Identifier: MIT
#include "tools/history/history_reader.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include <sys/stat.h>

namespace plot {

namespace {

constexpr std::int64_t HOUR = 3600;

// Decides in series whether the hourly rows are used at all: a quantity not listed here keeps a
// foldedUntil of 0 and is drawn from the raw changes however old the stretch.
bool foldedQuantity(int q)
{
    return q == TEMPERATURE || q == HUMIDITY || q == HEATING || q == COOLING || q == HUMIDIFIER || q == 10;
}

// A statement with its values bound, finalized when it goes.
class Query {
public:
    // rows is kept by reference and counts each row stepped to, so the counter must outlive the
    // query.
    Query(sqlite3* db, const char* sql, std::int64_t& rows) : rows_(rows)
    {
        // SQL that fails to prepare leaves a null statement: bind then does nothing and next
        // returns false, so callers see it as a query without rows.
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            statement_ = nullptr;
    }
    ~Query() { sqlite3_finalize(statement_); }
    Query& bind(int index, std::int64_t value)
    {
        if (statement_)
            sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    bool next()
    {
        // False stands for the end of the rows and for an error alike, a busy database included.
        if (!statement_ || sqlite3_step(statement_) != SQLITE_ROW)
            return false;
        ++rows_;
        return true;
    }
    bool isNull(int c) const { return sqlite3_column_type(statement_, c) == SQLITE_NULL; }
    std::int64_t integer(int c) const { return sqlite3_column_int64(statement_, c); }
    std::string text(int c) const
    {
        // SQLite owns this buffer and may reuse it at the next step, hence the copy into a string;
        // an SQL NULL comes back as an empty text.
        const unsigned char* t = sqlite3_column_text(statement_, c);
        return t ? reinterpret_cast<const char*>(t) : "";
    }

private:
    sqlite3_stmt* statement_ = nullptr;
    std::int64_t& rows_;
};

// The column of t when [a, b) is cut into `columns` parts: with a = 0, b = 100 and 10 columns, 99
// falls in 9, but b itself gives 10, one past the end. Division truncates toward zero, so a time
// just before a can also land in 0; callers bound t first. The SQL texts below repeat this
// formula, and the two must agree for their columns to match.
int columnOf(std::int64_t t, std::int64_t a, std::int64_t b, int columns)
{
    return static_cast<int>((t - a) * columns / (b - a));
}

}  // namespace

bool isAlert(const std::string& text)
{
    // rfind with position 0 tests for a prefix. The same four kinds are spelled out again in the
    // SQL of eventCounts, so a change here needs one there.
    return (text.rfind("Alarm Zone", 0) == 0 && text.find("in alarm") != std::string::npos) ||
           text.rfind("Fire Alarm Detected", 0) == 0 || text.rfind("Panic", 0) == 0 ||
           text.rfind("Interface Unit", 0) == 0;
}

HistoryReader::~HistoryReader()
{
    sqlite3_close(db_);
}

bool HistoryReader::open(const std::string& path, std::string* error)
{
    // The old database is let go before anything can fail, so after a failed open the reader is
    // closed and its other public reads return empty results. Closing a null handle does nothing.
    sqlite3_close(db_);
    db_ = nullptr;
    struct stat info {};
    // Asked first so that an absent history gets a sentence of its own instead of SQLite's general
    // "unable to open" error.
    if (::stat(path.c_str(), &info) != 0) {
        if (error)
            *error = "there is no history there yet (Casa Lookout begins it beside its log when it runs)";
        return false;
    }
    std::string uri = "file:";
    // For example "a#1.db" becomes "a%231.db"; left as it is, the # would end the path there, and
    // a bare % could be taken for the start of an escape.
    for (char c : path) {
        // The name as a URI path: the few characters a URI gives a meaning of its own.
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    uri += "?mode=ro";
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::int64_t ignored = 0;
    if (code == SQLITE_OK) {
        // The supervisor is the only writer; a reader waits a little for it.
        sqlite3_busy_timeout(db, 200);
        // Declared inside this block so that its statement is finalized before the close below,
        // which SQLite refuses while a statement is open. Its row goes to `ignored`, not to the
        // reader's own count.
        Query check(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('changes', 'events', 'hourly')", ignored);
        // All three tables must be there; SQLITE_NOTADB is borrowed to pick the message for a
        // database of some other kind.
        if (!check.next() || check.integer(0) != 3)
            code = SQLITE_NOTADB;
    }
    if (code != SQLITE_OK) {
        if (error)
            *error = code == SQLITE_NOTADB ? "it is not a Casa Lookout history" : sqlite3_errstr(code);
        // SQLite usually hands out a handle even when opening fails, so it is closed on this path
        // too.
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    return true;
}

// The first column of the first row. No row and a NULL both return nullopt; only isNull tells them
// apart, and with no row it is left untouched, so the caller must set it to false beforehand. An
// aggregate over an empty table gives one row holding NULL.
std::optional<std::int64_t> HistoryReader::single(const char* sql, const std::vector<std::int64_t>& binds,
                                                  bool* isNull)
{
    Query query(db_, sql, rowsRead_);
    for (std::size_t i = 0; i < binds.size(); ++i)
        query.bind(static_cast<int>(i + 1), binds[i]);
    if (!query.next())
        return std::nullopt;
    if (query.isNull(0)) {
        if (isNull)
            *isNull = true;
        return std::nullopt;
    }
    if (isNull)
        *isNull = false;
    return query.integer(0);
}

std::optional<std::pair<std::int64_t, std::int64_t>> HistoryReader::span()
{
    if (!db_)
        return std::nullopt;
    std::optional<std::int64_t> first, last;
    for (const char* sql : {"SELECT min(t) FROM changes", "SELECT min(hour) FROM hourly", "SELECT min(t) FROM events"})
        if (auto t = single(sql, {}))
            first = first ? std::min(*first, *t) : *t;
    // An hourly row is stamped with the start of its hour, so its end is what counts: a last row
    // at 7200 reaches to 10800. On an empty table the sum stays NULL and is passed over.
    for (const char* sql : {"SELECT max(t) FROM changes", "SELECT max(hour) + 3600 FROM hourly",
                            "SELECT max(t) FROM events"})
        if (auto t = single(sql, {}))
            last = last ? std::max(*last, *t) : *t;
    if (!first || !last)
        return std::nullopt;
    return std::make_pair(*first, *last);
}

std::vector<Column> HistoryReader::series(int quantity, std::int64_t from, std::int64_t to, int columns)
{
    // Clamped because a negative count would turn into a huge size.
    std::vector<Column> out(static_cast<std::size_t>(std::max(columns, 0)));
    if (!db_ || columns <= 0 || to <= from)
        return out;
    std::int64_t foldedUntil = 0;
    if (foldedQuantity(quantity))
        foldedUntil = single("SELECT value FROM meta WHERE key = 'folded_until'", {}).value_or(0);
    // The stretch is split at foldedUntil: with from 0, to 10000 and foldedUntil 7200, the hourly
    // rows give [0, 7200) and the raw changes [7200, 10000). Both calls also get the whole
    // stretch, so that they number the columns alike and can share the one the split falls in.
    if (foldedUntil > from)
        hourlyInto(out, quantity, from, std::min(to, foldedUntil), from, to, columns);
    if (to > std::max(from, foldedUntil))
        rawInto(out, quantity, std::max(from, foldedUntil), to, from, to, columns, foldedUntil);
    return out;
}

// The raw changes: a value holds from its change to the next, while the
// supervisor runs.  Per column the lowest and highest change and the last
// one (which holds into the next column), each from one aggregate query.
void HistoryReader::rawInto(std::vector<Column>& out, int quantity, std::int64_t from, std::int64_t to,
                            std::int64_t a, std::int64_t b, int columns, std::int64_t foldedUntil)
{
    // Tells a last change to NULL (the value is known to be unknown) from no earlier change at
    // all; only the latter may fall back on fold_state.
    bool valueNull = false;
    std::optional<std::int64_t> value = single(
        "SELECT value FROM changes WHERE quantity = ?1 AND t < ?2 ORDER BY t DESC, seq DESC LIMIT 1",
        {quantity, from}, &valueNull);
    if (!value && foldedUntil > 0 && from >= foldedUntil && !valueNull)
        value = single("SELECT value FROM fold_state WHERE quantity = ?1", {quantity});
    // Whether the supervisor was running as the stretch begins, found the same way from its own
    // changes.
    std::optional<std::int64_t> running = single(
        "SELECT value FROM changes WHERE quantity = ?1 AND t < ?2 ORDER BY t DESC, seq DESC LIMIT 1",
        {RUNNING, from});
    if (!running && foldedUntil > 0)
        running = single("SELECT value FROM fold_state WHERE quantity = ?1", {RUNNING});

    // What the changes of one column come to. `any` is false when all of them were NULL, `hasLast`
    // says there was a change, `lastKnown` that the last one had a value. Changes to 20 and then
    // NULL give low and high 20, yet nothing to carry into the next column.
    struct Span {
        bool any = false;
        std::int64_t low = 0, high = 0;
        bool lastKnown = false;
        std::int64_t last = 0;
        bool hasLast = false;
    };
    std::map<int, Span> spans;
    {
        Query q(db_,
                "SELECT (t - ?1) * ?3 / (?2 - ?1) AS col, min(value), max(value) FROM changes "
                "WHERE quantity = ?4 AND t >= ?5 AND t < ?6 GROUP BY col",
                rowsRead_);
        q.bind(1, a).bind(2, b).bind(3, columns).bind(4, quantity).bind(5, from).bind(6, to);
        while (q.next()) {
            Span& s = spans[static_cast<int>(q.integer(0))];
            // min() and max() skip NULLs, so they are NULL only when the column has no value at
            // all.
            if (!q.isNull(1)) {
                s.any = true;
                s.low = q.integer(1);
                s.high = q.integer(2);
            }
        }
    }
    {
        // The value of the column's last change (a bare column beside max()).
        Query q(db_,
                "SELECT (t - ?1) * ?3 / (?2 - ?1) AS col, value, max(seq) FROM changes "
                "WHERE quantity = ?4 AND t >= ?5 AND t < ?6 GROUP BY col",
                rowsRead_);
        q.bind(1, a).bind(2, b).bind(3, columns).bind(4, quantity).bind(5, from).bind(6, to);
        while (q.next()) {
            Span& s = spans[static_cast<int>(q.integer(0))];
            s.hasLast = true;
            s.lastKnown = !q.isNull(1);
            s.last = q.integer(1);
        }
    }
    // The supervisor's runs in the range: few rows.
    std::map<int, std::int64_t> runningAtEnd;
    std::map<int, bool> ranInColumn;
    {
        Query q(db_, "SELECT t, value FROM changes WHERE quantity = ?1 AND t >= ?2 AND t < ?3 ORDER BY t, seq",
                rowsRead_);
        q.bind(1, RUNNING).bind(2, from).bind(3, to);
        while (q.next()) {
            const int c = columnOf(q.integer(0), a, b, columns);
            // Rows come in time order, so the last one written for a column is the state it ends
            // in.
            runningAtEnd[c] = q.integer(1);
            // Kept apart from the end state: a run that starts and stops within one column leaves
            // 0 there, but the column still has to be drawn.
            if (q.integer(1) == 1)
                ranInColumn[c] = true;
        }
    }
    const int first = columnOf(from, a, b, columns);
    // The end is exclusive, so to - 1 is the last second that counts; `to` itself could give a
    // column past the end.
    const int last = std::min(columns - 1, columnOf(to - 1, a, b, columns));
    // An empty optional never equals 1: with no record of a run, the supervisor counts as stopped.
    bool on = running == 1;
    // Walks the columns in order, carrying `value` and `on` from one to the next. With 20 carried
    // in and changes to 23 and then 21 in column 3, that column spans 20 to 23, and column 4,
    // without changes, is flat at 21.
    for (int c = std::max(first, 0); c <= last; ++c) {
        Column& column = out[static_cast<std::size_t>(c)];
        const auto span = spans.find(c);
        const bool ran = on || ranInColumn.count(c) > 0;
        if (ran) {
            bool known = false;
            std::int64_t low = 0, high = 0;
            // The carried value counts only if the supervisor was already running as the column
            // began; in a column where it starts, only the changes made there do.
            if (on && value) {
                known = true;
                low = high = *value;
            }
            if (span != spans.end() && span->second.any) {
                low = known ? std::min(low, span->second.low) : span->second.low;
                high = known ? std::max(high, span->second.high) : span->second.high;
                known = true;
            }
            if (known) {
                // The column may already hold the hourly part of its time, where foldedUntil falls
                // inside it, so the range is widened rather than replaced.
                column.low = static_cast<int>(column.known ? std::min<std::int64_t>(column.low, low) : low);
                column.high = static_cast<int>(column.known ? std::max<std::int64_t>(column.high, high) : high);
                column.known = true;
            }
        }
        // Done after the column is drawn, since its last change holds from the next column on. A
        // NULL clears the carried value; a column without changes leaves it as it was.
        if (span != spans.end() && span->second.hasLast) {
            if (span->second.lastKnown)
                value = span->second.last;
            else
                value.reset();
        }
        if (const auto end = runningAtEnd.find(c); end != runningAtEnd.end())
            on = end->second == 1;
    }
}

// The hourly rows: over columns of an hour or more, one aggregate query;
// over shorter columns, the range's few hours spread over their columns.
void HistoryReader::hourlyInto(std::vector<Column>& out, int quantity, std::int64_t from, std::int64_t to,
                               std::int64_t a, std::int64_t b, int columns)
{
    auto merge = [&](int c, std::int64_t low, std::int64_t high) {
        if (c < 0 || c >= columns)
            return;
        Column& column = out[static_cast<std::size_t>(c)];
        column.low = static_cast<int>(column.known ? std::min<std::int64_t>(column.low, low) : low);
        column.high = static_cast<int>(column.known ? std::max<std::int64_t>(column.high, high) : high);
        column.known = true;
    };
    const bool outputQuantity = quantity != TEMPERATURE && quantity != HUMIDITY;
    // With columns this wide, each hour goes whole into the column its start falls in, and the
    // database does the grouping.
    if ((b - a) / columns >= HOUR) {
        Query q(db_,
                "SELECT (hour - ?1) * ?3 / (?2 - ?1) AS col, min(low), max(high) FROM hourly "
                "WHERE quantity = ?4 AND hour >= ?5 AND hour < ?6 GROUP BY col",
                rowsRead_);
        q.bind(1, a).bind(2, b).bind(3, columns).bind(4, quantity).bind(5, from).bind(6, to);
        while (q.next())
            merge(static_cast<int>(q.integer(0)), q.integer(1), q.integer(2));
    } else {
        Query q(db_, "SELECT hour, low, high FROM hourly WHERE quantity = ?1 AND hour >= ?2 AND hour < ?3",
                rowsRead_);
        // Reaches back for the hour already under way at `from`: with from 9000 the bound is 5401,
        // which takes the hour at 7200 and leaves out the one at 3600, over by then.
        q.bind(1, quantity).bind(2, from - HOUR + 1).bind(3, to);
        while (q.next()) {
            const std::int64_t hour = q.integer(0);
            // The hour is cut to the stretch before its columns are found. With a = 9000 and
            // columns of 600 seconds, the hour at 7200 covers 9000 to 10799, columns 0 to 2.
            const int c0 = columnOf(std::max(hour, a), a, b, columns);
            const int c1 = columnOf(std::min(hour + HOUR, b) - 1, a, b, columns);
            for (int c = c0; c <= c1; ++c)
                merge(c, q.integer(1), q.integer(2));
        }
    }
    // An output with no row in an hour the supervisor ran was off: the
    // readings' hours say where it ran.
    if (outputQuantity) {
        // Only the size and the cleared flags matter: merge overwrites low and high in a column
        // that is not known.
        std::vector<Column> ran = out;
        for (auto& column : ran)
            column.known = false;
        // Goes one level deep only, as TEMPERATURE is not an output and skips this block.
        hourlyInto(ran, TEMPERATURE, from, to, a, b, columns);
        for (int c = 0; c < columns; ++c)
            if (ran[static_cast<std::size_t>(c)].known && !out[static_cast<std::size_t>(c)].known)
                out[static_cast<std::size_t>(c)] = Column{true, 0, 0};
    }
}

std::vector<Event> HistoryReader::events(std::int64_t from, std::int64_t to, int limit)
{
    std::vector<Event> found;
    if (!db_)
        return found;
    // seq keeps records of the same second in order. When there are more than `limit`, the oldest
    // are returned and the later ones left out.
    Query q(db_, "SELECT t, text FROM events WHERE t >= ?1 AND t < ?2 ORDER BY t, seq LIMIT ?3", rowsRead_);
    q.bind(1, from).bind(2, to).bind(3, limit);
    while (q.next())
        found.push_back({q.integer(0), q.text(1)});
    return found;
}

void HistoryReader::eventCounts(std::int64_t from, std::int64_t to, int columns, std::vector<int>& alerts,
                                std::vector<int>& others)
{
    // Sized and zeroed before the early return, so callers can index both by column even when
    // nothing could be read.
    alerts.assign(static_cast<std::size_t>(std::max(columns, 0)), 0);
    others.assign(static_cast<std::size_t>(std::max(columns, 0)), 0);
    if (!db_ || columns <= 0 || to <= from)
        return;
    // Each LIKE test is 0 or 1, so the sum counts the alerts and the rest of count(*) are the
    // others: 5 records with 2 alerts give 2 and 3.
    Query q(db_,
            "SELECT (t - ?1) * ?3 / (?2 - ?1) AS col, "
            "sum((text LIKE 'Alarm Zone%in alarm%') OR (text LIKE 'Fire Alarm Detected%') OR (text LIKE 'Panic%') "
            "OR (text LIKE 'Interface Unit%')), count(*) FROM events WHERE t >= ?1 AND t < ?2 GROUP BY col",
            rowsRead_);
    q.bind(1, from).bind(2, to).bind(3, columns);
    while (q.next()) {
        const int c = static_cast<int>(q.integer(0));
        if (c < 0 || c >= columns)
            continue;
        alerts[static_cast<std::size_t>(c)] = static_cast<int>(q.integer(1));
        others[static_cast<std::size_t>(c)] = static_cast<int>(q.integer(2) - q.integer(1));
    }
}

}  // namespace plot

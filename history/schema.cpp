// SPDX-License-Identifier: MIT
#include "history/schema.h"

#include "history/period_sums.h"
#include "history/quantities.h"
#include "history/quarter_rows.h"
#include "history/row_keys.h"
#include "history/schema_check.h"
#include "storage/event_texts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

namespace history {

namespace {

// From version 0 (an empty file) to version 1.  Times are UTC seconds; every
// table is keyed by time first, so rows are appended where the file ends and
// a range of time is one walk of one tree.
const char* const CREATE_VERSION_1 = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE quantities(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, meaning TEXT NOT NULL);
CREATE TABLE changes(
  t INTEGER NOT NULL,
  quantity INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  value INTEGER,
  PRIMARY KEY (t, quantity, seq)
) WITHOUT ROWID;
CREATE TABLE events(
  t INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  text TEXT NOT NULL,
  imported INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (t, seq)
) WITHOUT ROWID;
CREATE TABLE hourly(
  hour INTEGER NOT NULL,
  quantity INTEGER NOT NULL,
  low INTEGER NOT NULL,
  mean_milli INTEGER NOT NULL,
  high INTEGER NOT NULL,
  seconds INTEGER NOT NULL,
  PRIMARY KEY (hour, quantity)
) WITHOUT ROWID;
CREATE TABLE fold_state(quantity INTEGER PRIMARY KEY, value INTEGER);
CREATE VIEW changes_named AS
  SELECT datetime(c.t, 'unixepoch', 'localtime') AS local_time, c.t, q.name, c.value, c.seq
  FROM changes c JOIN quantities q ON q.id = c.quantity;
CREATE VIEW events_local AS
  SELECT datetime(t, 'unixepoch', 'localtime') AS local_time, t, rtrim(text) AS text, imported, seq FROM events;
CREATE VIEW hourly_named AS
  SELECT datetime(h.hour, 'unixepoch', 'localtime') AS local_hour, h.hour, q.name, h.low, h.mean_milli / 1000.0 AS mean,
         h.high, h.seconds
  FROM hourly h JOIN quantities q ON q.id = h.quantity;
)sql";

// From version 1 to version 2: what the plot asks for, a quantity over a
// stretch of time, becomes one walk of one tree: the changes and the hourly
// rows are keyed by quantity first; a day's rows are summed up once more
// (daily), for ranges of years; an event says whether it is an alert.
const char* const VERSION_2 = R"sql(
DROP VIEW changes_named;
DROP VIEW hourly_named;
CREATE TABLE changes_by_quantity(
  t INTEGER NOT NULL,
  quantity INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  value INTEGER,
  PRIMARY KEY (quantity, t, seq)
) WITHOUT ROWID;
INSERT INTO changes_by_quantity(t, quantity, seq, value) SELECT t, quantity, seq, value FROM changes;
DROP TABLE changes;
ALTER TABLE changes_by_quantity RENAME TO changes;
CREATE TABLE hourly_by_quantity(
  hour INTEGER NOT NULL,
  quantity INTEGER NOT NULL,
  low INTEGER NOT NULL,
  mean_milli INTEGER NOT NULL,
  high INTEGER NOT NULL,
  seconds INTEGER NOT NULL,
  PRIMARY KEY (quantity, hour)
) WITHOUT ROWID;
INSERT INTO hourly_by_quantity(hour, quantity, low, mean_milli, high, seconds)
  SELECT hour, quantity, low, mean_milli, high, seconds FROM hourly;
DROP TABLE hourly;
ALTER TABLE hourly_by_quantity RENAME TO hourly;
CREATE TABLE daily(
  day INTEGER NOT NULL,
  quantity INTEGER NOT NULL,
  low INTEGER NOT NULL,
  mean_milli INTEGER NOT NULL,
  high INTEGER NOT NULL,
  seconds INTEGER NOT NULL,
  PRIMARY KEY (quantity, day)
) WITHOUT ROWID;
INSERT INTO daily(day, quantity, low, mean_milli, high, seconds)
  SELECT hour - hour % 86400, quantity, min(low), sum(mean_milli * seconds) / sum(seconds), max(high), sum(seconds)
  FROM hourly GROUP BY quantity, hour - hour % 86400;
ALTER TABLE events ADD COLUMN alert INTEGER NOT NULL DEFAULT 0;
UPDATE events SET alert = 1 WHERE text GLOB 'Alarm Zone * in alarm*' OR text GLOB 'Fire Alarm Detected*'
  OR text GLOB 'Panic*' OR text GLOB 'Interface Unit*';
CREATE VIEW changes_named AS
  SELECT datetime(c.t, 'unixepoch', 'localtime') AS local_time, c.t, q.name, c.value, c.seq
  FROM changes c JOIN quantities q ON q.id = c.quantity;
CREATE VIEW hourly_named AS
  SELECT datetime(h.hour, 'unixepoch', 'localtime') AS local_hour, h.hour, q.name, h.low, h.mean_milli / 1000.0 AS mean,
         h.high, h.seconds
  FROM hourly h JOIN quantities q ON q.id = h.quantity;
)sql";

// From version 2 to version 3: the same facts in fewer bytes.  Each row is
// found by its rowid, which holds its quantity and time (history/row_keys.h);
// a record is kept by the number of its text (event_texts), and a text of
// its own or a record of the log's past has a note beside it; an hour's row
// keeps its mean above its low, and in one number its high above its low
// and the seconds it missed of the hour (history/row_keys.h), mostly small
// numbers of a byte or none.  The tables of
// the second version stay readable under their names, as views.
const char* const VERSION_3_TABLES = R"sql(
CREATE TABLE event_texts(code INTEGER PRIMARY KEY, text TEXT NOT NULL, alarm INTEGER NOT NULL);
CREATE TABLE change_rows(key INTEGER PRIMARY KEY, value INTEGER);
CREATE TABLE event_rows(key INTEGER PRIMARY KEY);
CREATE TABLE event_notes(
  key INTEGER PRIMARY KEY,
  text TEXT,
  imported INTEGER NOT NULL DEFAULT 0,
  alarm INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE hour_rows(
  key INTEGER PRIMARY KEY,
  low INTEGER NOT NULL,
  mean_above_low INTEGER NOT NULL,
  spread_missing INTEGER NOT NULL
);
)sql";

const char* const VERSION_3_VIEWS = R"sql(
DROP VIEW changes_named;
DROP VIEW hourly_named;
DROP VIEW events_local;
DROP TABLE changes;
DROP TABLE events;
DROP TABLE hourly;
DELETE FROM meta WHERE key = 'next_seq';
CREATE VIEW changes AS
  SELECT CAST((key >> 4) & 4294967295 AS INTEGER) AS t, key >> 36 AS quantity, key AS seq, value FROM change_rows;
CREATE VIEW events AS
  SELECT CAST(e.key >> 10 AS INTEGER) AS t, e.key AS seq, coalesce(n.text, x.text) AS text,
         coalesce(n.imported, 0) AS imported, coalesce(x.alarm, n.alarm, 0) != 0 AS alert,
         coalesce(x.alarm, n.alarm, 0) AS alarm
  FROM event_rows e LEFT JOIN event_texts x ON x.code = e.key & 63 LEFT JOIN event_notes n ON n.key = e.key;
CREATE VIEW hourly AS
  SELECT CAST((key >> 5) * 3600 AS INTEGER) AS hour, key & 31 AS quantity, low,
         low * 1000 + mean_above_low AS mean_milli, low + (spread_missing & 4294967295) AS high,
         3600 - (spread_missing >> 32) AS seconds
  FROM hour_rows;
CREATE VIEW changes_named AS
  SELECT datetime(c.t, 'unixepoch', 'localtime') AS local_time, c.t, q.name, c.value, c.seq
  FROM changes c JOIN quantities q ON q.id = c.quantity;
CREATE VIEW events_local AS
  SELECT datetime(t, 'unixepoch', 'localtime') AS local_time, t, text, imported, seq FROM events;
CREATE VIEW hourly_named AS
  SELECT datetime(h.hour, 'unixepoch', 'localtime') AS local_hour, h.hour, q.name, h.low, h.mean_milli / 1000.0 AS mean,
         h.high, h.seconds
  FROM hourly h JOIN quantities q ON q.id = h.quantity;
)sql";

// From version 3 to version 4: each folded quantity's hours six to a row
// (history/quarter_rows.h), so that the hours take fewer bytes; and what a
// long range draws of each quarter and each day, every quantity and the
// records in one row (history/period_sums.h).  The view `hourly` reads as it
// did.
const std::string& version4Tables()
{
    static const std::string sql = [] {
        std::string columns;
        for (int hour = 0; hour < QUARTER_HOURS; ++hour) {
            const std::string h = "h" + std::to_string(hour);
            columns += ",\n  " + h + "_low INTEGER, " + h + "_mean INTEGER, " + h + "_spread_missing INTEGER";
        }
        return "CREATE TABLE quarter_rows(\n  key INTEGER PRIMARY KEY,\n  low INTEGER NOT NULL" + columns +
               "\n);\nCREATE TABLE quarter_sums(key INTEGER PRIMARY KEY, records INTEGER NOT NULL DEFAULT 0, "
               "alarms INTEGER NOT NULL DEFAULT 0, sums BLOB NOT NULL DEFAULT x'');\nCREATE TABLE day_sums(key "
               "INTEGER PRIMARY KEY, records INTEGER NOT NULL DEFAULT 0, alarms INTEGER NOT NULL DEFAULT 0, sums BLOB "
               "NOT NULL DEFAULT x'');\n";
    }();
    return sql;
}

const std::string& version4Views()
{
    static const std::string sql =
        "DROP VIEW hourly_named;\nDROP VIEW hourly;\nDROP TABLE hour_rows;\nCREATE VIEW hourly AS " + hourlyViewSql() +
        ";\n" + R"sql(CREATE VIEW hourly_named AS
  SELECT datetime(h.hour, 'unixepoch', 'localtime') AS local_hour, h.hour, q.name, h.low, h.mean_milli / 1000.0 AS mean,
         h.high, h.seconds
  FROM hourly h JOIN quantities q ON q.id = h.quantity ORDER BY h.hour, h.quantity;
)sql";
    return sql;
}

static_assert(LAST_QUANTITY <= HOUR_QUANTITY_MASK, "every quantity has its place in an hour's key");

constexpr bool eventCodesFit()
{
    for (const EventText& entry : EVENT_TEXTS)
        if (entry.code <= OWN_TEXT || entry.code >= OWN_TEXT_ALARM)
            return false;
    return true;
}
static_assert(eventCodesFit(), "every event text's number has its place in a record's key (0, 63: texts of their own)");

const char* migrationStep(int from)
{
    switch (from) {
    case 0: return CREATE_VERSION_1;
    case 1: return VERSION_2;
    case 2: return VERSION_3_TABLES;
    case 3: return version4Tables().c_str();
    }
    return "";
}

// Runs the statements of `sql` in order up to the first that fails. `error` is written on failure
// only.
bool exec(sqlite3* db, const char* sql, int& code, std::string& error)
{
    char* message = nullptr;
    code = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        error = message ? message : sqlite3_errstr(code);
        // The message is SQLite's own allocation, so it is copied into `error` first and then
        // freed; freeing a null one does nothing.
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool intPragma(sqlite3* db, const char* sql, int& value, int& code, std::string& error)
{
    sqlite3_stmt* statement = nullptr;
    code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(statement);
        if (code == SQLITE_ROW) {
            value = sqlite3_column_int(statement, 0);
            code = SQLITE_OK;
        }
    }
    if (code != SQLITE_OK)
        error = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return code == SQLITE_OK;
}

// The names of the quantities, for readers of the file (the sqlite3 shell).
bool fillQuantities(sqlite3* db, int& code, std::string& error)
{
    sqlite3_stmt* statement = nullptr;
    // OR REPLACE, since a file being migrated may have these rows already; its names and meanings
    // are brought up to date.
    code = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO quantities(id, name, meaning) VALUES (?1, ?2, ?3)", -1,
                              &statement, nullptr);
    for (int q = FIRST_QUANTITY; code == SQLITE_OK && q <= LAST_QUANTITY; ++q) {
        sqlite3_bind_int(statement, 1, q);
        // SQLITE_STATIC lets SQLite use the text without a copy: it lies in a constant table that
        // outlives the statement.
        sqlite3_bind_text(statement, 2, quantityName(q), -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 3, quantityMeaning(q), -1, SQLITE_STATIC);
        code = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        // A statement that has been stepped must be reset before it can take the next row's
        // values.
        sqlite3_reset(statement);
    }
    if (code != SQLITE_OK)
        error = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return code == SQLITE_OK;
}

// The event texts by their numbers, for readers of the file and for the
// migration to the third version.
bool fillEventTexts(sqlite3* db, int& code, std::string& error)
{
    sqlite3_stmt* statement = nullptr;
    code = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO event_texts(code, text, alarm) VALUES (?1, ?2, ?3)", -1,
                              &statement, nullptr);
    for (const EventText& entry : EVENT_TEXTS) {
        if (code != SQLITE_OK)
            break;
        std::string text = entry.text;
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        sqlite3_bind_int(statement, 1, entry.code);
        sqlite3_bind_text(statement, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 3, static_cast<int>(entry.alarm));
        code = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        sqlite3_reset(statement);
    }
    if (code != SQLITE_OK)
        error = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return code == SQLITE_OK;
}

// Runs `sql` and hands each row to `row`; false (with the code and SQLite's
// answer) when a statement or a row fails.
template <typename Row> bool eachRow(sqlite3* db, const char* sql, int& code, std::string& error, Row row)
{
    sqlite3_stmt* statement = nullptr;
    code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    int step = SQLITE_DONE;
    while (code == SQLITE_OK && (step = sqlite3_step(statement)) == SQLITE_ROW)
        code = row(statement);
    if (code == SQLITE_OK && step != SQLITE_DONE)
        code = step;
    if (code != SQLITE_OK)
        error = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return code == SQLITE_OK;
}

// The second version's rows copied into the third's, in the order they
// arrived, each at the slot the writer would have given it.
bool copyIntoVersion3(sqlite3* db, int& code, std::string& error)
{
    sqlite3_stmt* newestChange = nullptr;
    sqlite3_stmt* newestEvent = nullptr;
    sqlite3_stmt* change = nullptr;
    sqlite3_stmt* event = nullptr;
    sqlite3_stmt* note = nullptr;
    sqlite3_stmt* hour = nullptr;
    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {"SELECT max(key) FROM change_rows WHERE key >= ?1 AND key < ?2", &newestChange},
        {"SELECT max(key) FROM event_rows WHERE key >= ?1 AND key < ?2", &newestEvent},
        {"INSERT INTO change_rows(key, value) VALUES (?1, ?2)", &change},
        {"INSERT INTO event_rows(key) VALUES (?1)", &event},
        {"INSERT INTO event_notes(key, text, imported, alarm) VALUES (?1, ?2, ?3, ?4)", &note},
        {"INSERT OR REPLACE INTO hour_rows(key, low, mean_above_low, spread_missing) VALUES (?1, ?2, ?3, ?4)", &hour},
    };
    code = SQLITE_OK;
    for (const auto& [sql, statement] : statements)
        if (code == SQLITE_OK)
            code = sqlite3_prepare_v2(db, sql, -1, statement, nullptr);
    auto step = [db](sqlite3_stmt* statement) {
        const int result = sqlite3_step(statement);
        sqlite3_reset(statement);
        return result == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    };
    bool ok = code == SQLITE_OK;
    if (!ok)
        error = sqlite3_errmsg(db);
    ok = ok && eachRow(db, "SELECT quantity, t, value FROM changes ORDER BY quantity, t, seq", code, error,
                       [&](sqlite3_stmt* row) {
                           const std::int64_t key = freeKey(
                               newestChange, changeKey(sqlite3_column_int(row, 0), sqlite3_column_int64(row, 1)));
                           if (key < 0)
                               return sqlite3_errcode(db);
                           sqlite3_bind_int64(change, 1, key);
                           sqlite3_bind_value(change, 2, sqlite3_column_value(row, 2));
                           return step(change);
                       });
    // A text outside the set keeps the alarm the second version saw in it.
    ok = ok && eachRow(db,
                       "SELECT t, text, imported, CASE WHEN alert THEN (text LIKE 'Alarm Zone % in alarm%') + 2 * "
                       "(text LIKE 'Fire Alarm Detected%') + 4 * (text LIKE 'Panic Alarm%') + 8 * (text LIKE "
                       "'Interface Unit Alert%') ELSE 0 END FROM events ORDER BY t, seq",
                       code, error, [&](sqlite3_stmt* row) {
                           const char* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
                           const EventText* known = findEventText(text ? text : "");
                           const bool imported = sqlite3_column_int(row, 2) != 0;
                           const int alarm = sqlite3_column_int(row, 3);
                           const int code = known ? known->code : alarm ? OWN_TEXT_ALARM : OWN_TEXT;
                           const std::int64_t key = freeEventKey(newestEvent, sqlite3_column_int64(row, 0), code);
                           if (key < 0)
                               return sqlite3_errcode(db);
                           sqlite3_bind_int64(event, 1, key);
                           int result = step(event);
                           if (result == SQLITE_OK && (!known || imported)) {
                               sqlite3_bind_int64(note, 1, key);
                               if (known)
                                   sqlite3_bind_null(note, 2);
                               else
                                   sqlite3_bind_text(note, 2, text ? text : "", -1, SQLITE_TRANSIENT);
                               sqlite3_bind_int(note, 3, imported ? 1 : 0);
                               sqlite3_bind_int(note, 4, known ? 0 : alarm);
                               result = step(note);
                           }
                           return result;
                       });
    ok = ok &&
         eachRow(db, "SELECT hour, quantity, low, mean_milli, high, seconds FROM hourly ORDER BY hour, quantity", code,
                 error, [&](sqlite3_stmt* row) {
                     const std::int64_t low = sqlite3_column_int64(row, 2);
                     sqlite3_bind_int64(hour, 1, hourKey(sqlite3_column_int(row, 1), sqlite3_column_int64(row, 0)));
                     sqlite3_bind_int64(hour, 2, low);
                     sqlite3_bind_int64(hour, 3, std::max<std::int64_t>(sqlite3_column_int64(row, 3) - low * 1000, 0));
                     sqlite3_bind_int64(hour, 4,
                                        spreadMissing(sqlite3_column_int64(row, 4) - low,
                                                      HOUR_SECONDS - sqlite3_column_int64(row, 5)));
                     return step(hour);
                 });
    for (const auto& [sql, statement] : statements)
        sqlite3_finalize(*statement);
    return ok;
}

// The third version's hours copied six to a row, in the order of their keys.
bool copyIntoVersion4(sqlite3* db, int& code, std::string& error)
{
    sqlite3_stmt* write = nullptr;
    code = sqlite3_prepare_v2(
        db, ("INSERT INTO quarter_rows(key, " + quarterColumnsSql() + ") VALUES " + quarterValuesSql()).c_str(), -1,
        &write, nullptr);
    if (code != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    std::int64_t current = -1;
    std::array<Quarter, HOUR_QUANTITY_MASK + 1> quarters;
    auto flush = [&]() {
        for (int q = 0; q <= static_cast<int>(HOUR_QUANTITY_MASK); ++q) {
            if (quarters[q].empty())
                continue;
            bindQuarter(write, quarterKey(q, current), quarters[q]);
            const int result = sqlite3_step(write);
            sqlite3_reset(write);
            quarters[q] = Quarter{};
            if (result != SQLITE_DONE)
                return sqlite3_errcode(db);
        }
        return SQLITE_OK;
    };
    bool ok = eachRow(db,
                      "SELECT key, low, low * 1000 + mean_above_low, low + (spread_missing & 4294967295), 3600 - "
                      "(spread_missing >> 32) FROM hour_rows ORDER BY key",
                      code, error, [&](sqlite3_stmt* row) {
                          const std::int64_t key = sqlite3_column_int64(row, 0);
                          const std::int64_t start = hourStart(key);
                          int result = SQLITE_OK;
                          if (quarterOf(start) != current) {
                              if (current >= 0)
                                  result = flush();
                              current = quarterOf(start);
                          }
                          quarters[hourQuantity(key)].hours[(start - current) / HOUR_SECONDS] =
                              HourSums{sqlite3_column_int64(row, 1), sqlite3_column_int64(row, 2),
                                       sqlite3_column_int64(row, 3), sqlite3_column_int64(row, 4)};
                          return result;
                      });
    if (ok && current >= 0 && (code = flush()) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        ok = false;
    }
    sqlite3_finalize(write);
    return ok;
}

// The records of each quarter and each day: how many, and which alarms
// among them.
const char* const VERSION_4_RECORDS = R"sql(
INSERT INTO quarter_sums(key, records, alarms)
  SELECT t / 21600, count(*), max(alarm & 1) | max(alarm & 2) | max(alarm & 4) | max(alarm & 8)
  FROM events WHERE true GROUP BY t / 21600
  ON CONFLICT(key) DO UPDATE SET records = excluded.records, alarms = excluded.alarms;
INSERT INTO day_sums(key, records, alarms)
  SELECT t / 86400, count(*), max(alarm & 1) | max(alarm & 2) | max(alarm & 4) | max(alarm & 8)
  FROM events WHERE true GROUP BY t / 86400
  ON CONFLICT(key) DO UPDATE SET records = excluded.records, alarms = excluded.alarms;
)sql";

// The quarters' and the days' sums of the hours copied, and their records
// counted.
bool sumPeriods(sqlite3* db, int& code, std::string& error)
{
    std::int64_t first = -1, last = -1;
    bool ok = eachRow(db, "SELECT min(key), max(key) FROM quarter_rows", code, error, [&](sqlite3_stmt* row) {
        if (sqlite3_column_type(row, 0) != SQLITE_NULL) {
            first = quarterStart(sqlite3_column_int64(row, 0));
            last = quarterStart(sqlite3_column_int64(row, 1));
        }
        return SQLITE_OK;
    });
    if (ok && first >= 0 && (code = remakeSums(db, first, last + QUARTER_SECONDS)) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    return ok && exec(db, VERSION_4_RECORDS, code, error);
}

// What follows a migration step's tables: the rows copied into them, then
// the views over them.
bool completeStep(sqlite3* db, int from, int& code, std::string& error)
{
    if (from == 2)
        return fillEventTexts(db, code, error) && copyIntoVersion3(db, code, error) &&
               exec(db, VERSION_3_VIEWS, code, error);
    if (from == 3)
        return copyIntoVersion4(db, code, error) && sumPeriods(db, code, error) &&
               exec(db, version4Views().c_str(), code, error);
    return true;
}

}  // namespace

const char* migrationSql(int from)
{
    return from >= 0 && from < SCHEMA_VERSION ? migrationStep(from) : "";
}

bool makeSchema(sqlite3* db, int version)
{
    int code = SQLITE_OK;
    std::string error;
    for (int from = 0; from < version && from < SCHEMA_VERSION; ++from)
        if (!exec(db, migrationStep(from), code, error) || !completeStep(db, from, code, error))
            return false;
    return true;
}

Fitness prepareSchema(sqlite3* db, int& code, std::string& error, int target)
{
    code = SQLITE_OK;
    int applicationId = 0;
    int version = 0;
    int tables = 0;
    if (!intPragma(db, "PRAGMA application_id", applicationId, code, error) ||
        !intPragma(db, "PRAGMA user_version", version, code, error) ||
        !intPragma(db, "SELECT count(*) FROM sqlite_master", tables, code, error)) {
        return code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? Fitness::Broken : Fitness::Ours;
    }
    if (applicationId != APPLICATION_ID && (applicationId != 0 || tables != 0))
        return Fitness::Foreign;
    if (version > SCHEMA_VERSION)
        return Fitness::Newer;
    if (version > 0) {
        std::string check;
        sqlite3_stmt* statement = nullptr;
        code = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &statement, nullptr);
        if (code == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            check = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        code = sqlite3_finalize(statement);
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB || (code == SQLITE_OK && check != "ok"))
            return Fitness::Broken;
        if (code != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return Fitness::Ours;
        }
        // Looked at before any statement of ours runs on it: a migration's
        // writes would set off a trigger of the file's.
        if (!holdsOurSchema(db, version, error, code))
            return code == SQLITE_OK ? Fitness::Altered : Fitness::Ours;
    }
    if (version >= target) {
        // A build that knows more quantities or event texts than the one that
        // made the file names them too: the plot reads a quantity only by its
        // name's row, and a record's text by its number's.
        int quantities = 0;
        int texts = 0;
        int ignored = SQLITE_OK;
        std::string unused;
        if (intPragma(db, "SELECT count(*) FROM quantities", quantities, ignored, unused) &&
            intPragma(db, "SELECT count(*) FROM event_texts", texts, ignored, unused) &&
            (quantities != LAST_QUANTITY || texts != static_cast<int>(std::size(EVENT_TEXTS))) &&
            exec(db, "BEGIN IMMEDIATE", ignored, unused)) {
            if (fillQuantities(db, ignored, unused) && fillEventTexts(db, ignored, unused))
                exec(db, "COMMIT", ignored, unused);
            else
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return Fitness::Ours;
    }

    // An empty file gets incremental vacuum before its first table, so that
    // the folding can give freed pages back a few at a time.
    if (version == 0 && !exec(db, "PRAGMA auto_vacuum = INCREMENTAL", code, error))
        return Fitness::Ours;
    if (!exec(db, "BEGIN IMMEDIATE", code, error))
        return Fitness::Ours;
    for (int from = version; from < target; ++from) {
        if (!exec(db, migrationStep(from), code, error) || !completeStep(db, from, code, error)) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return Fitness::Ours;
        }
    }
    const std::string stamp = "PRAGMA application_id = " + std::to_string(APPLICATION_ID) +
                              "; PRAGMA user_version = " + std::to_string(target) + ";";
    if (!fillQuantities(db, code, error) || !fillEventTexts(db, code, error) || !exec(db, stamp.c_str(), code, error) ||
        !exec(db, "COMMIT", code, error)) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return Fitness::Ours;
    }
    // The pages the earlier version's tables held are given back.
    if (version > 0)
        sqlite3_exec(db, "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
    return Fitness::Ours;
}

}  // namespace history

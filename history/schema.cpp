// SPDX-License-Identifier: MIT
#include "history/schema.h"

#include "history/quantities.h"
#include "history/schema_check.h"

#include <string>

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

const char* const MIGRATIONS[SCHEMA_VERSION] = {CREATE_VERSION_1, VERSION_2};

bool exec(sqlite3* db, const char* sql, int& code, std::string& error)
{
    char* message = nullptr;
    code = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        error = message ? message : sqlite3_errstr(code);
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
    code = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO quantities(id, name, meaning) VALUES (?1, ?2, ?3)", -1,
                              &statement, nullptr);
    for (int q = FIRST_QUANTITY; code == SQLITE_OK && q <= LAST_QUANTITY; ++q) {
        sqlite3_bind_int(statement, 1, q);
        sqlite3_bind_text(statement, 2, quantityName(q), -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 3, quantityMeaning(q), -1, SQLITE_STATIC);
        code = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        sqlite3_reset(statement);
    }
    if (code != SQLITE_OK)
        error = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return code == SQLITE_OK;
}

}  // namespace

const char* migrationSql(int from)
{
    return from >= 0 && from < SCHEMA_VERSION ? MIGRATIONS[from] : "";
}

Fitness prepareSchema(sqlite3* db, int& code, std::string& error)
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
    if (version == SCHEMA_VERSION)
        return Fitness::Ours;

    // An empty file gets incremental vacuum before its first table, so that
    // the folding can give freed pages back a few at a time.
    if (version == 0 && !exec(db, "PRAGMA auto_vacuum = INCREMENTAL", code, error))
        return Fitness::Ours;
    if (!exec(db, "BEGIN IMMEDIATE", code, error))
        return Fitness::Ours;
    for (int from = version; from < SCHEMA_VERSION; ++from) {
        if (!exec(db, MIGRATIONS[from], code, error)) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return Fitness::Ours;
        }
    }
    const std::string stamp = "PRAGMA application_id = " + std::to_string(APPLICATION_ID) +
                              "; PRAGMA user_version = " + std::to_string(SCHEMA_VERSION) + ";";
    if (!fillQuantities(db, code, error) || !exec(db, stamp.c_str(), code, error) || !exec(db, "COMMIT", code, error)) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return Fitness::Ours;
    }
    return Fitness::Ours;
}

}  // namespace history

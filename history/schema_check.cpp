// SPDX-License-Identifier: MIT
#include "history/schema_check.h"

#include "history/schema.h"

#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace history {

namespace {

// (kind, name, table): one entry of sqlite_master.
using Entry = std::tuple<std::string, std::string, std::string>;

// Statistics that ANALYZE (typed by hand in the sqlite3 shell) leaves: they
// only guide SQLite's plans.
bool isStatistics(const Entry& entry)
{
    return std::get<0>(entry) == "table" && std::get<1>(entry).rfind("sqlite_stat", 0) == 0;
}

int readEntries(sqlite3* db, std::set<Entry>& entries)
{
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name FROM sqlite_master", -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
            auto text = [&](int column) {
                const unsigned char* value = sqlite3_column_text(statement, column);
                return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
            };
            Entry entry{text(0), text(1), text(2)};
            if (!isStatistics(entry))
                entries.insert(entry);
        }
        code = code == SQLITE_DONE ? SQLITE_OK : code;
    }
    sqlite3_finalize(statement);
    return code;
}

// The schema of each version as this program makes it, once per process,
// in a database in memory: the current one as a new file is made, an older
// one by the migrations that lead to it.
const std::set<Entry>* reference(int version)
{
    static std::mutex mutex;
    static std::map<int, std::set<Entry>> made;
    std::lock_guard lock(mutex);
    if (const auto found = made.find(version); found != made.end())
        return &found->second;
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok && version == SCHEMA_VERSION) {
        int code = SQLITE_OK;
        std::string error;
        ok = prepareSchema(db, code, error) == Fitness::Ours && code == SQLITE_OK;
    }
    if (ok && version < SCHEMA_VERSION)
        ok = makeSchema(db, version);
    std::set<Entry> entries;
    ok = ok && readEntries(db, entries) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok)
        return nullptr;
    return &made.emplace(version, std::move(entries)).first->second;
}

std::string described(const Entry& entry)
{
    const std::string& kind = std::get<0>(entry);
    return std::string(kind == "index" ? "an " : "a ") + kind + " named " + std::get<1>(entry);
}

}  // namespace

void guardConnection(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

bool holdsOurSchema(sqlite3* db, int version, std::string& what, int& code)
{
    what.clear();
    const std::set<Entry>* ours = version >= 1 && version <= SCHEMA_VERSION ? reference(version) : nullptr;
    std::set<Entry> theirs;
    code = readEntries(db, theirs);
    if (code != SQLITE_OK || !ours)
        return false;
    for (const Entry& entry : theirs) {
        if (!ours->count(entry)) {
            what = described(entry);
            return false;
        }
    }
    for (const Entry& entry : *ours) {
        if (!theirs.count(entry)) {
            what = "no " + std::get<0>(entry) + " named " + std::get<1>(entry);
            return false;
        }
    }
    return true;
}

}  // namespace history

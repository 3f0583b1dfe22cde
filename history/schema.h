// SPDX-License-Identifier: MIT
// The history's database: its schema, its version and the migrations from
// each earlier version (docs/history.md describes the tables).
#pragma once

#include <sqlite3.h>

#include <string>

namespace history {

// 'CLKH': a database of ours, told apart from any other SQLite file.
constexpr int APPLICATION_ID = 0x434C4B48;
// The schema this build writes; a file with a higher one is of a newer
// version and is never written by this one.
constexpr int SCHEMA_VERSION = 4;

enum class Fitness {
    Ours,     // of this version, or migrated to it just now
    Foreign,  // another program's database
    Newer,    // a newer version's history
    Broken,   // corrupt: the integrity check fails
    Altered,  // tables, views or triggers this program does not make (which: `error`)
};

// Looks at a freshly opened database: creates the schema in an empty one,
// migrates an older one, and says what the file is.  `error` holds SQLite's
// own answer when it fails (then the result code is returned in `code`).
// (`target`: a file of an earlier version, for the tests of its reading.)
Fitness prepareSchema(sqlite3* db, int& code, std::string& error, int target = SCHEMA_VERSION);

// The migration from version `from` to the next (tests make old files of the
// first and second versions with it; the third's and the fourth's tables are
// made from the version before by the program itself).
const char* migrationSql(int from);

// Makes the schema of `version` in an empty database, as the migrations
// that lead to it leave it (the schema check's reference, the tests' files
// of an earlier version).  False when a statement fails.
bool makeSchema(sqlite3* db, int version);

}  // namespace history

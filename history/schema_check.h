// SPDX-License-Identifier: MIT
// What every connection to a history is opened with, and the check that a
// file holds the schema this program makes and nothing besides: a file made
// elsewhere may hold views in place of tables, or triggers that run on the
// writer's own statements.
#pragma once

#include <sqlite3.h>

#include <string>

namespace history {

// No statement of the file's own schema (a view, a trigger, a default) may
// call a function with side effects, and nothing may change the schema's
// storage by hand.  Before the connection's first statement.
void guardConnection(sqlite3* db);

// True when the file's tables, indexes, views and triggers are, by kind and
// name, those this program makes at `version` (SQLite's own statistics
// aside).  Otherwise false, with the first one that differs in `what` ("a
// view named changes", "a trigger named t"); a file that cannot be read
// says so in `code`.
bool holdsOurSchema(sqlite3* db, int version, std::string& what, int& code);

}  // namespace history

// SPDX-License-Identifier: MIT
// The SQLite calls of the history, with Debian's libsqlite3 opened at the
// first of them rather than by the loader before main: the program's writer
// thread makes that first call, so the library is loaded and bound there,
// beside the window's start and not before it, and the toolkit's own
// lookups never pass it.  Its addresses are found once and kept on a page of
// their own made read-only, as the loader keeps the program's.  Without the
// library every call fails plainly: the open says why, and the history says
// so as of any file it cannot open.
#include <sqlite3.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The library's run-time name (its soname), which the development
// package's link name only points to.
constexpr const char* LIBRARY_NAME = "libsqlite3.so.0";

// One pointer for each call named in the list file, plus the outcome of the loading. Pointers and
// reason share one object so that a single page protection covers them all.
struct Library {
// The list file is included twice with different meanings of this macro: here each entry declares
// a pointer, in find() each entry fills it. A call added to the list thus gets both. Taking
// decltype of the header's declaration keeps the pointer's signature equal to SQLite's.
#define LOOKOUT_SQLITE_CALL(name) decltype(&::sqlite3_##name) name = nullptr;
#include "platform/sqlite/sqlite_calls.inc"
#undef LOOKOUT_SQLITE_CALL
    bool usable = false;
    char reason[256] = {};
};

// The detail is optional: with null only the first text is written, otherwise the two are joined
// by a colon. Text beyond the 255 characters that fit is cut off, still with its terminator.
void setReason(Library& library, const char* what, const char* detail)
{
    std::snprintf(library.reason, sizeof library.reason, "%s%s%s", what, detail ? ": " : "", detail ? detail : "");
}

// Fills the structure in place and reports the outcome through usable and reason rather than a
// return value, so a failure can be told later by the error text calls.
void find(Library& library)
{
    // RTLD_NOW resolves the library's own symbols here, so an unresolved one fails at this point
    // and not in the middle of a query. RTLD_LOCAL keeps its sqlite3_ names out of the global
    // scope, where this file's functions carry the same names.
    void* handle = ::dlopen(LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        setReason(library, "SQLite cannot be loaded", ::dlerror());
        return;
    }
    // Only the first missing call sets the reason, as this turns false with it; the later lookups
    // still run but leave the text alone.
    bool complete = true;
// The name is looked up through this handle, so the library's function is found and not the
// wrapper of the same name defined below. A single missing call makes the whole library unusable,
// which spares the wrappers a null check of each pointer.
#define LOOKOUT_SQLITE_CALL(name)                                                                                      \
    library.name = reinterpret_cast<decltype(library.name)>(::dlsym(handle, "sqlite3_" #name));                        \
    if (!library.name && complete) {                                                                                   \
        complete = false;                                                                                              \
        setReason(library, LIBRARY_NAME, "it has no sqlite3_" #name);                                                  \
    }
#include "platform/sqlite/sqlite_calls.inc"
#undef LOOKOUT_SQLITE_CALL
    // The handle stays open for the life of the process.
    library.usable = complete;
}

const Library* open()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    // Rounded up to whole pages, since protection works by page and no other data may share one
    // with the pointers. With pages of 4096 bytes, 4096 stays 4096 and 4097 becomes 8192.
    const std::size_t size = (sizeof(Library) + page - 1) / page * page;
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        // Without a page of its own the result is a static object whose usable stays false, so
        // callers get a valid reference here too and read the reason from it.
        static Library none;
        setReason(none, "SQLite cannot be loaded", std::strerror(errno));
        return &none;
    }
    // Built in the mapped memory and never destroyed or unmapped: the reason texts handed to
    // callers point into it.
    Library* library = new (memory) Library;
    // This has to come before the page is made read-only, because it writes the pointers, the flag
    // and the reason.
    find(*library);
    ::mprotect(memory, size, PROT_READ);
    return library;
}

const Library& library()
{
    // The language runs this initialiser once even if several threads arrive together; the others
    // wait for it. A failed load is kept as well and is not tried again in this process.
    static const Library* const opened = open();
    return *opened;
}

}  // namespace

// This and the functions below define the names that sqlite3.h declares, so callers use SQLite as
// usual and are led through the table.
int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs)
{
    const Library& calls = library();
    if (!calls.usable) {
        *db = nullptr;
        // The handle is set to null first, so a caller that closes it after the failed open passes
        // null and no stray pointer.
        return SQLITE_CANTOPEN;
    }
    return calls.open_v2(filename, db, flags, vfs);
}

int sqlite3_close(sqlite3* db)
{
    const Library& calls = library();
    // Without the library no connection was ever opened, so there is nothing to close and this
    // counts as done.
    return calls.usable ? calls.close(db) : SQLITE_OK;
}

const char* sqlite3_errstr(int code)
{
    const Library& calls = library();
    // Without the library the code is ignored and every one gives the reason of the failed load.
    // The text lives as long as the process and must not be freed.
    return calls.usable ? calls.errstr(code) : calls.reason;
}

const char* sqlite3_errmsg(sqlite3* db)
{
    const Library& calls = library();
    return calls.usable ? calls.errmsg(db) : calls.reason;
}

int sqlite3_errcode(sqlite3* db)
{
    const Library& calls = library();
    return calls.usable ? calls.errcode(db) : SQLITE_CANTOPEN;
}

void sqlite3_free(void* memory)
{
    const Library& calls = library();
    if (calls.usable)
        calls.free(memory);
}

// A variadic call cannot be handed on as it came, so the arguments are read with their types and
// passed again. The types must match what the caller gave, otherwise the behaviour is undefined.
int sqlite3_db_config(sqlite3* db, int option, ...)
{
    const Library& calls = library();
    if (!calls.usable)
        return SQLITE_MISUSE;
    // Passed on with the arguments SQLite's documentation gives each option.
    std::va_list arguments;
    va_start(arguments, option);
    int code = SQLITE_MISUSE;
    if (option == SQLITE_DBCONFIG_MAINDBNAME) {
        const char* name = va_arg(arguments, const char*);
        code = calls.db_config(db, option, name);
    } else if (option == SQLITE_DBCONFIG_LOOKASIDE) {
        void* buffer = va_arg(arguments, void*);
        const int slotSize = va_arg(arguments, int);
        const int slots = va_arg(arguments, int);
        code = calls.db_config(db, option, buffer, slotSize, slots);
    } else {
        // Every other option is taken to carry an int and a pointer to int. An option with
        // different arguments needs a branch of its own above.
        const int value = va_arg(arguments, int);
        int* now = va_arg(arguments, int*);
        code = calls.db_config(db, option, value, now);
    }
    va_end(arguments);
    return code;
}

int sqlite3_busy_timeout(sqlite3* db, int ms)
{
    const Library& calls = library();
    return calls.usable ? calls.busy_timeout(db, ms) : SQLITE_MISUSE;
}

int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* argument,
                 char** error)
{
    const Library& calls = library();
    return calls.usable ? calls.exec(db, sql, callback, argument, error) : SQLITE_MISUSE;
}

int sqlite3_file_control(sqlite3* db, const char* name, int operation, void* argument)
{
    const Library& calls = library();
    return calls.usable ? calls.file_control(db, name, operation, argument) : SQLITE_MISUSE;
}

int sqlite3_wal_checkpoint_v2(sqlite3* db, const char* name, int mode, int* log, int* checkpointed)
{
    const Library& calls = library();
    return calls.usable ? calls.wal_checkpoint_v2(db, name, mode, log, checkpointed) : SQLITE_MISUSE;
}

// On failure the statement is null, which the wrappers for step, reset and finalize accept without
// touching it; tail is left as it was.
int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement, const char** tail)
{
    const Library& calls = library();
    if (!calls.usable) {
        *statement = nullptr;
        return SQLITE_MISUSE;
    }
    return calls.prepare_v2(db, sql, bytes, statement, tail);
}

int sqlite3_prepare_v3(sqlite3* db, const char* sql, int bytes, unsigned int flags, sqlite3_stmt** statement,
                       const char** tail)
{
    const Library& calls = library();
    if (!calls.usable) {
        *statement = nullptr;
        return SQLITE_MISUSE;
    }
    return calls.prepare_v3(db, sql, bytes, flags, statement, tail);
}

int sqlite3_step(sqlite3_stmt* statement)
{
    const Library& calls = library();
    return calls.usable ? calls.step(statement) : SQLITE_MISUSE;
}

int sqlite3_reset(sqlite3_stmt* statement)
{
    const Library& calls = library();
    return calls.usable ? calls.reset(statement) : SQLITE_MISUSE;
}

int sqlite3_finalize(sqlite3_stmt* statement)
{
    const Library& calls = library();
    // Success, as with close: no statement can exist that would need to be released.
    return calls.usable ? calls.finalize(statement) : SQLITE_OK;
}

int sqlite3_bind_blob(sqlite3_stmt* statement, int index, const void* bytes, int size, void (*destructor)(void*))
{
    const Library& calls = library();
    return calls.usable ? calls.bind_blob(statement, index, bytes, size, destructor) : SQLITE_MISUSE;
}

int sqlite3_bind_int(sqlite3_stmt* statement, int index, int value)
{
    const Library& calls = library();
    return calls.usable ? calls.bind_int(statement, index, value) : SQLITE_MISUSE;
}

int sqlite3_bind_int64(sqlite3_stmt* statement, int index, sqlite3_int64 value)
{
    const Library& calls = library();
    return calls.usable ? calls.bind_int64(statement, index, value) : SQLITE_MISUSE;
}

int sqlite3_bind_null(sqlite3_stmt* statement, int index)
{
    const Library& calls = library();
    return calls.usable ? calls.bind_null(statement, index) : SQLITE_MISUSE;
}

int sqlite3_bind_text(sqlite3_stmt* statement, int index, const char* text, int bytes, void (*destructor)(void*))
{
    const Library& calls = library();
    return calls.usable ? calls.bind_text(statement, index, text, bytes, destructor) : SQLITE_MISUSE;
}

int sqlite3_bind_value(sqlite3_stmt* statement, int index, const sqlite3_value* value)
{
    const Library& calls = library();
    return calls.usable ? calls.bind_value(statement, index, value) : SQLITE_MISUSE;
}

int sqlite3_column_int(sqlite3_stmt* statement, int column)
{
    const Library& calls = library();
    // The fallbacks of the column calls are what SQLite gives for a NULL column: 0, a null pointer
    // and the type SQLITE_NULL.
    return calls.usable ? calls.column_int(statement, column) : 0;
}

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* statement, int column)
{
    const Library& calls = library();
    return calls.usable ? calls.column_int64(statement, column) : 0;
}

const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int column)
{
    const Library& calls = library();
    return calls.usable ? calls.column_text(statement, column) : nullptr;
}

int sqlite3_column_type(sqlite3_stmt* statement, int column)
{
    const Library& calls = library();
    return calls.usable ? calls.column_type(statement, column) : SQLITE_NULL;
}

sqlite3_value* sqlite3_column_value(sqlite3_stmt* statement, int column)
{
    const Library& calls = library();
    return calls.usable ? calls.column_value(statement, column) : nullptr;
}

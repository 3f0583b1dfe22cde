// SPDX-License-Identifier: MIT
#include "tests/history/fault_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace faultvfs {

namespace {

// Tests switch these while file calls may come from another thread, hence the atomics. They act on
// the whole layer, so a change reaches files that are already open.
std::atomic<bool> full{false};
std::atomic<bool> unopenable{false};
// Guards holding and waiting, which are read and changed only under it; done is counted outside it
// and so is atomic.
std::mutex syncMutex;
std::condition_variable syncWake;
bool holding = false;
int waiting = 0;
std::atomic<int> done{0};

sqlite3_vfs* real = nullptr;
sqlite3_vfs layer;

// SQLite knows a file only as a sqlite3_file pointer that is cast back to File, so base has to
// stay the first member.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDb;
};

sqlite3_file* inner(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

int xClose(sqlite3_file* f)
{
    return inner(f)->pMethods ? inner(f)->pMethods->xClose(inner(f)) : SQLITE_OK;
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    return inner(f)->pMethods->xRead(inner(f), b, n, o);
}
// A full disk is answered before the real file is touched, so no byte of a refused write arrives.
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    if (full)
        return SQLITE_FULL;
    return inner(f)->pMethods->xWrite(inner(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 s)
{
    return inner(f)->pMethods->xTruncate(inner(f), s);
}
// The wait gives the mutex up, so holdSyncs() and syncsWaiting() still get in. The lock ends
// before the real sync, and done counts a sync as soon as it is let go, whatever the real one
// returns.
int xSync(sqlite3_file* f, int flags)
{
    {
        std::unique_lock lock(syncMutex);
        ++waiting;
        syncWake.wait(lock, [] { return !holding; });
        --waiting;
    }
    ++done;
    return inner(f)->pMethods->xSync(inner(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s)
{
    return inner(f)->pMethods->xFileSize(inner(f), s);
}
int xLock(sqlite3_file* f, int l)
{
    return inner(f)->pMethods->xLock(inner(f), l);
}
int xUnlock(sqlite3_file* f, int l)
{
    return inner(f)->pMethods->xUnlock(inner(f), l);
}
int xCheckReservedLock(sqlite3_file* f, int* r)
{
    return inner(f)->pMethods->xCheckReservedLock(inner(f), r);
}
int xFileControl(sqlite3_file* f, int op, void* a)
{
    return inner(f)->pMethods->xFileControl(inner(f), op, a);
}
int xSectorSize(sqlite3_file* f)
{
    return inner(f)->pMethods->xSectorSize(inner(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
}
int xShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p)
{
    return inner(f)->pMethods->xShmMap(inner(f), i, s, e, p);
}
int xShmLock(sqlite3_file* f, int o, int n, int fl)
{
    return inner(f)->pMethods->xShmLock(inner(f), o, n, fl);
}
void xShmBarrier(sqlite3_file* f)
{
    inner(f)->pMethods->xShmBarrier(inner(f));
}
int xShmUnmap(sqlite3_file* f, int d)
{
    return inner(f)->pMethods->xShmUnmap(inner(f), d);
}
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
{
    return inner(f)->pMethods->xFetch(inner(f), o, n, p);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return inner(f)->pMethods->xUnfetch(inner(f), o, p);
}

const sqlite3_io_methods METHODS = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = reinterpret_cast<File*>(f);
    // The real layer's file lies directly behind this struct, in the space install() adds to
    // szOsFile.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->real->pMethods = nullptr;
    file->base.pMethods = nullptr;
    file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    // Files already open are not affected, and a purely read-only open still passes.
    if (unopenable && (flags & (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)))
        return SQLITE_CANTOPEN;
    const int code = real->xOpen(real, name, file->real, flags, outFlags);
    // SQLite closes a file whenever its methods are set, even after a failed open. The wrapper
    // therefore follows the real file, so that the close reaches it.
    if (file->real->pMethods)
        file->base.pMethods = &METHODS;
    return code;
}

}  // namespace

void install()
{
    // The copy keeps the real layer's other calls, such as delete and full path. Registered with 0
    // it is not the default, so only connections that ask for NAME use it.
    if (!real) {
        real = sqlite3_vfs_find(nullptr);
        layer = *real;
        layer.zName = NAME;
        layer.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        layer.xOpen = xOpen;
        sqlite3_vfs_register(&layer, 0);
    }
    reset();
}

void reset()
{
    full = false;
    unopenable = false;
    holdSyncs(false);
    done = 0;
}

void setFull(bool on)
{
    full = on;
}

void setUnopenable(bool on)
{
    unopenable = on;
}

void holdSyncs(bool on)
{
    // Changed under the mutex, so a sync between its check and its sleep cannot miss the wake-up.
    std::lock_guard lock(syncMutex);
    holding = on;
    syncWake.notify_all();
}

int syncsWaiting()
{
    std::lock_guard lock(syncMutex);
    return waiting;
}

int syncsDone()
{
    return done;
}

}  // namespace faultvfs

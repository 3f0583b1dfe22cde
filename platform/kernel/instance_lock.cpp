// One copy per user: a lock file that a copy which died leaves stale, never
// blocking.  QLockFile records the owner's process id; with a stale time of 0
// only a dead owner's lock counts as stale, however old a living owner's is.
#include "platform/instance_lock.h"
#include "platform/file_names.h"

#include <QLockFile>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <memory>

static std::unique_ptr<QLockFile>& heldLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

static QString lockFolder()
{
    std::error_code error;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' &&
        std::filesystem::is_directory(runtime, error))
        return QString::fromLocal8Bit(runtime);
    return QString::fromStdString(windowsDirectory());
}

bool anotherInstanceRunning()
{
    if (heldLock())
        return false;
    auto lock = std::make_unique<QLockFile>(lockFolder() + QStringLiteral("/casa-lookout.lock"));
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        heldLock() = std::move(lock);
        return false;
    }
    // A lock that cannot be made at all (no rights, no folder) does not stop
    // the program; only a living copy does.
    return lock->error() == QLockFile::LockFailedError;
}

void releaseInstanceLock()
{
    heldLock().reset();
}

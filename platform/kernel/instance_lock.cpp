// SPDX-License-Identifier: MIT
// One copy per user: an flock on a file that is never deleted.  The kernel
// lets go of the lock when its owner dies, so an empty, garbage or
// half-written lock file left by a kill blocks nothing: only a living holder
// counts.  What the file says (its owner's process id) is only used to ask
// that owner to come forward, and only after checking who it is.
#include "platform/instance_lock.h"
#include "platform/file_names.h"
#include "platform/kernel/fd_locks.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char* const LOCK_NAME = "casa-lookout.lock";
// Beside the settings, held as well by every copy: copies started with
// different runtime folders (a terminal without one, make run with one of its
// own, the service manager's) still meet here, as they share the settings.
const char* const SETTINGS_LOCK_NAME = "casa-lookout.settings.lock";
// Beside the lock: the activation token a second start hands the running copy.
const char* const TOKEN_NAME = "casa-lookout.activation";
// Longer than any desktop's token; a longer file is not one.
constexpr std::size_t LONGEST_TOKEN = 512;

struct LockState {
    int fd = -1;          // the lock this copy holds
    int settingsFd = -1;  // and the one beside the settings, when it could be had
    std::string ownPath;  // the lock file this copy holds
    std::string settingsPath;
    std::string heldPath;  // the lock file another copy holds
    std::string failures;  // why no lock could be had
};

LockState& state()
{
    static LockState instance;
    return instance;
}

// Opened without following a link and without blocking (a FIFO in its
// place would wait for a writer); no other process inherits it.
constexpr int OPEN_FLAGS = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

std::string reasonFor(int error)
{
    if (error == ELOOP)
        return "a symbolic link, which is not followed";
    return std::strerror(error);
}

enum class Attempt { Taken, Held, Unusable };

Attempt lockAt(const std::string& path, int& lockFd, std::string& reason)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | OPEN_FLAGS, 0600);
    const int openError = errno;
    if (fd < 0 && openError == EACCES)
        fd = ::open(path.c_str(), O_RDONLY | OPEN_FLAGS);  // a lock needs no right to write
    if (fd < 0) {
        reason = reasonFor(openError);
        return Attempt::Unusable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        reason = "not a regular file";
        return Attempt::Unusable;
    }
    // Another user's file could be held by that user to keep every copy of
    // ours from starting, or name a process of theirs to be signalled.
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        reason = "belongs to another user";
        return Attempt::Unusable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd = fd;
        return Attempt::Taken;
    }
    const int lockError = errno;
    ::close(fd);
    if (lockError == EWOULDBLOCK)
        return Attempt::Held;
    reason = reasonFor(lockError);  // a file system without locks
    return Attempt::Unusable;
}

// The owner's process id, for a second copy to find it by.
void writeOwner(int fd)
{
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(::getpid()));
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, text, static_cast<std::size_t>(length), 0);
}

// The process id a lock file names, or 0 for anything else.
pid_t ownerNamedIn(int fd)
{
    char text[32] = {};
    const ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
    if (length <= 0)
        return 0;
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || (*end != '\n' && *end != '\0') || pid <= 1 || pid != static_cast<pid_t>(pid))
        return 0;
    return static_cast<pid_t>(pid);
}

}  // namespace

bool fdInfoHoldsFlock(std::istream& fdInfo, pid_t pid)
{
    for (std::string line; std::getline(fdInfo, line);) {
        // "lock:\t1: FLOCK  ADVISORY  WRITE 1234 00:1a:5678 0 EOF"; a lock
        // waited for reads "lock:\t1: -> FLOCK ...".
        std::istringstream fields(line);
        std::string label, number, kind, mode, access;
        long holder = 0;
        if (fields >> label >> number >> kind >> mode >> access >> holder && label == "lock:" && kind == "FLOCK" &&
            holder == pid)
            return true;
    }
    return false;
}

namespace {

// `pid` holds an flock on the file open here as `info`: one of its open
// files is that file (the same device and inode, as stat gives them to
// both), and that open file's facts name the lock.  Each file's locks are
// told whole, under that file's own lock; the kernel's one list of every
// lock (/proc/locks) is read a page at a time, and another file's lock taken
// or let go meanwhile can hide the line sought from the reader.
bool holdsLock(pid_t pid, const struct stat& info)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    DIR* const files = ::opendir((proc + "/fd").c_str());
    if (!files)
        return false;
    bool holds = false;
    while (const dirent* entry = ::readdir(files)) {
        const std::string number = entry->d_name;
        if (number.find_first_not_of("0123456789") != std::string::npos)
            continue;
        struct stat open {};
        if (::stat((proc + "/fd/" + number).c_str(), &open) != 0 || open.st_dev != info.st_dev ||
            open.st_ino != info.st_ino)
            continue;
        std::ifstream facts(proc + "/fdinfo/" + number);
        if (fdInfoHoldsFlock(facts, pid)) {
            holds = true;
            break;
        }
    }
    ::closedir(files);
    return holds;
}

// The process runs this same program file, for this user, and catches the
// signal (one that did not would be ended by it).
bool isThisProgramOfThisUser(pid_t pid, int signal)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    struct stat mine {
    }, theirs{};
    if (::stat("/proc/self/exe", &mine) != 0 || ::stat((proc + "/exe").c_str(), &theirs) != 0 ||
        mine.st_dev != theirs.st_dev || mine.st_ino != theirs.st_ino)
        return false;
    std::ifstream status(proc + "/status");
    bool sameUser = false, catches = false;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Uid:", 0) == 0) {
            sameUser = std::strtoul(line.c_str() + 4, nullptr, 10) == ::getuid();
        } else if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long caught = std::strtoull(line.c_str() + 7, nullptr, 16);
            catches = (caught >> (signal - 1)) & 1;
        }
    }
    return sameUser && catches;
}

// A token as desktops make them: printable ASCII, no space, not too long.
bool isToken(const std::string& token)
{
    if (token.empty() || token.size() > LONGEST_TOKEN)
        return false;
    for (const char c : token)
        if (c < 0x21 || c > 0x7e)
            return false;
    return true;
}

std::string besideLock(const std::string& lockPath, const char* name)
{
    const auto slash = lockPath.rfind('/');
    return (slash == std::string::npos ? std::string(".") : lockPath.substr(0, slash)) + "/" + name;
}

// The token the desktop gave this start (XDG_ACTIVATION_TOKEN), written
// beside the lock for the running copy: whole or not at all.
void handOverActivationToken(const std::string& lockPath)
{
    const char* given = std::getenv("XDG_ACTIVATION_TOKEN");
    const std::string token = given ? given : "";
    const std::string path = besideLock(lockPath, TOKEN_NAME);
    if (!isToken(token)) {
        ::unlink(path.c_str());  // an older start's token is not this one's
        return;
    }
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    const bool written = ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0)
        ::unlink(temporary.c_str());
}

}  // namespace

std::string takeComeForwardToken()
{
    const LockState& lock = state();
    if (lock.fd < 0 || lock.ownPath.empty())
        return std::string();
    std::string path = besideLock(lock.ownPath, TOKEN_NAME);
    int fd = ::open(path.c_str(), O_RDONLY | OPEN_FLAGS);
    // A copy that met this one at the settings' lock left it there.
    if (fd < 0 && !lock.settingsPath.empty()) {
        path = besideLock(lock.settingsPath, TOKEN_NAME);
        fd = ::open(path.c_str(), O_RDONLY | OPEN_FLAGS);
    }
    if (fd < 0)
        return std::string();
    ::unlink(path.c_str());  // a token serves one request
    struct stat info {};
    std::string token;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        static_cast<std::size_t>(info.st_size) <= LONGEST_TOKEN) {
        token.resize(LONGEST_TOKEN);
        const ssize_t length = ::read(fd, token.data(), token.size());
        token.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    }
    ::close(fd);
    return isToken(token) ? token : std::string();
}

namespace {

// The second lock, beside the settings.  One that cannot be used there (a
// file system without locks) leaves the first to decide alone, as before.
InstanceLock takeSettingsLock(LockState& lock)
{
    const std::string path = windowsDirectory() + "/" + SETTINGS_LOCK_NAME;
    std::string reason;
    switch (lockAt(path, lock.settingsFd, reason)) {
    case Attempt::Taken:
        writeOwner(lock.settingsFd);
        lock.settingsPath = path;
        break;
    case Attempt::Held:
        ::close(lock.fd);
        lock.fd = -1;
        lock.ownPath.clear();
        lock.heldPath = path;
        return InstanceLock::HeldByAnother;
    case Attempt::Unusable: break;
    }
    return InstanceLock::Taken;
}

}  // namespace

InstanceLock takeInstanceLock()
{
    LockState& lock = state();
    if (lock.fd >= 0)
        return InstanceLock::Taken;
    lock.heldPath.clear();
    lock.failures.clear();
    std::vector<std::string> folders;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        folders.push_back(runtime);
    else
        lock.failures += "XDG_RUNTIME_DIR: not set to a folder\n";
    folders.push_back(windowsDirectory());
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + LOCK_NAME;
        std::string reason;
        switch (lockAt(path, lock.fd, reason)) {
        case Attempt::Taken:
            writeOwner(lock.fd);
            lock.ownPath = path;
            return takeSettingsLock(lock);
        case Attempt::Held: lock.heldPath = path; return InstanceLock::HeldByAnother;
        case Attempt::Unusable: lock.failures += path + ": " + reason + "\n"; break;
        }
    }
    return InstanceLock::Unavailable;
}

bool anotherInstanceRunning()
{
    return takeInstanceLock() == InstanceLock::HeldByAnother;
}

void releaseInstanceLock()
{
    LockState& lock = state();
    if (lock.fd >= 0)
        ::close(lock.fd);  // the file stays: deleting it could part two copies' locks
    if (lock.settingsFd >= 0)
        ::close(lock.settingsFd);
    lock.fd = -1;
    lock.settingsFd = -1;
    lock.settingsPath.clear();
    lock.heldPath.clear();
    lock.ownPath.clear();
}

std::string instanceLockFailures()
{
    return state().failures;
}

bool askRunningCopyToComeForward()
{
    const std::string& path = state().heldPath;
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | OPEN_FLAGS);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    const pid_t pid = ours ? ownerNamedIn(fd) : 0;
    if (pid == 0 || pid == ::getpid()) {
        ::close(fd);
        return false;
    }
    // Through a handle on the process itself, so that a process that took
    // over the number after the checks is never the one signalled.
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (process < 0 && errno != ENOSYS) {
        ::close(fd);
        return false;
    }
    bool asked = false;
    if (holdsLock(pid, info) && isThisProgramOfThisUser(pid, SIGUSR1)) {
        handOverActivationToken(path);
        asked = process >= 0 ? ::syscall(SYS_pidfd_send_signal, process, SIGUSR1, nullptr, 0) == 0
                             : ::kill(pid, SIGUSR1) == 0;
    }
    if (process >= 0)
        ::close(process);
    ::close(fd);
    return asked;
}

// SPDX-License-Identifier: MIT
#include "tests/support/second_account.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The command's exit status, its output thrown away; -1 when it cannot run.
int runCommand(std::vector<std::string> arguments)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        // execv needs an array of writable pointers ended by a null. They point into `arguments`,
        // this call's own copy. The first entry must be a full path, since execv does not search
        // PATH.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A failed exec shows up here as 127; a child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

SecondAccount::SecondAccount()
{
    if (::geteuid() != 0) {
        whyNot_ = "only root can make a second account to plant files as";
        return;
    }
    if (::access("/usr/sbin/useradd", X_OK) != 0) {
        whyNot_ = "there is no useradd to make a second account with";
        return;
    }
    static int made = 0;
    // Process id and counter keep the names apart: the second account made by process 4321 is
    // clkt4321n2.
    name_ = "clkt" + std::to_string(::getpid()) + "n" + std::to_string(++made);
    const int status =
        runCommand({"/usr/sbin/useradd", "-M", "-N", "-s", "/usr/sbin/nologin", "-d", "/nonexistent", name_});
    const passwd* account = ::getpwnam(name_.c_str());
    if (status != 0 || !account) {
        whyNot_ = "useradd could not make a second account (status " + std::to_string(status) + ")";
        // An empty name tells the destructor that there is no account to delete.
        name_.clear();
        return;
    }
    uid_ = account->pw_uid;
    gid_ = account->pw_gid;
    ready_ = true;
}

SecondAccount::~SecondAccount()
{
    if (!name_.empty())
        runCommand({"/usr/sbin/userdel", name_});
}

bool SecondAccount::run(const std::function<bool()>& action) const
{
    if (!ready_)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Groups go first and the user id last: once setuid has given up root, the other two calls
        // would be refused. The action runs only if all three succeed.
        const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(gid_) == 0 && ::setuid(uid_) == 0 && action();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SecondAccount::plant(const std::string& path, const std::string& bytes, mode_t mode) const
{
    return run([&] {
        ::umask(0);
        // O_NOFOLLOW refuses a symbolic link as the last part of the path. `mode` counts only when
        // this call creates the file; an existing one keeps its own.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, mode);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        return ::close(fd) == 0 && written;
    });
}

void SecondAccount::openFolderToOthers(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    // For /tmp/a/b this lets others pass through /tmp/a and then /tmp, and stops at the root.
    for (fs::path above = fs::path(folder).parent_path(); !above.empty() && above != above.root_path();
         above = above.parent_path())
        fs::permissions(above, fs::perms::others_exec, fs::perm_options::add, ignored);
    ::chmod(folder.c_str(), 0777);
}

// SPDX-License-Identifier: MIT
#include "platform/interface_unit/state_files.h"
#include "platform/private_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Settles which folder holds the state files, and reads and writes them whole. stateFolder makes
// missing levels and checks who could change the result, readPrivateFile checks the opened
// descriptor before taking the contents, and writePrivateFile goes through a temporary file. All
// three clear `reason` on entry and fill it when they refuse or fail.
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
        return user->pw_dir;
    return ".";
}

std::string modeText(mode_t mode)
{
    // The mask leaves at most four octal digits: 040775 becomes "0775", which fits with its NUL.
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

std::string stateFolder(std::string* reason)
{
    reason->clear();
    std::string stateHome;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/')
        stateHome = xdg;
    else
        stateHome = homeFolder() + "/.local/state";
    const std::string folder = stateHome + "/casa-lookout";
    struct stat info {};
    // lstat looks at the last name itself, so a symbolic link there fails the folder check below
    // even when it points to a folder.
    if (::lstat(folder.c_str(), &info) != 0) {
        std::string::size_type slash = 0;
        do {
            // Searching from slash + 1 passes over the leading slash: /a/b tries /a first, then
            // npos makes substr give the whole path.
            slash = folder.find('/', slash + 1);
            ::mkdir(folder.substr(0, slash).c_str(), 0700);  // EEXIST for each level already there
        } while (slash != std::string::npos);
        if (::lstat(folder.c_str(), &info) != 0) {
            *reason = folder + " cannot be made (" + std::strerror(errno) + ")";
            return std::string();
        }
    }
    // Whoever may change the folder could plant the files read from it.
    if (!S_ISDIR(info.st_mode))
        *reason = folder + " is not a folder";
    else if (info.st_uid != ::geteuid())
        *reason = folder + " belongs to another user";
    else if ((info.st_mode & 022) != 0)
        *reason = folder + " may be changed by other users (mode " + modeText(info.st_mode) + ")";
    return reason->empty() ? folder : std::string();
}

PrivateFile readPrivateFile(const std::string& path, std::size_t longest, std::string* text, std::string* reason)
{
    text->clear();
    reason->clear();
    // O_NONBLOCK keeps a FIFO without a writer from holding up the open; O_NOFOLLOW makes a link
    // an error, hence Refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return PrivateFile::Missing;
        *reason = std::string("it cannot be opened (") + std::strerror(errno) + ")";
        return PrivateFile::Refused;
    }
    // A refused file is written anew, its user's alone: nothing for the user to mend.
    *reason = privateFileProblem(fd, Privacy::Kept);
    struct stat info {};
    if (reason->empty() && ::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) > longest)
        *reason = "it is longer than " + std::to_string(longest) + " bytes";
    if (reason->empty()) {
        text->resize(longest);
        // The string, sized to the limit, is the buffer and is then cut to what came: 36 bytes
        // under a limit of 64 leave 36.
        const ssize_t count = ::read(fd, text->data(), longest);
        if (count < 0) {
            *reason = std::string("it cannot be read (") + std::strerror(errno) + ")";
            text->clear();
        } else {
            text->resize(static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    return reason->empty() ? PrivateFile::Read : PrivateFile::Refused;
}

bool writePrivateFile(const std::string& path, const std::string& text, std::string* reason)
{
    reason->clear();
    std::string temporary = path + ".XXXXXX";
    // mkostemp puts the chosen name in place of the X's, so `temporary` then names the file to
    // rename or unlink.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 600
    if (fd < 0) {
        *reason = std::string("it cannot be written (") + std::strerror(errno) + ")";
        return false;
    }
    std::size_t written = 0;
    // write may take only a part: when 60 of 100 bytes went, the next round offers 40 from offset
    // 60.
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += static_cast<std::size_t>(count);
    }
    // Synced before the rename, so that after a crash the final name does not stand for data that
    // never reached the disk.
    const bool whole = written == text.size() && ::fsync(fd) == 0;
    // Kept now because close may change errno.
    const int error = errno;
    ::close(fd);
    if (!whole || ::rename(temporary.c_str(), path.c_str()) != 0) {
        *reason = std::string("it cannot be written (") + std::strerror(whole ? errno : error) + ")";
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// SPDX-License-Identifier: MIT
// The one check of a private file: its kind, its owner and its mode, as the
// open file is where there is one.
#include "platform/private_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string modeText(mode_t mode)
{
    char text[8];
    // Masking with 07777 drops the file-type bits, so st_mode 0100644 reads "0644"; at most four
    // octal digits remain, which fit the buffer.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The first failing test decides the text, and an empty result means no problem. Mode 0644 passes
// for Written, which refuses only group or other write bits, but fails for Secret and Kept, which
// refuse every group or other bit.
std::string problemOf(const struct stat& info, Privacy privacy)
{
    if (!S_ISREG(info.st_mode))
        return "it is not a regular file";
    if (info.st_uid != ::geteuid())
        return "it belongs to another user";
    if (privacy == Privacy::Secret && (info.st_mode & 077) != 0)
        return "other users can read or change it (mode " + modeText(info.st_mode) +
               "; chmod 600 makes it yours alone)";
    if (privacy == Privacy::Kept && (info.st_mode & 077) != 0)
        return "other users can read or change it (mode " + modeText(info.st_mode) + ")";
    if (privacy == Privacy::Written && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "other users can change it (mode " + modeText(info.st_mode) + ")";
    return "";
}

}  // namespace

std::string privateFileProblem(int fd, Privacy privacy)
{
    struct stat info {};
    // Asks the descriptor, so the answer holds for the file already open even if its path is
    // renamed or replaced meanwhile.
    if (::fstat(fd, &info) != 0)
        return "it is not a regular file";
    return problemOf(info, privacy);
}

std::string privatePathProblem(const std::string& path, Privacy privacy)
{
    struct stat link {};
    // An absent path gives the same empty result as an acceptable file.
    if (::lstat(path.c_str(), &link) != 0)
        return errno == ENOENT ? "" : std::string("it cannot be looked at (") + std::strerror(errno) + ")";
    // Checked on the link itself, since the stat below follows it and reports only the target's
    // owner.
    if (S_ISLNK(link.st_mode) && link.st_uid != ::geteuid())
        return "it is a link of another user";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "it is a link to nothing"
                               : std::string("it cannot be looked at (") + std::strerror(errno) + ")";
    return problemOf(info, privacy);
}

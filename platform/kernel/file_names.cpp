// SPDX-License-Identifier: MIT
// One resolver for every file name the program spells, so that LOGFILE.DAT,
// Logfile.dat and logfile.dat name the same file on a case-sensitive disk.
#include "platform/file_names.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The folder as spelt and the file's own name folded to lower case: every
// spelling of one file of one folder.
std::string spellingKey(const std::string& name)
{
    const std::string::size_type slash = name.rfind('/');
    const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
    std::string key = name;
    for (std::string::size_type i = start; i < key.size(); ++i)
        key[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[i])));
    return key;
}

// What each name was last resolved to; the program spells only a handful.
std::map<std::string, std::string>& lastResolved()
{
    static std::map<std::string, std::string> names;
    return names;
}

std::string resolveAsFound(const std::string& name)
{
    if (name.empty())
        return name;
    std::error_code error;
    if (fs::exists(fs::symlink_status(name, error)))
        return name;

    const std::string::size_type slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty())
        return name;

    fs::directory_iterator it(folder, error);
    if (error)
        return name;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const std::string entry = it->path().filename().string();
        if (strcasecmp(entry.c_str(), base.c_str()) == 0)
            return slash == std::string::npos ? entry : name.substr(0, slash + 1) + entry;
    }
    return name;
}

}  // namespace

std::string resolveFileName(const std::string& name)
{
    std::string resolved = resolveAsFound(name);
    if (!name.empty())
        lastResolved()[spellingKey(name)] = resolved;
    return resolved;
}

std::string usedFileName(const std::string& name)
{
    const auto found = lastResolved().find(spellingKey(name));
    if (found != lastResolved().end()) {
        std::error_code error;
        if (fs::exists(fs::symlink_status(found->second, error)))
            return found->second;
    }
    return resolveAsFound(name);
}

void noteFileNameUsed(const std::string& name, const std::string& entry)
{
    if (!name.empty())
        lastResolved()[spellingKey(name)] = entry;
}

std::vector<std::string> findEntries(const std::string& folder, const std::vector<std::string>& names)
{
    std::vector<std::string> found(names.size());
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return found;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const std::string entry = it->path().filename().string();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (entry == names[i] || (found[i].empty() && strcasecmp(entry.c_str(), names[i].c_str()) == 0))
                found[i] = entry;
    }
    return found;
}

static std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
        return user->pw_dir;
    return ".";
}

std::string windowsDirectory()
{
    std::string configHome;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        configHome = xdg;
    else
        configHome = homeFolder() + "/.config";
    const std::string folder = configHome + "/casa-lookout";
    // Each folder made here is the user's alone: the settings decide which
    // broker the supervisor trusts.  Folders already there are left as they
    // are; the usual case, the folder there, costs one stat.
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return folder;
    std::string::size_type slash = 0;
    do {
        slash = folder.find('/', slash + 1);
        ::mkdir(folder.substr(0, slash).c_str(), 0700);  // EEXIST for each level already there
    } while (slash != std::string::npos);
    return folder;
}

std::string profileFilePath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return resolveFileName(name);
    return resolveFileName(windowsDirectory() + "/" + name);
}

namespace {

std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "" when the entry at `path` (links followed) is the user's own and no one
// else may write it; otherwise what is wrong with it.
std::string othersMayWrite(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return path + ": " + std::strerror(errno);
    if (info.st_uid != ::geteuid())
        return path + " belongs to another user";
    if (info.st_mode & S_IWOTH)
        return path + " may be written by every user";
    if (info.st_mode & S_IWGRP)
        return path + " may be written by its group";
    return "";
}

}  // namespace

bool linkIsTheUsersOwn(const std::string& link)
{
    struct stat info {};
    if (::lstat(link.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    char* real = ::realpath(link.c_str(), nullptr);
    if (!real)
        return false;
    const std::string target = real;
    std::free(real);
    return ::stat(folderOf(target).c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

std::string profileFileOpenToOthers(const std::string& name)
{
    const std::string path = profileFilePath(name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "" : path + ": " + std::strerror(errno);
    if (std::string problem = othersMayWrite(folderOf(path)); !problem.empty())
        return problem;
    if (!S_ISLNK(info.st_mode))
        return othersMayWrite(path);
    if (info.st_uid != ::geteuid())
        return path + " is a link of another user";
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path + ": " + std::strerror(errno);
    const std::string target = real;
    std::free(real);
    if (std::string problem = othersMayWrite(folderOf(target)); !problem.empty())
        return problem;
    return othersMayWrite(target);
}

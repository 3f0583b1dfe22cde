// SPDX-License-Identifier: MIT
// The settings are the user's alone: what the program makes in the settings
// folder is for the user only, a file or folder others may change is said to
// be so, a write goes through a link only when the link and the folder of its
// target are the user's, and a replaced file is on the disk with its folder.
#include "platform/file_names.h"
#include "platform/private_file.h"
#include "platform/winapi.h"
#include "tests/support/second_account.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every folder synced, as (device, inode), with the settings file's bytes at
// that moment: the sync must come after the file is in place.
struct FolderSync {
    dev_t device;
    ino_t inode;
    std::string settings;
};
std::vector<FolderSync> folderSyncs;
std::string watchedSettings;

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The program's fsync calls come here first (this definition is found before
// the C library's); the real one is made as a system call.
extern "C" int fsync(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && !watchedSettings.empty())
        folderSyncs.push_back({info.st_dev, info.st_ino, bytesOf(watchedSettings)});
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

unsigned modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

const passwd* nobody()
{
    return getpwnam("nobody");
}

class PrivateFiles : public TempFolderTest {
protected:
    bool write(const char* value)
    {
        return WritePrivateProfileString(" Configuration", "sTemper", value, "clookout.ini");
    }
    std::string settings() const { return readFile(inConfig("clookout.ini")); }
};

TEST_F(PrivateFiles, WhatAFirstStartMakesIsTheUsersAlone)
{
    // A fresh home: no config folder at all, a umask that would let others read.
    const std::string home = configHome() + "/fresh";
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    fs::create_directory(home);
    const mode_t umaskBefore = ::umask(022);
    EXPECT_EQ(windowsDirectory(), home + "/.config/casa-lookout");
    EXPECT_TRUE(WritePrivateProfileString(" Configuration", "sTemper", "68", "clookout.ini"));
    EXPECT_TRUE(WritePrivateProfileString("intl", "sDate", "/", nullptr));  // win.ini
    ::umask(umaskBefore);
    EXPECT_EQ(modeOf(home + "/.config"), 0700u);
    EXPECT_EQ(modeOf(home + "/.config/casa-lookout"), 0700u);
    EXPECT_EQ(modeOf(home + "/.config/casa-lookout/clookout.ini"), 0600u);
    EXPECT_EQ(modeOf(home + "/.config/casa-lookout/win.ini"), 0600u);
    EXPECT_EQ(modeOf(home), 0755u) << "a folder that was there is left as it was";
}

TEST_F(PrivateFiles, AFileThatWasThereKeepsItsMode)
{
    writeFile(inConfig("clookout.ini"), "[ Configuration]\r\nsTemper=70\r\n");
    ASSERT_EQ(::chmod(inConfig("clookout.ini").c_str(), 0640), 0);
    EXPECT_TRUE(write("72"));
    EXPECT_EQ(settings(), "[ Configuration]\r\nsTemper=72\r\n");
    EXPECT_EQ(modeOf(inConfig("clookout.ini")), 0640u);
}

TEST_F(PrivateFiles, AReplacedFileIsOnTheDiskWithItsFolder)
{
    struct stat folder {};
    ASSERT_EQ(::stat(appConfigDir().c_str(), &folder), 0);
    watchedSettings = inConfig("clookout.ini");
    folderSyncs.clear();
    for (const char* value : {"70", "72"}) {  // made, then replaced
        EXPECT_TRUE(write(value));
        const std::string expected = std::string("[ Configuration]\r\nsTemper=") + value + "\r\n";
        bool synced = false;
        for (const FolderSync& sync : folderSyncs)
            synced |= sync.device == folder.st_dev && sync.inode == folder.st_ino && sync.settings == expected;
        EXPECT_TRUE(synced) << "the settings folder was not synced after " << value << " was in place";
        folderSyncs.clear();
    }
    watchedSettings.clear();
}

// Who may change the settings file, the folder it is in, and for a link the
// link and its target's folder.
TEST_F(PrivateFiles, SaysWhenOthersCouldChangeTheSettings)
{
    const std::string dotfiles = configHome() + "/dotfiles";
    fs::create_directories(dotfiles);
    const std::string file = inConfig("clookout.ini");
    EXPECT_EQ(profileFileOpenToOthers("clookout.ini"), "") << "no file: nothing to read";

    writeFile(file, "[Interface Unit]\r\nsHost=127.0.0.1\r\n");
    EXPECT_EQ(profileFileOpenToOthers("clookout.ini"), "");

    const struct {
        const char* what;
        std::string path;
        mode_t mode;
        std::string said;
    } cases[] = {
        {"a folder every user may write", appConfigDir(), 0777, appConfigDir() + " may be written by every user"},
        {"a folder with the sticky bit", appConfigDir(), 01777, appConfigDir() + " may be written by every user"},
        {"a folder its group may write", appConfigDir(), 0775, appConfigDir() + " may be written by its group"},
        {"a file its group may write", file, 0664, file + " may be written by its group"},
        {"a file every user may write", file, 0646, file + " may be written by every user"},
    };
    for (const auto& c : cases) {
        const unsigned before = modeOf(c.path);
        ASSERT_EQ(::chmod(c.path.c_str(), c.mode), 0);
        EXPECT_EQ(profileFileOpenToOthers("clookout.ini"), c.said) << c.what;
        ::chmod(c.path.c_str(), before);
    }
    EXPECT_EQ(profileFileOpenToOthers("clookout.ini"), "");

    // A link to a file of the user's own in a folder of the user's own.
    fs::rename(file, dotfiles + "/clookout.ini");
    fs::create_symlink("../dotfiles/clookout.ini", file);
    EXPECT_EQ(profileFileOpenToOthers("clookout.ini"), "");
    ASSERT_EQ(::chmod(dotfiles.c_str(), 0777), 0);
    EXPECT_EQ(profileFileOpenToOthers("clookout.ini"), dotfiles + " may be written by every user");
    ASSERT_EQ(::chmod(dotfiles.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dotfiles + "/clookout.ini").c_str(), 0666), 0);
    EXPECT_EQ(profileFileOpenToOthers("clookout.ini"), dotfiles + "/clookout.ini may be written by every user");
}

TEST_F(PrivateFiles, AFileFolderOrLinkOfAnotherUserIsSaid)
{
    if (geteuid() != 0 || !nobody())
        GTEST_SKIP() << "only root can give a file to another user";
    const uid_t other = nobody()->pw_uid;
    const gid_t group = nobody()->pw_gid;
    const std::string file = inConfig("clookout.ini");
    const std::string dotfiles = configHome() + "/dotfiles";
    fs::create_directories(dotfiles);

    writeFile(file, "[Interface Unit]\r\nsHost=127.0.0.1\r\n");
    ASSERT_EQ(::chown(file.c_str(), other, group), 0);
    EXPECT_EQ(profileFileOpenToOthers("clookout.ini"), file + " belongs to another user");
    ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
    ASSERT_EQ(::chown(appConfigDir().c_str(), other, group), 0);
    EXPECT_EQ(profileFileOpenToOthers("clookout.ini"), appConfigDir() + " belongs to another user");
    ASSERT_EQ(::chown(appConfigDir().c_str(), 0, 0), 0);

    fs::rename(file, dotfiles + "/clookout.ini");
    fs::create_symlink(dotfiles + "/clookout.ini", file);
    ASSERT_EQ(::lchown(file.c_str(), other, group), 0);
    EXPECT_EQ(profileFileOpenToOthers("clookout.ini"), file + " is a link of another user");
    ASSERT_EQ(::lchown(file.c_str(), 0, 0), 0);
    ASSERT_EQ(::chown(dotfiles.c_str(), other, group), 0);
    EXPECT_EQ(profileFileOpenToOthers("clookout.ini"), dotfiles + " belongs to another user");
}

// A write follows a link only when the link and the folder of its target
// are the user's own; the target then stays where it was, untouched.
TEST_F(PrivateFiles, AWriteFollowsOnlyALinkOfTheUsersOwnIntoAFolderOfTheUsersOwn)
{
    if (geteuid() != 0 || !nobody())
        GTEST_SKIP() << "only root can give a file to another user";
    const uid_t other = nobody()->pw_uid;
    const gid_t group = nobody()->pw_gid;
    const std::string dotfiles = configHome() + "/dotfiles";
    fs::create_directories(dotfiles);
    const std::string target = dotfiles + "/clookout.ini";
    const std::string before = "[ Configuration]\r\nsTemper=70\r\n";
    writeFile(target, before);
    fs::create_symlink(target, inConfig("clookout.ini"));

    ASSERT_EQ(::lchown(inConfig("clookout.ini").c_str(), other, group), 0);
    EXPECT_FALSE(write("72")) << "another user's link";
    EXPECT_EQ(readFile(target), before);
    ASSERT_EQ(::lchown(inConfig("clookout.ini").c_str(), 0, 0), 0);

    ASSERT_EQ(::chown(dotfiles.c_str(), other, group), 0);
    EXPECT_FALSE(write("72")) << "a link into another user's folder";
    EXPECT_EQ(readFile(target), before);
    ASSERT_EQ(::chown(dotfiles.c_str(), 0, 0), 0);

    EXPECT_TRUE(write("72"));
    EXPECT_EQ(readFile(target), "[ Configuration]\r\nsTemper=72\r\n");
    EXPECT_TRUE(fs::is_symlink(inConfig("clookout.ini")));
}

// The one check of a file that holds a secret or receives the house: its
// kind and who else may read or change it, with the words the program tells.
TEST_F(PrivateFiles, APrivateFileIsARegularFileThatNoOneElseMayChange)
{
    const struct {
        const char* what;
        std::function<bool(const std::string& path)> make;
        const char* secret;   // what is wrong with it for a secret
        const char* kept;     // for a secret the program makes anew itself
        const char* written;  // and for a file the program writes into
    } cases[] = {
        {"the user's own, mode 0600", [](const std::string& p) { return ::chmod(p.c_str(), 0600) == 0; }, "", "", ""},
        {"one others may read", [](const std::string& p) { return ::chmod(p.c_str(), 0644) == 0; },
         "other users can read or change it (mode 0644; chmod 600 makes it yours alone)",
         "other users can read or change it (mode 0644)", ""},
        {"one its group may change", [](const std::string& p) { return ::chmod(p.c_str(), 0620) == 0; },
         "other users can read or change it (mode 0620; chmod 600 makes it yours alone)",
         "other users can read or change it (mode 0620)", "other users can change it (mode 0620)"},
        {"one every user may change", [](const std::string& p) { return ::chmod(p.c_str(), 0666) == 0; },
         "other users can read or change it (mode 0666; chmod 600 makes it yours alone)",
         "other users can read or change it (mode 0666)", "other users can change it (mode 0666)"},
        {"a FIFO", [](const std::string& p) { return ::unlink(p.c_str()) == 0 && ::mkfifo(p.c_str(), 0600) == 0; },
         "it is not a regular file", "it is not a regular file", "it is not a regular file"},
    };
    for (const auto& c : cases) {
        const std::string path = inWork("secret");
        ::unlink(path.c_str());
        writeFile(path, "1234\n");
        ASSERT_TRUE(c.make(path)) << c.what;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << c.what;
        EXPECT_EQ(privateFileProblem(fd, Privacy::Secret), c.secret) << c.what;
        EXPECT_EQ(privateFileProblem(fd, Privacy::Kept), c.kept) << c.what;
        EXPECT_EQ(privateFileProblem(fd, Privacy::Written), c.written) << c.what;
        ::close(fd);
        EXPECT_EQ(privatePathProblem(path, Privacy::Written), c.written) << c.what << ", by its name";
    }
    EXPECT_EQ(privatePathProblem(inWork("not-there"), Privacy::Written), "") << "nothing to use";
}

// Planted by another account in a folder it may write: its file, and its
// link to a file of the user's.
TEST_F(PrivateFiles, AFileOrALinkOfAnotherAccountIsNotTheUsers)
{
    SecondAccount other;
    if (!other.ready())
        GTEST_SKIP() << other.whyNot();
    SecondAccount::openFolderToOthers(workDir());
    ASSERT_TRUE(other.plant(inWork("theirs"), "its own", 0600));
    const int fd = ::open(inWork("theirs").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(privateFileProblem(fd, Privacy::Secret), "it belongs to another user");
    EXPECT_EQ(privateFileProblem(fd, Privacy::Written), "it belongs to another user");
    ::close(fd);
    writeFile(inWork("mine"), "");
    ASSERT_EQ(::chmod(inWork("mine").c_str(), 0600), 0);
    ASSERT_TRUE(other.run([&] { return ::symlink(inWork("mine").c_str(), inWork("link").c_str()) == 0; }));
    EXPECT_EQ(privatePathProblem(inWork("link"), Privacy::Written), "it is a link of another user");
}

}  // namespace

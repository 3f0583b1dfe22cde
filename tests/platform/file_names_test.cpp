// SPDX-License-Identifier: MIT
#include "platform/file_names.h"
#include "platform/instance_lock.h"
#include "platform/winapi.h"
#include "tests/support/temp_folder.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using FileNames = TempFolderTest;

// Checks that file names are found whatever their case, where the Windows directory lies, how
// OpenFile searches for a file, and that the one-copy lock follows the life of its owner. The
// fixture supplies the working and config folders that the tests fill, and bare names are looked
// up in the working folder.
TEST_F(FileNames, FindsAnExistingFileWhateverTheCaseOfItsName)
{
    writeFile(inWork("LOGFILE.DAT"), "x");
    EXPECT_EQ(resolveFileName("logfile.dat"), "LOGFILE.DAT");
    EXPECT_EQ(resolveFileName("Logfile.dat"), "LOGFILE.DAT");
    EXPECT_EQ(resolveFileName("LOGFILE.DAT"), "LOGFILE.DAT");
    EXPECT_EQ(resolveFileName(workDir() + "/logfile.Dat"), workDir() + "/LOGFILE.DAT");
}

TEST_F(FileNames, UsesTheNameAsSpeltWhenNothingMatches)
{
    EXPECT_EQ(resolveFileName("LOGFILE.BAK"), "LOGFILE.BAK");
    EXPECT_EQ(resolveFileName("/no/such/folder/a.txt"), "/no/such/folder/a.txt");
}

TEST_F(FileNames, PrefersTheExactSpellingWhenSeveralMatch)
{
    // These are two separate files only where the file system tells case apart.
    writeFile(inWork("logfile.dat"), "a");
    writeFile(inWork("LOGFILE.DAT"), "b");
    EXPECT_EQ(resolveFileName("LOGFILE.DAT"), "LOGFILE.DAT");
    EXPECT_EQ(resolveFileName("logfile.dat"), "logfile.dat");
}

TEST_F(FileNames, TheWindowsDirectoryIsMadeUnderTheConfigFolder)
{
    EXPECT_EQ(windowsDirectory(), configHome() + "/casa-lookout");
    EXPECT_TRUE(fileExists(appConfigDir()));
    // The same call gives the name as asked while no such file exists, and the spelling on disk
    // once one does.
    EXPECT_EQ(profileFilePath("clookout.ini"), appConfigDir() + "/clookout.ini");
    writeFile(inConfig("CLOOKOUT.INI"), "");
    EXPECT_EQ(profileFilePath("clookout.ini"), appConfigDir() + "/CLOOKOUT.INI");
}

TEST_F(FileNames, TheExistenceTestSearchesTheWorkingFolderThenTheWindowsDirectory)
{
    OFSTRUCT info;
    EXPECT_EQ(OpenFile("LOGFILE.DAT", &info, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(OpenFile("CLOOKOUT.INI", &info, OF_EXIST), HFILE_ERROR);
    writeFile(inWork("logfile.dat"), "");
    writeFile(inConfig("clookout.ini"), "");
    EXPECT_NE(OpenFile("LOGFILE.DAT", &info, OF_EXIST), HFILE_ERROR);
    EXPECT_NE(OpenFile("CLOOKOUT.INI", &info, OF_EXIST), HFILE_ERROR);
    // The path handed back carries the spelling on disk, not the one asked for.
    EXPECT_EQ(std::string(info.szPathName), appConfigDir() + "/clookout.ini");
    std::filesystem::create_directories(inWork("FOLDER.DAT"));
    EXPECT_EQ(OpenFile("FOLDER.DAT", &info, OF_EXIST), HFILE_ERROR);  // a folder is no file
}

TEST_F(FileNames, OneCopyLockIsHeldWhileItsOwnerLivesAndFreedByItsDeath)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The call also takes the lock when it is free, so false means that this child now holds
        // it.
        const char answer = anotherInstanceRunning() ? 'n' : 'y';
        (void)!write(ready[1], &answer, 1);
        pause();  // holds the lock until it is killed
        _exit(0);
    }
    char answer = 0;
    // Blocks until the child has tried for the lock, so the parent's own attempt can't come first.
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    EXPECT_TRUE(anotherInstanceRunning());

    // Killed without letting go: its lock is stale and taken over at once.
    kill(child, SIGKILL);
    // kill only sends the signal; waiting makes sure the child is gone, and its lock with it,
    // before the next attempt.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(anotherInstanceRunning());
    // The successful check above left the lock with this process, so it is given back here.
    releaseInstanceLock();
    close(ready[0]);
    close(ready[1]);
}

}  // namespace

// SPDX-License-Identifier: MIT
// A file the program has used is shown as the program used it: with two
// spellings of one name in a folder, the one its own writes resolved to.
#include "platform/file_names.h"
#include "tests/support/temp_folder.h"

#include <filesystem>

namespace {

using UsedFileName = TempFolderTest;

TEST_F(UsedFileName, IsTheEntryTheProgramsOwnResolvingChoseInAnySpelling)
{
    writeFile(inWork("LOGFILE.DAT"), "written by the program");
    writeFile(inWork("logfile.dat"), "a decoy");
    const std::string log = inWork("LOGFILE.DAT");
    const std::string decoy = inWork("logfile.dat");
    ASSERT_EQ(resolveFileName(log), log);
    EXPECT_EQ(usedFileName(decoy), log);
    EXPECT_EQ(usedFileName(inWork("Logfile.dat")), log);
    // The other file alone is still found by its own spelling.
    EXPECT_EQ(resolveFileName(decoy), decoy);
}

TEST_F(UsedFileName, FollowsTheProgramWhenItsEntryIsGone)
{
    writeFile(inWork("LOGFILE.DAT"), "old log");
    writeFile(inWork("logfile.dat"), "the other file");
    ASSERT_EQ(resolveFileName(inWork("LOGFILE.DAT")), inWork("LOGFILE.DAT"));
    // Rotated away: the program's next write goes to the other spelling.
    std::filesystem::rename(inWork("LOGFILE.DAT"), inWork("LOGFILE.BAK"));
    EXPECT_EQ(usedFileName(inWork("LOGFILE.DAT")), inWork("logfile.dat"));
    EXPECT_EQ(resolveFileName(inWork("LOGFILE.DAT")), inWork("logfile.dat"));
    EXPECT_EQ(usedFileName(inWork("LOGFILE.DAT")), inWork("logfile.dat"));
}

TEST_F(UsedFileName, IsTheResolvedNameForANameNotUsedYetAndRecordsNothing)
{
    writeFile(inWork("LOGFILE.DAT"), "one");
    writeFile(inWork("logfile.dat"), "two");
    EXPECT_EQ(usedFileName(inWork("logfile.dat")), inWork("logfile.dat"));
    EXPECT_EQ(usedFileName(inWork("LOGFILE.DAT")), inWork("LOGFILE.DAT"));
    EXPECT_EQ(usedFileName(inWork("none.dat")), inWork("none.dat"));
    EXPECT_EQ(usedFileName(""), "");
}

}  // namespace

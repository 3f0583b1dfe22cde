// SPDX-License-Identifier: MIT
#include "platform/winapi.h"
#include "tests/support/temp_folder.h"

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Tests either place raw bytes in the ini file or go through the write call, then check the value
// read back or the exact bytes left on disk. Comparing bytes is what catches a changed line
// ending, a moved key or a lost comment.
class ProfileFiles : public TempFolderTest {
protected:
    // The size must stay at or below 64, the length of the local buffer. The buffer starts as
    // "untouched", so a call that stores nothing shows up as that word and not as a chance match.
    std::string read(const char* section, const char* key, const char* fallback, int size = 64)
    {
        char buffer[64] = "untouched";
        GetPrivateProfileString(section, key, fallback, buffer, size, "clookout.ini");
        return buffer;
    }
    std::string ini() const { return readFile(inConfig("clookout.ini")); }
};

TEST_F(ProfileFiles, WritesANewFileWithTheSectionAsGivenAndKeysInOrder)
{
    EXPECT_TRUE(WritePrivateProfileString(" Configuration", "sTemper", "68", "clookout.ini"));
    EXPECT_TRUE(WritePrivateProfileString(" Configuration", "sHumidity", "50", "clookout.ini"));
    EXPECT_TRUE(WritePrivateProfileString(" Configuration", "cTemper", "0", "clookout.ini"));
    // A new file gets CRLF line ends, and each further key goes below the ones already in its
    // section.
    EXPECT_EQ(ini(), "[ Configuration]\r\nsTemper=68\r\nsHumidity=50\r\ncTemper=0\r\n");
}

TEST_F(ProfileFiles, ReadsBackWhatWasWrittenWithNamesComparedCaseInsensitively)
{
    WritePrivateProfileString(" Configuration", "sTemper", "72", "clookout.ini");
    EXPECT_EQ(read(" Configuration", "sTemper", "68"), "72");
    EXPECT_EQ(read(" configuration", "STEMPER", "68"), "72");
    EXPECT_EQ(read("Configuration", "stemper", "68"), "72");  // blanks around the name do not count
    char buffer[8];
    // The file name in capitals reaches the same file, and the result 2 counts the characters of
    // "72" without the closing null.
    EXPECT_EQ(GetPrivateProfileString(" Configuration", "sTemper", "68", buffer, 8, "CLOOKOUT.INI"), 2);
    EXPECT_STREQ(buffer, "72");
}

TEST_F(ProfileFiles, CutsTheValueToTheCallersBuffer)
{
    WritePrivateProfileString(" Configuration", "sTemper", "100", "clookout.ini");
    char buffer[3];
    // Three bytes hold two characters and the null, so "100" comes back as "10". The result is the
    // 2 characters stored, not the 3 the value has.
    EXPECT_EQ(GetPrivateProfileString(" Configuration", "sTemper", "68", buffer, 3, "clookout.ini"), 2);
    EXPECT_STREQ(buffer, "10");
}

TEST_F(ProfileFiles, GivesTheDefaultForAMissingFileSectionOrKey)
{
    EXPECT_EQ(read(" Configuration", "sTemper", "68"), "68");
    EXPECT_EQ(GetPrivateProfileInt(" Configuration", "cTemper", 0, "clookout.ini"), 0);
    // sTemper stands only under [Other], so a lookup that ignored the section would give 99 here
    // and not the default 68.
    writeFile(inConfig("clookout.ini"), "[Other]\r\nsTemper=99\r\n[ Configuration]\r\ncTemper=2\r\n");
    EXPECT_EQ(read(" Configuration", "sTemper", "68"), "68");
    EXPECT_EQ(read(" Missing", "cTemper", "x"), "x");
    EXPECT_EQ(GetPrivateProfileInt(" Configuration", "alarm1Set", 7, "clookout.ini"), 7);
}

TEST_F(ProfileFiles, ReadsIntegersAsTheyStand)
{
    // Every key here is present, so the default 9 must not appear: "abc" and the empty value give
    // 0, and "3x" gives the digits before the letter.
    writeFile(inConfig("clookout.ini"), "[ Configuration]\nmode=5\nblank=  12  \nword=abc\nlead=3x\nneg=-1\nempty=\n");
    const struct {
        const char* key;
        int expected;
    } cases[] = {{"mode", 5}, {"blank", 12}, {"word", 0}, {"lead", 3}, {"neg", -1}, {"empty", 0}};
    // The cast keeps the low 16 bits as a signed number, so a result of 65535 compares equal to
    // -1.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int16_t>(GetPrivateProfileInt(" Configuration", c.key, 9, "clookout.ini")), c.expected)
            << c.key;
}

TEST_F(ProfileFiles, AWriteLeavesEveryOtherSectionKeyAndCommentAsItWas)
{
    // The line ends are bare LF and must stay so. sTemper changes in place, while the new cTemper
    // goes after audibleon, before the blank line that parts the section from [Tail].
    const std::string before = "; written by hand\n[Colours]\nzone=red\n\n[ Configuration]\nsTemper=70\n; keep "
                               "me\naudibleon=1\n\n[Tail]\nx=1\n";
    writeFile(inConfig("clookout.ini"), before);
    WritePrivateProfileString(" Configuration", "sTemper", "72", "clookout.ini");
    WritePrivateProfileString(" Configuration", "cTemper", "1", "clookout.ini");
    EXPECT_EQ(
        ini(),
        "; written by hand\n[Colours]\nzone=red\n\n[ Configuration]\nsTemper=72\n; keep me\naudibleon=1\ncTemper=1\n\n"
        "[Tail]\nx=1\n");
}

// An editor's UTF-8 mark before the first section hides nothing and stays.
TEST_F(ProfileFiles, AByteOrderMarkBeforeTheFirstSectionIsSkippedAndKept)
{
    writeFile(inConfig("clookout.ini"), "\xEF\xBB\xBF[ Configuration]\r\nsTemper=72\r\n");
    EXPECT_EQ(read(" Configuration", "sTemper", "68"), "72");
    WritePrivateProfileString(" Configuration", "sTemper", "74", "clookout.ini");
    EXPECT_EQ(ini(), "\xEF\xBB\xBF[ Configuration]\r\nsTemper=74\r\n");
}

TEST_F(ProfileFiles, RewritingAKeyLeavesItOnce)
{
    // The first pass makes the key and the next two must replace it; appending would leave three
    // cTemper lines.
    for (const char* value : {"1", "2", "3"})
        WritePrivateProfileString(" Configuration", "cTemper", value, "clookout.ini");
    EXPECT_EQ(ini(), "[ Configuration]\r\ncTemper=3\r\n");
}

TEST_F(ProfileFiles, ANewSectionGoesAtTheEndAfterABlankLine)
{
    writeFile(inConfig("clookout.ini"), "[Other]\r\na=1\r\n");
    WritePrivateProfileString(" Configuration", "sTemper", "68", "clookout.ini");
    EXPECT_EQ(ini(), "[Other]\r\na=1\r\n\r\n[ Configuration]\r\nsTemper=68\r\n");
}

TEST_F(ProfileFiles, AFolderInPlaceOfTheFileGivesDefaultsAndRefusesWrites)
{
    // This makes clookout.ini itself a folder, with a child whose survival shows that the refused
    // write cleared nothing away.
    std::filesystem::create_directories(inConfig("clookout.ini") + "/inside");
    EXPECT_EQ(read(" Configuration", "sTemper", "68"), "68");
    EXPECT_EQ(GetPrivateProfileInt(" Configuration", "cTemper", 4, "clookout.ini"), 4);
    EXPECT_FALSE(WritePrivateProfileString(" Configuration", "sTemper", "72", "clookout.ini"));
    EXPECT_TRUE(fileExists(inConfig("clookout.ini") + "/inside"));
}

// A write cut short (the file size limit stands for a full disk) leaves the
// old file whole and no stray temporary file beside it.
TEST_F(ProfileFiles, AWriteCutShortLeavesTheOldFileWhole)
{
    std::string before = "[ Configuration]\r\nsTemper=70\r\n[Notes]\r\n";
    // The padding brings the file to 2129 bytes. The new text is just as long, so a limit of half
    // that, 1064, stops the write partway.
    for (int i = 0; i < 100; ++i)
        before += "line" + std::to_string(i) + "=kept by hand\r\n";
    writeFile(inConfig("clookout.ini"), before);

    // By default this signal ends the process; ignored, it lets the oversized write fail with an
    // error the code can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered, so the process may raise it again without privileges.
    rlimit limit = saved;
    limit.rlim_cur = before.size() / 2;
    setrlimit(RLIMIT_FSIZE, &limit);
    const BOOL written = WritePrivateProfileString(" Configuration", "sTemper", "72", "clookout.ini");
    // The limit covers the whole process, so it is lifted before anything else needs to write.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(written);
    EXPECT_EQ(ini(), before);
    std::size_t entries = 0;
    // One entry means only the settings file is there; a leftover temporary file would make it
    // two.
    for (const auto& entry : std::filesystem::directory_iterator(appConfigDir())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);

    // The same write now succeeds, which ties the earlier failure to the limit.
    EXPECT_TRUE(WritePrivateProfileString(" Configuration", "sTemper", "72", "clookout.ini"));
    std::string after = before;
    after.replace(after.find("sTemper=70"), 10, "sTemper=72");
    EXPECT_EQ(ini(), after);
}

// A file that cannot be read is not replaced by one that holds only the new key.
TEST_F(ProfileFiles, AFileThatCannotBeReadIsNotReplaced)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string before = "[Other]\r\nkeep=yes\r\n";
    writeFile(inConfig("clookout.ini"), before);
    // Write permission stays, so the missing read permission is the only thing about the file's
    // mode that can cause the refusal.
    std::filesystem::permissions(inConfig("clookout.ini"), std::filesystem::perms::owner_write);
    EXPECT_FALSE(WritePrivateProfileString(" Configuration", "sTemper", "72", "clookout.ini"));
    // Reading must be allowed again before the contents can be compared.
    std::filesystem::permissions(inConfig("clookout.ini"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ini(), before);
}

TEST_F(ProfileFiles, WinIniIsTheDefaultFileOfTheProfileCalls)
{
    writeFile(inConfig("win.ini"), "[intl]\r\niDate=1\r\nsDate=.\r\nsTime=\r\n");
    char buffer[5] = "????";
    EXPECT_EQ(GetProfileInt("intl", "iDate", 0), 1);
    EXPECT_EQ(GetProfileInt("intl", "iTime", 0), 0);
    // Size 2 leaves room for one character and the null, just enough for the separator.
    GetProfileString("intl", "sDate", "/", buffer, 2);
    EXPECT_STREQ(buffer, ".");
    GetProfileString("intl", "sTime", ":", buffer, 2);
    EXPECT_STREQ(buffer, "");  // present but empty is not missing
    GetProfileString("intl", "s1159", "AM", buffer, 5);
    EXPECT_STREQ(buffer, "AM");
}

}  // namespace

// SPDX-License-Identifier: MIT
// The profile calls on the files hand editing and other programs bring:
// quotes, blanks, key lists, deletes, overlong numbers, every kind of line
// end, symlinks, FIFOs, and batches of calls that replace the file once.
#include "platform/profile_batch.h"
#include "platform/winapi.h"
#include "tests/support/temp_folder.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test puts raw bytes into the configuration folder, calls the profile functions by bare file
// name, and compares the returned text, the file's bytes and often the number of entries in the
// folder. Comparing whole bytes shows changes to lines a call had no business with, and counting
// entries shows a leftover beside the file. State passes between calls through the file on disk
// and, in the batch tests, through a batch that BeginProfileBatch opens and EndProfileBatch writes
// out. Table-driven tests reset the file for each case where a call may change it.
class ProfileRules : public TempFolderTest {
protected:
    std::string ini() const { return readFile(inConfig("clookout.ini")); }
    void setIni(const std::string& bytes) const { writeFile(inConfig("clookout.ini"), bytes); }
    // The buffer starts full of '#', so a call that writes nothing cannot pass for one that
    // returned an empty string. The size goes to the call unchecked and must not exceed the
    // buffer's 64 bytes.
    static std::string read(const char* section, const char* key, const char* fallback, int size = 64)
    {
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        GetPrivateProfileString(section, key, fallback, buffer, size, "clookout.ini");
        return buffer;
    }
    // A symlink counts as one entry whatever it points to, and so would a temporary file left
    // behind by a rewrite.
    std::size_t entriesInConfig() const
    {
        std::size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(appConfigDir())) {
            (void)entry;
            ++entries;
        }
        return entries;
    }
};

TEST_F(ProfileRules, DoubleQuotesAroundAValueAreDroppedOtherQuotesStay)
{
    // Quotes go only as a pair at both ends of the value: a lone quote is not a pair and stays,
    // and inner does not begin with one. Blanks outside the pair are trimmed first, so spaced
    // gives a b.
    setIni("[ Configuration]\r\ndq=\"72\"\r\nsq='72'\r\nopen=\"72\r\nempty=\"\"\r\none=\"\r\n"
           "spaced=  \"a b\"  \r\ninner=a\"b\"\r\nnum=\"12\"\r\n");
    const struct {
        const char* key;
        const char* expected;
    } cases[] = {{"dq", "72"},  {"sq", "'72'"},    {"open", "\"72"},   {"empty", ""},
                 {"one", "\""}, {"spaced", "a b"}, {"inner", "a\"b\""}};
    for (const auto& c : cases)
        EXPECT_EQ(read(" Configuration", c.key, "x"), c.expected) << c.key;
    // The pair is dropped before the digits are converted; otherwise the number would stop at the
    // quote.
    EXPECT_EQ(GetPrivateProfileInt(" Configuration", "num", 0, "clookout.ini"), 12);

    // Three bytes hold 7, 2 and the closing zero, and the result 2 leaves out that zero. Cutting
    // to size before dropping the quotes would give a quote and a 7 instead.
    char cut[3];
    EXPECT_EQ(GetPrivateProfileString(" Configuration", "dq", "", cut, 3, "clookout.ini"), 2);
    EXPECT_STREQ(cut, "72");  // the quotes take no room in the buffer
}

TEST_F(ProfileRules, TheDefaultLosesItsTrailingBlanksOnly)
{
    // No file exists here, so each call falls back to its default. The result is the length after
    // trimming: "68  " gives 2, and three blanks give 0.
    const struct {
        const char* fallback;
        const char* expected;
    } cases[] = {{"68  ", "68"}, {"   ", ""}, {"a b ", "a b"}, {"  x", "  x"}, {"", ""}};
    for (const auto& c : cases) {
        char buffer[16];
        EXPECT_EQ(GetPrivateProfileString(" Configuration", "sTemper", c.fallback, buffer, 16, "clookout.ini"),
                  static_cast<int>(std::strlen(c.expected)))
            << '"' << c.fallback << '"';
        EXPECT_STREQ(buffer, c.expected);
    }
    char buffer[16];
    // This call names no file and reads win.ini; its default is trimmed by the same rule.
    GetProfileString("intl", "sDate", "/ ", buffer, 16);
    EXPECT_STREQ(buffer, "/");
}

// Names in file order, each ended by a zero byte, the list by a second; a list
// too long keeps size - 2 bytes and then two zero bytes.
TEST_F(ProfileRules, ANullKeyListsTheKeyNamesOfTheSection)
{
    // The comment line holds an equals sign and the last line of the section holds none; neither
    // may be listed. The blanks around cTemper are not part of its name.
    setIni(
        "[ Configuration]\r\nsTemper=1\r\n; a note=here\r\n  cTemper = 2\r\nno equals sign\r\n\r\n[Other]\r\nz=1\r\n");
    // Two names of seven letters take 8 bytes each with their zeros, so the result is 16 and the
    // list needs 17 bytes with the second zero. At size 16 it is cut to 14 bytes, which is
    // sTemper, its zero and cTempe. The expected strings are built with a length because they
    // contain zero bytes.
    const struct {
        const char* section;
        int size;
        std::string expected;  // the buffer's first `size` bytes
        int result;
    } cases[] = {
        {" Configuration", 20, std::string("sTemper\0cTemper\0\0###", 20), 16},
        {" Configuration", 17, std::string("sTemper\0cTemper\0\0", 17), 16},
        {" Configuration", 16, std::string("sTemper\0cTempe\0\0", 16), 14},
        {" Configuration", 10, std::string("sTemper\0\0\0", 10), 8},
        {" Configuration", 5, std::string("sTe\0\0", 5), 3},
        {" Configuration", 2, std::string("\0\0", 2), 0},
        {"other", 8, std::string("z\0\0#####", 8), 2},
        {"Missing", 8, std::string("\0\0######", 8), 0},
    };
    for (const auto& c : cases) {
        char buffer[20];
        std::memset(buffer, '#', sizeof buffer);
        // The default plays no part in a list: a missing section gives an empty list and 0, not
        // the word default.
        EXPECT_EQ(GetPrivateProfileString(c.section, nullptr, "default", buffer, c.size, "clookout.ini"), c.result)
            << c.section << " " << c.size;
        // The comparison runs past the end of the list, so the '#' bytes there prove that the call
        // left the rest of the buffer alone.
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(c.size)), c.expected) << c.section << " " << c.size;
    }
}

TEST_F(ProfileRules, NullValuesDeleteKeysAndSectionsAndWriteNothingWhenNothingIsThere)
{
    const std::string file = "; kept\r\n[ Configuration]\r\nsTemper=70\r\ncTemper=1\r\n\r\n[Other]\r\nz=1\r\n";
    // A section runs from its header to the next header or the end of the file. Deleting
    // Configuration therefore takes the blank line before [Other] with it, while deleting Other
    // leaves that blank line in place. Names match in any letter case, and Configuration finds the
    // header written with a leading blank.
    const struct {
        const char* name;
        const char* before;  // nullptr: no file
        const char* section;
        const char* key;
        const char* after;  // nullptr: still no file
    } cases[] = {
        {"key", file.c_str(), " configuration", "STEMPER",
         "; kept\r\n[ Configuration]\r\ncTemper=1\r\n\r\n[Other]\r\nz=1\r\n"},
        {"section", file.c_str(), "Configuration", nullptr, "; kept\r\n[Other]\r\nz=1\r\n"},
        {"last section", file.c_str(), "other", nullptr,
         "; kept\r\n[ Configuration]\r\nsTemper=70\r\ncTemper=1\r\n\r\n"},
        {"missing key", file.c_str(), " Configuration", "audibleon", file.c_str()},
        {"missing section", file.c_str(), "Nowhere", nullptr, file.c_str()},
        {"key, no file", nullptr, " Configuration", "sTemper", nullptr},
        {"section, no file", nullptr, " Configuration", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Removing a file that is not there is no error, so this also serves the first case and
        // those that start with no file.
        fs::remove(inConfig("clookout.ini"));
        if (c.before)
            setIni(c.before);
        // Deleting what does not exist succeeds, so a caller cannot tell from the result whether
        // anything was removed.
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, nullptr, "clookout.ini")) << c.name;
        if (c.after)
            EXPECT_EQ(ini(), c.after) << c.name;
        else
            EXPECT_FALSE(fileExists(inConfig("clookout.ini"))) << c.name;
        EXPECT_EQ(entriesInConfig(), c.after ? 1u : 0u) << c.name;
    }
    // A null key deletes the section whatever the value.
    setIni(file);
    EXPECT_TRUE(WritePrivateProfileString("Other", nullptr, "ignored", "clookout.ini"));
    EXPECT_EQ(ini(), "; kept\r\n[ Configuration]\r\nsTemper=70\r\ncTemper=1\r\n\r\n");
}

// Digits wrap as a 32-bit unsigned number, the result keeps its low 16 bits;
// blanks before the sign and the sign itself as before.
TEST_F(ProfileRules, OverlongNumbersWrapAs32BitsThen16)
{
    // 70000 - 65536 leaves 4464. 99999999999 modulo 2^32 is 1215752191, whose low 16 bits are
    // 59391, read as signed -6145. A blank after the sign ends the number before any digit, which
    // gives 0 and not the default.
    const struct {
        const char* text;
        int16_t expected;
    } cases[] = {
        {"65535", -1},       {"65536", 0},
        {"65537", 1},        {"70000", 4464},
        {"4294967295", -1},  {"4294967296", 0},
        {"4294967297", 1},   {"99999999999", -6145},
        {"-4294967297", -1}, {"-65536", 0},
        {"+7", 7},           {"  -5", -5},
        {"- 5", 0},          {"000000000000012", 12},
        {"12 34", 12},
    };
    std::string file = "[ Configuration]\r\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        file += "k" + std::to_string(i) + "=" + cases[i].text + "\r\n";
    setIni(file);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "k" + std::to_string(i);
        // The default 9 is not among the expected values, so a key that was not found shows up as
        // a failure. The cast reads the low 16 bits as signed, which makes 65535 compare as -1.
        EXPECT_EQ(static_cast<int16_t>(GetPrivateProfileInt(" Configuration", key.c_str(), 9, "clookout.ini")),
                  cases[i].expected)
            << cases[i].text;
    }
}

// CR, LF and CR LF all end a line; a rewrite keeps every line's own end and
// gives a new line the file's first line end.
TEST_F(ProfileRules, EveryLineKeepsItsOwnLineEnd)
{
    // A new key goes after the section's last line that is not blank, so trailing blank lines stay
    // below it. If the file's last line has no end, a new key first gives it one, whereas a
    // changed value leaves it without. A new section is set off by a blank line; after k=1 and a
    // bare CR that blank line takes CR LF, since LF alone would join the CR into a single line
    // end.
    const struct {
        const char* name;
        const char* before;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"LF first, then CR LF", "[ Configuration]\nsTemper=70\r\ncTemper=1\r\n", "sTemper", "72",
         "[ Configuration]\nsTemper=72\r\ncTemper=1\r\n"},
        {"new key takes the first end", "[ Configuration]\nsTemper=70\r\ncTemper=1\r\n", "audibleon", "1",
         "[ Configuration]\nsTemper=70\r\ncTemper=1\r\naudibleon=1\n"},
        {"CR only", "[ Configuration]\rsTemper=70\rcTemper=1\r", "cTemper", "2",
         "[ Configuration]\rsTemper=70\rcTemper=2\r"},
        {"CR only, new key", "[ Configuration]\rsTemper=70\r", "cTemper", "2",
         "[ Configuration]\rsTemper=70\rcTemper=2\r"},
        {"CR only, new section", "[Other]\rz=1\r", "sTemper", "68", "[Other]\rz=1\r\r[ Configuration]\rsTemper=68\r"},
        {"a CR section line does not hide a later one", "[x]\nk=1\n[ A\r\r\n[ Configuration]\nsTemper=70\n", "sTemper",
         "72", "[x]\nk=1\n[ A\r\r\n[ Configuration]\nsTemper=72\n"},
        {"no end on the last line", "[ Configuration]\r\nsTemper=70", "sTemper", "72",
         "[ Configuration]\r\nsTemper=72"},
        {"no end on the last line, new key", "[ Configuration]\r\nsTemper=70", "cTemper", "1",
         "[ Configuration]\r\nsTemper=70\r\ncTemper=1\r\n"},
        {"CR CR LF is two line ends", "[ Configuration]\r\r\nsTemper=70\r\r\n", "cTemper", "1",
         "[ Configuration]\r\r\nsTemper=70\rcTemper=1\r\r\n"},
        // A bare CR before an empty LF line would read back as one CR LF: the
        // line between them takes CR LF.
        {"new key between CR and an empty LF line", "[ Configuration]\rsTemper=70\n\n[x]\rk=1\r", "cTemper", "1",
         "[ Configuration]\rsTemper=70\ncTemper=1\r\n\n[x]\rk=1\r"},
        {"blank line after a CR line", "[x]\nk=1\r", "sTemper", "68", "[x]\nk=1\r\r\n[ Configuration]\nsTemper=68\n"},
    };
    for (const auto& c : cases) {
        setIni(c.before);
        EXPECT_TRUE(WritePrivateProfileString(" Configuration", c.key, c.value, "clookout.ini")) << c.name;
        EXPECT_EQ(ini(), c.after) << c.name;
    }

    // Deleting cTemper brings the CR of sTemper's line up against the LF of the empty line. Left
    // alone the two would read as one CR LF and the empty line would vanish, so it takes CR LF.
    setIni("[ Configuration]\rsTemper=70\rcTemper=1\n\n");
    EXPECT_TRUE(WritePrivateProfileString(" Configuration", "cTemper", nullptr, "clookout.ini"));
    EXPECT_EQ(ini(), "[ Configuration]\rsTemper=70\r\r\n");

    // If CR did not end a line for the reader too, this whole file would be a single header line
    // and both calls would return their defaults.
    setIni("[ Configuration]\rsTemper=70\rcTemper=1\r");
    EXPECT_EQ(read(" Configuration", "sTemper", "68"), "70");
    EXPECT_EQ(GetPrivateProfileInt(" Configuration", "cTemper", 9, "clookout.ini"), 1);
}

// People keep their settings in a dotfiles folder: the link stays, its
// target is replaced in its own folder.  A link to anything else, or to
// nothing, is never written through.
TEST_F(ProfileRules, ASymlinkToARegularFileIsWrittenThroughAndStays)
{
    const std::string dotfiles = configHome() + "/dotfiles";
    fs::create_directories(dotfiles);
    writeFile(dotfiles + "/clookout.ini", "[ Configuration]\r\nsTemper=70\r\n");
    fs::create_symlink(dotfiles + "/clookout.ini", inConfig("clookout.ini"));

    EXPECT_EQ(read(" Configuration", "sTemper", "68"), "70");
    EXPECT_TRUE(WritePrivateProfileString(" Configuration", "sTemper", "72", "clookout.ini"));
    // Renaming a new file over the link's own name would have turned it into a regular file and
    // left the dotfiles copy at 70.
    EXPECT_TRUE(fs::is_symlink(inConfig("clookout.ini")));
    EXPECT_EQ(readFile(dotfiles + "/clookout.ini"), "[ Configuration]\r\nsTemper=72\r\n");
    EXPECT_EQ(entriesInConfig(), 1u);
    // The replacement is made in the target's folder, so a leftover from it would lie here and not
    // in the configuration folder.
    std::size_t inDotfiles = 0;
    for (const auto& entry : fs::directory_iterator(dotfiles)) {
        (void)entry;
        ++inDotfiles;
    }
    EXPECT_EQ(inDotfiles, 1u);
}

TEST_F(ProfileRules, ASymlinkToAnythingButARegularFileIsNeverWrittenThrough)
{
    const std::string elsewhere = configHome() + "/elsewhere";
    fs::create_directories(elsewhere + "/folder");
    ASSERT_EQ(mkfifo((elsewhere + "/fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string target;
    } cases[] = {{"FIFO", elsewhere + "/fifo"},
                 {"folder", elsewhere + "/folder"},
                 {"dangling", elsewhere + "/missing/clookout.ini"},
                 {"dangling in an existing folder", elsewhere + "/clookout.ini"}};
    for (const auto& c : cases) {
        // This removes the link itself and not what it points to, so the FIFO and the folder are
        // still there for the checks after the loop.
        fs::remove(inConfig("clookout.ini"));
        fs::create_symlink(c.target, inConfig("clookout.ini"));
        EXPECT_EQ(read(" Configuration", "sTemper", "68"), "68") << c.name;
        // The write is refused outright: it neither follows the link nor puts a regular file in
        // its place, which the next two checks confirm.
        EXPECT_FALSE(WritePrivateProfileString(" Configuration", "sTemper", "72", "clookout.ini")) << c.name;
        EXPECT_TRUE(fs::is_symlink(inConfig("clookout.ini"))) << c.name;
        EXPECT_EQ(entriesInConfig(), 1u) << c.name;
    }
    EXPECT_FALSE(fs::exists(elsewhere + "/missing"));
    EXPECT_FALSE(fs::exists(elsewhere + "/clookout.ini"));
    EXPECT_TRUE(fs::is_fifo(elsewhere + "/fifo"));
    EXPECT_TRUE(fs::is_empty(elsewhere + "/folder"));
}

// Opening a FIFO for reading waits for a writer unless it is opened without
// blocking: a FIFO as win.ini gives the defaults at once.
TEST_F(ProfileRules, AFifoInPlaceOfWinIniGivesTheDefaultsWithoutWaiting)
{
    ASSERT_EQ(mkfifo(inConfig("win.ini").c_str(), 0600), 0);
    alarm(30);  // a hang fails the test instead of stopping the run
    EXPECT_EQ(GetProfileInt("intl", "iDate", 3), 3);
    char buffer[5];
    GetProfileString("intl", "s1159", "AM", buffer, 5);
    EXPECT_STREQ(buffer, "AM");
    // A FIFO opens a batch with success and reads as if empty, unlike the oversized file further
    // down, for which the same call returns false. Ending the batch succeeds because nothing was
    // changed in it.
    EXPECT_TRUE(BeginProfileBatch("win.ini"));
    EXPECT_EQ(GetProfileInt("intl", "iTime", 0), 0);
    EXPECT_TRUE(EndProfileBatch("win.ini"));
    EXPECT_FALSE(WritePrivateProfileString("intl", "iDate", "1", "win.ini"));
    // The pending alarm must be cancelled, or it would end the process during a later test.
    alarm(0);
    EXPECT_TRUE(fs::is_fifo(inConfig("win.ini")));
}

// The stop's 13 writes, as the settings file makes them.
void writeStopKeys(const char* file, int run)
{
    const char* const keys[] = {"sTemper",     "sHumidity",   "cTemper",   "cHumidity",   "alarm1Set",
                                "alarm2Set",   "alarm3Set",   "alarm4Set", "alarm1Delay", "alarm2Delay",
                                "alarm3Delay", "alarm4Delay", "audibleon"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        // The first two keys take 60 + run and the others alternate between 0 and 1, starting from
        // the run's parity. Each run thus writes values different from the run before it.
        const std::string value = i < 2 ? std::to_string(60 + run) : std::to_string((run + i) % 2);
        EXPECT_TRUE(WritePrivateProfileString(" Configuration", keys[i], value.c_str(), file));
    }
}

TEST_F(ProfileRules, ABatchOfWritesGivesTheBytesOfTheSameWritesOneByOne)
{
    // The starting files cover no file, an empty one, one with all the keys present, one with
    // mixed line ends and spellings, one with CR ends and a quoted value, and one that begins with
    // a UTF-8 byte order mark.
    const char* const starts[] = {
        nullptr,
        "",
        "[ Configuration]\r\nsTemper=68\r\nsHumidity=50\r\ncTemper=0\r\ncHumidity=0\r\nalarm1Set=0\r\nalarm2Set=0\r\n"
        "alarm3Set=0\r\nalarm4Set=0\r\nalarm1Delay=0\r\nalarm2Delay=0\r\nalarm3Delay=0\r\nalarm4Delay=0\r\naudibleon="
        "0\r\n",
        "; by hand\n[Colours]\nzone=red\n\n[ configuration]\nSTEMPER = 70 \n; keep me\r\naudibleon=1\r\n\n[Tail]\nx=1",
        "[ Configuration]\rsTemper=\"71\"\rcTemper=1",
        "\xEF\xBB\xBF[Other]\r\na=1\r\n",
    };
    int run = 0;
    for (const char* start : starts) {
        ++run;
        for (const char* name : {"one-by-one.ini", "batched.ini"}) {
            fs::remove(inConfig(name));
            if (start)
                writeFile(inConfig(name), start);
        }
        // With no batch open, these writes take the ordinary path, and their file is the reference
        // for the batched one.
        writeStopKeys("one-by-one.ini", run);
        ASSERT_TRUE(BeginProfileBatch("batched.ini"));
        writeStopKeys("BATCHED.INI", run);  // any spelling of the name joins the batch
        EXPECT_FALSE(fileExists(inConfig("batched.ini")) && start == nullptr) << "written before the end";
        // A read inside the batch must see its pending writes: the first run gives 61 although the
        // file does not exist yet.
        EXPECT_EQ(GetPrivateProfileInt(" Configuration", "sTemper", 0, "batched.ini"), 60 + run);
        ASSERT_TRUE(EndProfileBatch("batched.ini"));
        EXPECT_EQ(readFile(inConfig("batched.ini")), readFile(inConfig("one-by-one.ini"))) << "start " << run;
    }
    EXPECT_FALSE(EndProfileBatch("batched.ini"));  // no batch open
}

// A batch whose one replacement is cut short (the file size limit stands for
// a full disk) leaves the old file whole and nothing beside it.
TEST_F(ProfileRules, ABatchCutShortLeavesTheOldFileWhole)
{
    // The hundred lines bring the file to 2129 bytes, so the limit below is 1064. The rewritten
    // file has to keep those lines and cannot fit.
    std::string before = "[ Configuration]\r\nsTemper=70\r\n[Notes]\r\n";
    for (int i = 0; i < 100; ++i)
        before += "line" + std::to_string(i) + "=kept by hand\r\n";
    setIni(before);

    // By default this signal ends the process. Once it is ignored, a write beyond the limit fails
    // with an error that the profile code can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // Only the soft limit is lowered; with the hard limit untouched, the process may raise it
    // again afterwards.
    limit.rlim_cur = before.size() / 2;
    ASSERT_TRUE(BeginProfileBatch("clookout.ini"));
    writeStopKeys("clookout.ini", 1);
    setrlimit(RLIMIT_FSIZE, &limit);
    // The result is kept and checked after the limit is restored, so the limit covers nothing but
    // the batch's one replacement.
    const BOOL written = EndProfileBatch("clookout.ini");
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(written);
    EXPECT_EQ(ini(), before);
    EXPECT_EQ(entriesInConfig(), 1u);
}

// A file too large to be a profile file cannot be read: the calls give their
// defaults, and no write replaces it.
TEST_F(ProfileRules, AFileThatCannotBeReadOpensABatchThatReadsDefaultsAndWritesNothing)
{
    const std::string path = inConfig("clookout.ini");
    setIni("[ Configuration]\r\nsTemper=70\r\n");
    // The first bytes still say sTemper=70 and the rest reads as zeros. A reader that took just
    // the beginning would return 70, so the 68 below shows that the file is refused as a whole.
    ASSERT_EQ(truncate(path.c_str(), off_t{1} << 30), 0);  // sparse: no disk space taken
    // False here still leaves a batch open, and it needs its EndProfileBatch. That call returns
    // true because the refused write left nothing to store.
    EXPECT_FALSE(BeginProfileBatch("clookout.ini"));
    EXPECT_EQ(read(" Configuration", "sTemper", "68"), "68");
    EXPECT_FALSE(WritePrivateProfileString(" Configuration", "sTemper", "72", "clookout.ini"));
    EXPECT_TRUE(EndProfileBatch("clookout.ini"));
    EXPECT_EQ(fs::file_size(path), std::uintmax_t{1} << 30);
    EXPECT_EQ(entriesInConfig(), 1u);
    // The refusal does not depend on the batch: the same write fails again after it has ended.
    EXPECT_FALSE(WritePrivateProfileString(" Configuration", "sTemper", "72", "clookout.ini"));
    EXPECT_EQ(fs::file_size(path), std::uintmax_t{1} << 30);
}

TEST_F(ProfileRules, ABatchOnAMissingFileWithNoChangeCreatesNothing)
{
    ASSERT_TRUE(BeginProfileBatch("clookout.ini"));
    EXPECT_EQ(read(" Configuration", "sTemper", "68"), "68");
    // Deleting a key that is not there counts as success but not as a change, so ending the batch
    // has nothing to write and makes no empty file.
    EXPECT_TRUE(WritePrivateProfileString(" Configuration", "sTemper", nullptr, "clookout.ini"));
    EXPECT_TRUE(EndProfileBatch("clookout.ini"));
    EXPECT_EQ(entriesInConfig(), 0u);
}

}  // namespace

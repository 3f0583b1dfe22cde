// SPDX-License-Identifier: MIT
// WinExec and WinHelp start our stand-ins detached, with plain argument
// lists: fake tools written by the test record what they were given.
#include "tests/support/qt_host/host_test.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Launches programs through WinExec and WinHelp and checks what arrives at the other end. Shell
// scripts in a tools folder under the test's working folder take the place of the viewers. As
// launched tools run detached, a test cannot wait on the process: it pumps events until the
// script's record file appears, then compares its lines, the working folder first and the
// arguments after it.
class ProgramLaunchTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        toolsDir = workDir() + "/fake-tools";
        fs::create_directories(toolsDir);
        setToolsFolder(toolsDir);
    }

    void TearDown() override
    {
        // The tools folder setting is put back so that it does not carry over into the next test.
        setToolsFolder("");
        HostTest::TearDown();
    }

    // A tool that writes its working folder and arguments, one a line.
    std::string writeFakeTool(const std::string& name)
    {
        const std::string record = workDir() + "/" + name + ".record";
        const std::string path = toolsDir + "/" + name;
        // The script writes to a .part file and renames it, so a record that exists is complete.
        // The quoted "$@" keeps each argument whole, on a line of its own.
        writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '" + record + ".part' && mv '" + record +
                            ".part' '" + record + "'\n");
        fs::permissions(path, fs::perms::owner_all);
        return record;
    }

    std::vector<std::string> waitForRecord(const std::string& record)
    {
        // Pumping instead of sleeping keeps the event loop running while the tool works.
        pumpUntil([&] { return fileExists(record); }, 20000);
        std::vector<std::string> lines;
        std::istringstream in(readFile(record));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string toolsDir;
};

struct ExecCase {
    const char* name;
    const char* commandLine;
    const char* onDisk;    // a file in the working folder, or ""
    const char* argument;  // what the viewer gets
};

// GoogleTest finds this overload by argument lookup and prints the command line for a failed case
// instead of the raw bytes of the struct.
void PrintTo(const ExecCase& c, std::ostream* out)
{
    *out << c.commandLine;
}

class WinExecTest : public ProgramLaunchTest, public testing::WithParamInterface<ExecCase> {};

TEST_P(WinExecTest, NotepadStartsTheViewerOnTheResolvedName)
{
    const ExecCase& c = GetParam();
    // With an empty onDisk no file is made, so the name has nothing to resolve to and must arrive
    // as spelt.
    if (*c.onDisk)
        writeFile(inWork(c.onDisk), "log\r\n");
    const std::string record = writeFakeTool("clookout-viewer");
    // WinExec reports success with a value above 31; smaller ones are error codes.
    EXPECT_EQ(WinExec(c.commandLine, SW_SHOW), 33u);
    const auto lines = waitForRecord(record);
    // Folder plus exactly one argument: a file name split at its blanks would give more lines.
    ASSERT_EQ(lines.size(), 2u);
    // Both sides are made canonical because the shell's $PWD may spell the same folder
    // differently, for example through a symbolic link.
    EXPECT_EQ(fs::canonical(lines[0]), fs::canonical(workDir())) << "started in the working folder";
    EXPECT_EQ(lines[1], c.argument);
}

// In the last case a shell would trip over the quote or run the $(...) part; the whole text after
// the first blank must arrive as one argument. In the second, extra blanks are dropped and
// Logfile.dat finds LOGFILE.DAT.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, WinExecTest,
    testing::Values(ExecCase{"AsTheProgramSpellsIt", "Notepad logfile.dat", "LOGFILE.DAT", "LOGFILE.DAT"},
                    ExecCase{"AnyCaseAndBlanks", "NOTEPAD   Logfile.dat", "LOGFILE.DAT", "LOGFILE.DAT"},
                    ExecCase{"AMissingFileAsSpelt", "notepad logfile.dat", "", "logfile.dat"},
                    ExecCase{"NoShellBetween", "Notepad it's; $(rm -rf x).dat", "", "it's; $(rm -rf x).dat"}),
    [](const testing::TestParamInfo<ExecCase>& info) { return std::string(info.param.name); });

TEST_F(ProgramLaunchTest, AViewerThatCannotStartGivesTwo)
{
    EXPECT_EQ(WinExec("Notepad logfile.dat", SW_SHOW), 2u) << "no viewer in the tools folder";
    // The file now exists but lacks the execute permission that writeFakeTool grants, so starting
    // it still fails with 2.
    writeFile(toolsDir + "/clookout-viewer", "not executable");
    EXPECT_EQ(WinExec("Notepad logfile.dat", SW_SHOW), 2u);
    EXPECT_EQ(WinExec("no-such-program-anywhere logfile.dat", SW_SHOW), 2u);
    EXPECT_EQ(WinExec("", SW_SHOW), 2u);
    EXPECT_EQ(WinExec(nullptr, SW_SHOW), 2u);
}

TEST_F(ProgramLaunchTest, WinHelpOpensTheHelpFileWithTheHelpViewer)
{
    createMainWindow();
    // Must run before writeFakeTool, while the tools folder is still empty.
    EXPECT_EQ(WinHelp(window, "CLOOKOUT.HLP", HELP_INDEX, 0), FALSE) << "no help viewer yet";
    const std::string record = writeFakeTool("clookout-help");
    EXPECT_EQ(WinHelp(window, "CLOOKOUT.HLP", HELP_INDEX, 0), TRUE);
    const auto lines = waitForRecord(record);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(fs::path(lines[1]).filename(), "CLOOKOUT.HLP");
    EXPECT_TRUE(fs::path(lines[1]).is_absolute());
}

}  // namespace

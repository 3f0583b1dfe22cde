// SPDX-License-Identifier: MIT
// View Log opens exactly the file the program writes: with LOGFILE.DAT and a
// second spelling logfile.dat in the working folder, the viewer is given the
// one that receives the program's records.
#include "platform/qt_host.h"
#include "tests/e2e/e2e_fixture.h"

#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ViewLogFile : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        tools = workDir() + "/fake-tools";
        fs::create_directories(tools);
        // A viewer that notes its working folder and its arguments.
        record = workDir() + "/viewer.record";
        writeFile(tools + "/clookout-viewer", "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '" + record +
                                                  ".part' && mv '" + record + ".part' '" + record + "'\n");
        fs::permissions(tools + "/clookout-viewer", fs::perms::owner_all);
        setToolsFolder(tools);
    }
    void TearDown() override
    {
        setToolsFolder("");
        ProgramTest::TearDown();
    }
    std::vector<std::string> recorded() const
    {
        std::vector<std::string> lines;
        std::istringstream in(readFile(record));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string tools, record;
};

TEST_F(ViewLogFile, TheViewerGetsTheLogTheProgramWritesNotASecondSpelling)
{
    prepareFiles(defaultSettingsFile());
    const std::string decoy = "not the program's log\r\n";
    writeFile(inWork("logfile.dat"), decoy);

    driver.then("the main window", [] { return findMainWindow() != nullptr; });
    driver.then("View Log", [] { return chooseMenuItem("View Log"); });
    driver.then("the viewer started", [this] { return fileExists(record); });
    driver.then("close", [] {
        QWidget* window = findMainWindow();
        if (!window)
            return false;
        window->close();
        return true;
    });
    EXPECT_EQ(driver.run(), 0);

    // The program wrote its records to LOGFILE.DAT and left the other alone.
    EXPECT_GT(log().size(), logHeader().size());
    EXPECT_EQ(readFile(inWork("logfile.dat")), decoy);
    const std::vector<std::string> lines = recorded();
    ASSERT_EQ(lines.size(), 2u) << readFile(record);
    EXPECT_EQ(fs::canonical(lines[0]), fs::canonical(workDir()));
    EXPECT_EQ(lines[1], "LOGFILE.DAT");
}

}  // namespace

// SPDX-License-Identifier: MIT
// A change of win.ini, written in place or replaced by an editor, posts
// WM_WININICHANGE(0, 0) to the main window; other files of its folder do not.
#include "tests/support/qt_host/host_test.h"

#include "platform/file_names.h"

#include <cstdio>
#include <filesystem>

namespace {

class WinIniWatchTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        folder = windowsDirectory();
        createMainWindow();
        startWinIniWatch();
        settle();
    }

    bool waitForChanges(int count)
    {
        return pumpUntil([&] { return countOf(WM_WININICHANGE) >= count; }, 20000);
    }

    std::string folder;
};

TEST_F(WinIniWatchTest, AFileThatAppearsEditedAndReplacedIsToldEachTime)
{
    writeFile(folder + "/win.ini", "[intl]\niDate=1\n");
    ASSERT_TRUE(waitForChanges(1)) << "created";

    writeFile(folder + "/win.ini", "[intl]\niDate=2\n");
    ASSERT_TRUE(waitForChanges(2)) << "written in place";

    // An editor writes a new file and renames it over the old one.
    writeFile(folder + "/win.ini.new", "[intl]\niTime=1\n");
    std::filesystem::rename(folder + "/win.ini.new", folder + "/win.ini");
    ASSERT_TRUE(waitForChanges(3)) << "replaced";

    // The watch follows the new file.
    writeFile(folder + "/win.ini", "[intl]\niTime=0\n");
    ASSERT_TRUE(waitForChanges(4)) << "the replacement written in place";

    for (const Received& r : received())
        if (r.message == WM_WININICHANGE) {
            EXPECT_EQ(r.window, window);
            EXPECT_EQ(r.wParam, 0);
            EXPECT_EQ(r.lParam, 0);
        }
}

TEST_F(WinIniWatchTest, OtherFilesOfTheFolderAreNotTold)
{
    writeFile(folder + "/clookout.ini", "[ Configuration]\nsTemper=68\n");
    writeFile(folder + "/win.ini", "[intl]\niDate=1\n");
    ASSERT_TRUE(waitForChanges(1));
    pumpPending();
    EXPECT_EQ(countOf(WM_WININICHANGE), 1) << "the settings file is no change of win.ini";
}

}  // namespace

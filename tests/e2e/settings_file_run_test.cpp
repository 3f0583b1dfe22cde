// SPDX-License-Identifier: MIT
// The settings file as the running program meets it: one that cannot be read,
// and one kept behind a symlink.
#include "platform/qt_host.h"
#include "tests/e2e/e2e_fixture.h"

#include <QWidget>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString UNREADABLE =
    "Clookout.ini cannot be read. The defaults are used for this run and the file is not changed.";

void closeMainWindow(ProgramDriver& driver)
{
    driver.then("close from the title bar", [] {
        QWidget* window = findMainWindow();
        if (!window)
            return false;
        window->close();
        return true;
    });
}

using SettingsFileRun = ProgramTest;

// Too large to be taken in (a sparse file, so that root is kept out as well):
// told at the start, the run goes on with the defaults, the stop leaves the
// file as it was and says nothing more.
TEST_F(SettingsFileRun, AFileThatCannotBeReadIsToldAtTheStartAndLeftAsItWas)
{
    const int enabled[4] = {1, 1, 1, 1};
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("72", "45", 1, 2, enabled, none, 1));
    ASSERT_EQ(truncate(inConfig("clookout.ini").c_str(), off_t{1} << 30), 0);
    struct stat before;
    ASSERT_EQ(stat(inConfig("clookout.ini").c_str(), &before), 0);

    driver.then("the cannot-be-read message", [] {
        if (!messageBoxShows(UNREADABLE))
            return false;
        EXPECT_EQ(activeMessageBoxCaption(), "File Error");
        EXPECT_EQ(activeMessageBoxStyle(), MB_OK | MB_ICONEXCLAMATION);
        return pressMessageBoxButton(IDOK);
    });
    driver.then("the main window", [] { return findMainWindow() != nullptr; });
    driver.wait(1500);
    closeMainWindow(driver);

    EXPECT_EQ(driver.run(), 0);

    struct stat after;
    ASSERT_EQ(stat(inConfig("clookout.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    const auto events = loggedEvents();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), "Casa Lookout started   ");
    EXPECT_EQ(events.back(), "Casa Lookout stopped   ");
}

TEST_F(SettingsFileRun, ASymlinkedFileIsReadAndItsTargetWrittenTheLinkStays)
{
    const int enabled[4] = {0, 1, 0, 0};
    const int none[4] = {0, 0, 0, 0};
    const std::string dotfiles = configHome() + "/dotfiles";
    std::filesystem::create_directories(dotfiles);
    prepareFiles("");
    std::filesystem::remove(inConfig("clookout.ini"));
    writeFile(dotfiles + "/clookout.ini", settingsFile("72", "45", 1, 2, enabled, none, 1));
    std::filesystem::create_symlink(dotfiles + "/clookout.ini", inConfig("clookout.ini"));

    driver.then("the main window", [] { return findMainWindow() != nullptr; });
    driver.wait(1500);
    closeMainWindow(driver);

    EXPECT_EQ(driver.run(), 0);

    EXPECT_TRUE(std::filesystem::is_symlink(inConfig("clookout.ini")));
    EXPECT_EQ(readFile(dotfiles + "/clookout.ini"), settingsFile("72", "45", 1, 2, enabled, none, 1));
}

}  // namespace

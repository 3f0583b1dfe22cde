// SPDX-License-Identifier: MIT
// The whole program, run from an installed tree (install_test copies this test
// program beside the installed clookout and names the installed files in
// LOOKOUT_INSTALLED_VIEWER, _HELP and _HLP): View Log and Help start the
// installed viewer and help viewer on the log and the installed help file,
// and a viewer or help file taken away is named in a box.
#include "tests/e2e/e2e_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <dirent.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string installed(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? fs::weakly_canonical(value).string() : std::string();
}

struct Started {
    int pid = 0;
    std::vector<std::string> arguments;  // without the program itself
    std::string folder;
};

// A running process of this program file, found through /proc.
Started findProcessOf(const std::string& program)
{
    Started found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        std::error_code error;
        const fs::path exe = fs::read_symlink(base + "/exe", error);
        if (error || exe.string() != program)
            continue;
        // The new program's file is named in exe before its arguments are
        // in place: an exec under way shows an empty command line.  Such a
        // process has not started yet; the caller asks again.
        // Streamed whole: a process that ends meanwhile ends the bytes
        // rather than throwing from the read.
        std::ifstream in(base + "/cmdline", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string line = bytes.str();
        if (line.empty())
            continue;
        std::vector<std::string> words;
        for (std::string::size_type at = 0; at < line.size();) {
            const auto end = line.find('\0', at);
            words.push_back(line.substr(at, end - at));
            at = end == std::string::npos ? line.size() : end + 1;
        }
        if (!words.empty())
            words.erase(words.begin());
        found.pid = pid;
        found.arguments = words;
        found.folder = fs::read_symlink(base + "/cwd", error).string();
        break;
    }
    closedir(proc);
    return found;
}

QString missingBoxText()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->objectName() == QStringLiteral("missingFileBox"))
            return box->text();
    }
    return QString();
}

void closeMissingBoxes()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            box->close();
}

class InstalledProgram : public ProgramTest {
protected:
    void SetUp() override
    {
        viewer = installed("LOOKOUT_INSTALLED_VIEWER");
        help = installed("LOOKOUT_INSTALLED_HELP");
        helpFile = installed("LOOKOUT_INSTALLED_HLP");
        if (viewer.empty() || help.empty() || helpFile.empty())
            GTEST_SKIP() << "runs only from an installed tree (install_test)";
        ProgramTest::SetUp();
        prepareFiles(defaultSettingsFile());
    }
    void TearDown() override
    {
        for (int pid : started)
            kill(pid, SIGTERM);
        if (!viewer.empty())
            ProgramTest::TearDown();
    }

    // Chooses the menu item, then waits for the program file to run and
    // notes what it was given.
    void chooseAndWaitFor(const QString& item, const std::string& program, Started* into)
    {
        driver.then(item.toStdString(), [item] { return chooseMenuItem(item); });
        driver.then(program + " running", [this, program, into] {
            *into = findProcessOf(program);
            if (into->pid == 0)
                return false;
            started.push_back(into->pid);
            return true;
        });
    }

    void closeProgram()
    {
        driver.then("close", [] {
            QWidget* window = findMainWindow();
            if (!window)
                return false;
            window->close();
            return true;
        });
    }

    std::string viewer, help, helpFile;
    std::vector<int> started;
};

TEST_F(InstalledProgram, ViewLogAndHelpStartTheInstalledViewerAndHelpViewer)
{
    Started log, contents;
    driver.then("the main window", [] { return findMainWindow() != nullptr; });
    chooseAndWaitFor("View Log", viewer, &log);
    chooseAndWaitFor("Contents", help, &contents);
    closeProgram();
    EXPECT_EQ(driver.run(), 0);

    EXPECT_EQ(log.arguments, std::vector<std::string>{"LOGFILE.DAT"});
    EXPECT_EQ(fs::canonical(log.folder), fs::canonical(workDir()));
    EXPECT_EQ(contents.arguments, std::vector<std::string>{helpFile});
    EXPECT_TRUE(missingBoxText().isEmpty()) << missingBoxText().toStdString();
}

TEST_F(InstalledProgram, AViewerOrHelpFileTakenAwayIsNamedInABox)
{
    // The tree is the test's own temporary copy; put the files back after.
    fs::rename(viewer, viewer + ".away");
    fs::rename(helpFile, helpFile + ".away");
    QString viewLog, contents;
    driver.then("the main window", [] { return findMainWindow() != nullptr; });
    driver.then("View Log", [] { return chooseMenuItem("View Log"); });
    driver.then("the viewer's box", [&viewLog] {
        viewLog = missingBoxText();
        closeMissingBoxes();
        return !viewLog.isEmpty();
    });
    driver.then("Contents", [] { return chooseMenuItem("Contents"); });
    driver.then("the help file's box", [&contents] {
        contents = missingBoxText();
        closeMissingBoxes();
        return !contents.isEmpty();
    });
    closeProgram();
    const int exitCode = driver.run();
    fs::rename(viewer + ".away", viewer);
    fs::rename(helpFile + ".away", helpFile);
    EXPECT_EQ(exitCode, 0);

    EXPECT_TRUE(viewLog.startsWith("The log viewer clookout-viewer cannot be found.")) << viewLog.toStdString();
    EXPECT_TRUE(viewLog.contains(QString::fromStdString(fs::path(viewer).parent_path().string())))
        << viewLog.toStdString();
    EXPECT_TRUE(contents.startsWith("The help file CLOOKOUT.HLP cannot be found.")) << contents.toStdString();
    EXPECT_TRUE(contents.contains(QString::fromStdString(fs::path(helpFile).parent_path().string())))
        << contents.toStdString();
}

}  // namespace

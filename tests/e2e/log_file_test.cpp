// SPDX-License-Identifier: MIT
// What the program finds in LOGFILE.DAT's place when it starts, as the
// operator meets it: an empty log, links, a log only in the settings folder,
// a log that cannot be read.
#include "tests/e2e/e2e_fixture.h"

#include "platform/qt_host.h"

#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the program on a LOGFILE.DAT left in different states and checks what the operator is told
// and what is on disk afterwards. Each test lays out its files first, since the log is looked at
// during the start, then calls runAndClose, which drives one whole run and returns the texts of
// the boxes it answered. The files are compared after that, when the stop has had its turn too.
const std::string STARTED = "Casa Lookout started   ";
const std::string STOPPED = "Casa Lookout stopped   ";
const std::string NOT_FOUND = "Logfile.dat not found. New Logfile created.";
const std::string CANNOT_WRITE = "Logfile.dat cannot be written. Events are not being recorded.";

class LogAtStart : public ProgramTest {
protected:
    // Runs the program from start to a close of its window, answering every
    // box with its OK button; returns the texts of the boxes, in order.
    std::vector<std::string> runAndClose()
    {
        std::vector<std::string> boxes;
        // Boxes are answered from a timer and not from a driver step, because their number differs
        // from test to test. The text is read before OK is pressed, as the box is gone afterwards.
        QTimer answerer;
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [&boxes] {
            if (activeMessageBox()) {
                boxes.push_back(activeMessageBoxText().toStdString());
                pressMessageBoxButton(IDOK);
            }
        });
        answerer.start();
        driver.then("the main window", [] { return findMainWindow() != nullptr && !activeMessageBox(); });
        driver.wait(300);
        driver.then("close", [] {
            // Returning false makes the driver try the step again, so the window is closed only
            // while no box is open.
            if (activeMessageBox())
                return false;
            findMainWindow()->close();
            return true;
        });
        EXPECT_EQ(driver.run(), 0);
        return boxes;
    }

    // Beside the working folder, so a link in that folder reaches it as ../outside.
    std::string outside() const { return workDir() + "/../outside"; }
};

using Boxes = std::vector<std::string>;

TEST_F(LogAtStart, AnEmptyLogGetsItsHeaderBeforeTheStartRecord)
{
    prepareFiles(defaultSettingsFile());
    writeFile(inWork("LOGFILE.DAT"), "");  // a kill right after a rotation began it
    EXPECT_EQ(runAndClose(), Boxes{});
    const std::string logged = log();
    // 71 header bytes and two records of 46 make 163; the records start at 71 and 117. ASSERT
    // stops the test on another size, since substr throws when its start lies past the end.
    ASSERT_EQ(logged.size(), 71u + 2 * 46);
    EXPECT_EQ(logged.substr(0, 71), logHeader());
    EXPECT_TRUE(isRecord(logged.substr(71, 46), STARTED));
    EXPECT_TRUE(isRecord(logged.substr(117, 46), STOPPED));
}

TEST_F(LogAtStart, OnlyTheWorkingFolderIsLookedIn)
{
    prepareFiles(defaultSettingsFile());
    fs::remove(inWork("LOGFILE.DAT"));
    writeFile(inConfig("LOGFILE.DAT"), logHeader());
    EXPECT_EQ(runAndClose(), Boxes{NOT_FOUND});
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
    EXPECT_EQ(readFile(inConfig("LOGFILE.DAT")), logHeader()) << "the settings folder's file is not the log";
}

struct LinkCase {
    const char* what;
    std::function<void(const std::string& link, const std::string& outside)> make;
};

std::ostream& operator<<(std::ostream& out, const LinkCase& c)
{
    return out << c.what;
}

class LinkedLog : public LogAtStart, public testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedLog, ALinkToAnythingButARegularFileIsNeverWrittenThrough)
{
    prepareFiles(defaultSettingsFile());
    fs::create_directories(outside());
    fs::remove(inWork("LOGFILE.DAT"));
    GetParam().make(inWork("LOGFILE.DAT"), outside());
    const fs::path target = fs::read_symlink(inWork("LOGFILE.DAT"));
    // Asked before the run, because the answer differs: false for the two dangling links, true for
    // the device, the folder and the FIFO. A relative target is looked up from the current
    // directory here.
    const bool targetExisted = fs::exists(fs::symlink_status(target));
    EXPECT_EQ(runAndClose(), Boxes{CANNOT_WRITE}) << "told once";
    EXPECT_TRUE(fs::is_symlink(inWork("LOGFILE.DAT")));
    EXPECT_EQ(fs::read_symlink(inWork("LOGFILE.DAT")), target);
    EXPECT_EQ(fs::exists(fs::symlink_status(target)), targetExisted) << "nothing made through the link";
    EXPECT_FALSE(fileExists(inWork("LOGFILE.BAK")));
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedLog,
    testing::Values(
        LinkCase{"dangling",
                 [](const std::string& l, const std::string& o) { fs::create_symlink(o + "/made.dat", l); }},
        LinkCase{"dangling and relative",
                 [](const std::string& l, const std::string&) { fs::create_symlink("../outside/made.dat", l); }},
        LinkCase{"to a device", [](const std::string& l, const std::string&) { fs::create_symlink("/dev/null", l); }},
        LinkCase{"to a folder", [](const std::string& l, const std::string& o) { fs::create_symlink(o, l); }},
        LinkCase{"to a FIFO",
                 [](const std::string& l, const std::string& o) {
                     ASSERT_EQ(mkfifo((o + "/pipe").c_str(), 0644), 0);
                     fs::create_symlink(o + "/pipe", l);
                 }}),
    [](const testing::TestParamInfo<LinkCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

TEST_F(LogAtStart, ALinkToARegularFileIsFollowedAndStaysALink)
{
    prepareFiles(defaultSettingsFile());
    fs::create_directories(outside());
    writeFile(outside() + "/kept.dat", logHeader());
    fs::remove(inWork("LOGFILE.DAT"));
    fs::create_symlink("../outside/kept.dat", inWork("LOGFILE.DAT"));
    EXPECT_EQ(runAndClose(), Boxes{});
    EXPECT_TRUE(fs::is_symlink(inWork("LOGFILE.DAT")));
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
    EXPECT_EQ(readFile(outside() + "/kept.dat"), log());
}

// A log there but not readable is, as the existence test and every event
// find it, no log: each says so and begins one, and that event is lost.
// Root reads any file, so as root the program runs as another user here.
TEST_F(LogAtStart, ALogThatCannotBeReadIsToldAndBegunEachTime)
{
    prepareFiles(defaultSettingsFile());
    writeFile(inWork("LOGFILE.DAT"), "old\r\n");
    chmod(inWork("LOGFILE.DAT").c_str(), 0200);  // the user's own, that only the user may write
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(chown(inWork("LOGFILE.DAT").c_str(), 65534, 65534), 0);
        for (const std::string& folder : {workDir() + "/..", workDir(), configHome(), appConfigDir()})
            chmod(folder.c_str(), 0777);
        chmod(inConfig("clookout.ini").c_str(), 0666);
        ASSERT_EQ(setegid(65534), 0);
        ASSERT_EQ(seteuid(65534), 0);
    }
    const Boxes boxes = runAndClose();
    if (asRoot) {
        ASSERT_EQ(seteuid(0), 0);
        ASSERT_EQ(setegid(0), 0);
    }
    EXPECT_EQ(boxes, (Boxes{NOT_FOUND, NOT_FOUND, NOT_FOUND})) << "the start check, the start and the stop record";
    chmod(inWork("LOGFILE.DAT").c_str(), 0644);
    EXPECT_EQ(log(), "old\r\n" + logHeader() + logHeader() + logHeader());
}

}  // namespace

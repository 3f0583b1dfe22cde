// SPDX-License-Identifier: MIT
// Files that would block whoever opens them (a FIFO with no other end) or
// are no files at all, in the place of win.ini and LOGFILE.DAT, at start and
// while the program runs: the program never waits on them, reads such a
// win.ini as the defaults, tells of such a log once, and stops on SIGTERM.
#include "tests/e2e/e2e_fixture.h"

#include "platform/qt_host.h"
#include "ui/panel/date_time_line.h"

#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string STARTED = "Casa Lookout started   ";
const std::string STOPPED = "Casa Lookout stopped   ";
const QString CANNOT_WRITE = "Logfile.dat cannot be written. Events are not being recorded.";

struct OddFile {
    const char* what;
    std::function<void(const std::string& path)> make;
};

std::ostream& operator<<(std::ostream& out, const OddFile& c)
{
    return out << c.what;
}

// Made beside the file's place and renamed over it, as anything that
// replaces a file does (a folder cannot replace a file: the file goes first).
void replaceWith(const OddFile& odd, const std::string& path)
{
    const std::string beside = path + ".new";
    odd.make(beside);
    if (fs::is_directory(fs::symlink_status(beside)))
        fs::remove(path);
    fs::rename(beside, path);
}

const OddFile ODD_FILES[] = {
    {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
    {"a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
    {"a folder", [](const std::string& p) { fs::create_directory(p); }},
};

std::string caseName(const testing::TestParamInfo<OddFile>& info)
{
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

class BlockingFiles : public ProgramTest, public testing::WithParamInterface<OddFile> {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        alarm(60);  // a program that blocks in this process would hang the test
    }
    void TearDown() override
    {
        alarm(0);
        ProgramTest::TearDown();
    }
};

// ---------------------------------------------------------------------------
// The program in another process, stopped by SIGTERM
// ---------------------------------------------------------------------------

TEST_P(BlockingFiles, AWinIniThatIsNoFileAtStartIsNoHindranceAndTheStopSignalStopsIt)
{
    prepareFiles(defaultSettingsFile());
    GetParam().make(inConfig("win.ini"));
    ProgramProcess program;
    program.start(workDir());
    ASSERT_TRUE(waitFor([&] { return loggedEvents().size() == 1; })) << "no start record: " << program.errors();
    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForEnd()) << "the stop signal did not stop it";
    EXPECT_FALSE(program.crashed());
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
}

TEST_P(BlockingFiles, ALogThatIsNoFileAtStartOrWhileRunningLetsTheStopSignalStopIt)
{
    prepareFiles(defaultSettingsFile());
    fs::remove(inWork("LOGFILE.DAT"));
    GetParam().make(inWork("LOGFILE.DAT"));
    {
        // Its "cannot be written" box waits, unanswered, at start.
        ProgramProcess program;
        program.start(workDir(), TELLS_ITS_START);
        ASSERT_TRUE(waitFor([&] { return program.shownOnTop() == "File Error"; })) << program.errors();
        program.signal(SIGTERM);
        ASSERT_TRUE(program.waitForEnd()) << "the stop signal did not stop it";
        EXPECT_FALSE(program.crashed());
        EXPECT_EQ(program.exitCode(), 0);
    }
    // And replaced while the program runs: the stop record cannot be written.
    fs::remove_all(inWork("LOGFILE.DAT"));
    writeFile(inWork("LOGFILE.DAT"), logHeader());
    ProgramProcess program;
    program.start(workDir());
    ASSERT_TRUE(waitFor([&] { return loggedEvents().size() == 1; })) << "no start record: " << program.errors();
    replaceWith(GetParam(), inWork("LOGFILE.DAT"));
    QThread::msleep(1200);  // a tick
    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitForEnd()) << "the stop signal did not stop it";
    EXPECT_FALSE(program.crashed());
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_NE(fs::symlink_status(inWork("LOGFILE.DAT")).type(), fs::file_type::regular) << "left as it was";
}

// ---------------------------------------------------------------------------
// The program in this process, as the operator sees it
// ---------------------------------------------------------------------------

TEST_P(BlockingFiles, AWinIniReplacedWhileRunningReadsAsTheDefaults)
{
    prepareFiles(defaultSettingsFile());
    writeFile(inConfig("win.ini"), "[intl]\r\niDate=2\r\nsDate=-\r\niTime=1\r\n");
    driver.then("the main window in the user's conventions", [] {
        return findMainWindow() != nullptr && intlSettings.dateOrder == 2 && intlSettings.clockMode == 1;
    });
    driver.then("win.ini replaced", [this] {
        replaceWith(GetParam(), inConfig("win.ini"));
        return true;
    });
    driver.then("the defaults", [] {
        return intlSettings.dateOrder == 0 && intlSettings.clockMode == 0 &&
               std::strcmp(intlSettings.dateSeparator, "/") == 0;
    });
    driver.wait(1200);  // a tick with them
    driver.then("close", [] {
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
}

TEST_P(BlockingFiles, ALogReplacedWhileRunningIsToldOnce)
{
    const int zoneTwo[4] = {0, 1, 0, 0};
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, zoneTwo, none, 0));
    // Every "cannot be written" box is counted and answered, whenever it comes.
    int told = 0;
    QTimer answerer;
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, [&told] {
        if (messageBoxShows(CANNOT_WRITE)) {
            ++told;
            EXPECT_EQ(activeMessageBoxCaption(), "File Error");
            EXPECT_NE(activeMessageBoxOwner(), 0);
            pressMessageBoxButton(IDOK);
        }
    });
    answerer.start();
    driver.then("the main window", [] { return findMainWindow() != nullptr; });
    driver.then("the log replaced before the first tick's record", [this] {
        replaceWith(GetParam(), inWork("LOGFILE.DAT"));
        return true;
    });
    driver.then("the zone's record cannot be written", [&told] { return told == 1; });
    driver.wait(1500);
    driver.then("Exit", [] { return chooseMenuItem("Exit"); });
    // The stop record cannot be written either, and is not told again.
    driver.then("Yes", [] {
        return messageBoxShows("Are you sure you wish to exit Casa Lookout ?") && pressMessageBoxButton(IDYES);
    });
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(told, 1);
    EXPECT_NE(fs::symlink_status(inWork("LOGFILE.DAT")).type(), fs::file_type::regular) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Files, BlockingFiles, testing::ValuesIn(ODD_FILES), caseName);

}  // namespace

// SPDX-License-Identifier: MIT
// The one-copy lock as the operator meets it: a lock file that a killed copy
// or anything else left never keeps the program from starting, a second
// start shows the running copy's window, and a lock that cannot be had
// anywhere is said instead of running blind.
#include "tests/e2e/e2e_fixture.h"

#include "platform/qt_host.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The three spaces at the end belong to the text: the tests compare whole strings with
// loggedEvents(), so trimming them would fail every comparison.
const std::string STARTED = "Casa Lookout started   ";
const std::string STOPPED = "Casa Lookout stopped   ";
const QString ALREADY_RUNNING = " Casa Lookout is already running!";

// Two copies meet in these tests: ProgramProcess runs the real program as its own process, while
// driver.run() runs it inside the test process, where the steps can reach its windows and boxes.
// Both work in workDir(), so loggedEvents() shows the records of both in one list.
class OneCopyLock : public ProgramTest {
protected:
    std::string runtimeDir() const { return workDir() + "/.."; }
    // canonical() resolves the ".." and throws if the folder does not exist, so this can only be
    // asked once the test's folders are there.
    std::string runtimeLock() const { return fs::canonical(runtimeDir()).string() + "/casa-lookout.lock"; }

    // Starts the real program beside this one and waits for its start record.
    void startOther(ProgramProcess& other, const std::map<std::string, std::string>& environment = {})
    {
        // Counted before the start, because the log may already hold records: after a
        // runAndClose() it has two, and the wait below is for the third.
        const auto before = loggedEvents().size();
        other.start(workDir(), environment);
        ASSERT_TRUE(waitFor([&] { return loggedEvents().size() == before + 1; })) << log() << other.errors();
    }

    // Needs a copy that is already up, so startOther() comes first. The refused copy must show its
    // message without ever having a main window, and it still ends with 0, unlike the 1 when no
    // lock can be made.
    void runAsSecondCopy()
    {
        driver.then("the already-running message", [] {
            if (!messageBoxShows(ALREADY_RUNNING))
                return false;
            EXPECT_EQ(findMainWindow(), nullptr);
            return pressMessageBoxButton(IDOK);
        });
        EXPECT_EQ(driver.run(), 0);
    }

    void runAndClose()
    {
        // The check for the message runs at each try of this step, so a refusal fails the test at
        // once instead of only showing up as a window that never comes.
        driver.then("the window, not the already-running message", [] {
            EXPECT_FALSE(messageBoxShows(ALREADY_RUNNING));
            return findMainWindow() != nullptr;
        });
        driver.then("close", [] {
            findMainWindow()->close();
            return true;
        });
        EXPECT_EQ(driver.run(), 0);
    }
};

// ---------------------------------------------------------------------------
// What a killed copy, or anything else, leaves in the lock file's place
// ---------------------------------------------------------------------------

struct LeftBehind {
    const char* what;
    // Gets the full path of the lock and puts the leftover there; it has to run before any copy
    // starts.
    std::function<void(const std::string& lock)> make;
};

// GoogleTest prints the parameter of a failed case through this, so the report names the leftover
// in words.
std::ostream& operator<<(std::ostream& out, const LeftBehind& c)
{
    return out << c.what;
}

// Binary mode keeps the bytes exactly as given, and empty bytes still make an empty file. A failed
// assertion here leaves only this function; the calling test goes on.
void put(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

class LockLeftInPlace : public OneCopyLock, public testing::WithParamInterface<LeftBehind> {};

// The first run meets the leftover itself; the second part starts from whatever that run left at
// the path. The refused copy in the middle adds no record, which is why the final list is just two
// start and stop pairs.
TEST_P(LockLeftInPlace, TheProgramStartsAndStillKeepsASecondCopyOut)
{
    prepareFiles(defaultSettingsFile());
    GetParam().make(runtimeLock());
    runAndClose();
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));

    // And a copy started from it keeps this one out.
    ProgramProcess other;
    startOther(other);
    runAsSecondCopy();
    other.signal(SIGTERM);
    ASSERT_TRUE(other.waitForEnd());
    EXPECT_EQ(other.exitCode(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED, STARTED, STOPPED}));
}

// The folder case has another folder inside it, so it is not empty and a plain remove of the path
// would fail.
INSTANTIATE_TEST_SUITE_P(
    Entries, LockLeftInPlace,
    testing::Values(LeftBehind{"empty", [](const std::string& p) { put(p, ""); }},
                    LeftBehind{"garbage", [](const std::string& p) { put(p, "\x01\xfe not a lock\n"); }},
                    LeftBehind{"a Qt lock file of a dead copy",
                               [](const std::string& p) { put(p, "4194300\nCasa Lookout\nhost\n"); }},
                    LeftBehind{"a folder", [](const std::string& p) { fs::create_directories(p + "/inside"); }}),
    [](const testing::TestParamInfo<LeftBehind>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, and they must be
        // unique: "a folder" becomes "afolder". The cast is needed because isalnum() is undefined
        // for negative char values.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

TEST_F(OneCopyLock, WithTheRuntimeFolderUnusableTheSettingsFolderKeepsASecondCopyOut)
{
    prepareFiles(defaultSettingsFile());
    // A file where the runtime folder should be: unusable even for root.
    const std::string notAFolder = workDir() + "/../runtime-file";
    put(notAFolder, "");
    // Set before either copy starts, so that both find the runtime folder unusable and meet at the
    // same lock in the settings folder.
    setenv("XDG_RUNTIME_DIR", notAFolder.c_str(), 1);
    ProgramProcess other;
    startOther(other);
    EXPECT_TRUE(fileExists(inConfig("casa-lookout.lock")));
    runAsSecondCopy();
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{STARTED});
    other.signal(SIGTERM);
    ASSERT_TRUE(other.waitForEnd());
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
}

TEST_F(OneCopyLock, NoLockAnywhereIsSaidAndTheProgramDoesNotRun)
{
    const std::string root = fs::canonical(runtimeDir()).string();
    put(root + "/runtime-file", "");
    put(root + "/config-file", "");
    setenv("XDG_RUNTIME_DIR", (root + "/runtime-file").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config-file").c_str(), 1);
    // The places are listed in the order runtime folder, then settings folder. Both fail with "Not
    // a directory" because a plain file stands where a folder is needed on the path.
    const QString expected = QString::fromStdString(
        "Casa Lookout cannot tell whether another copy of it is already running: no lock file can be made.\n\n" + root +
        "/runtime-file/casa-lookout.lock: Not a directory\n" + root +
        "/config-file/casa-lookout/casa-lookout.lock: Not a directory\n"
        "\nCasa Lookout does not start, so that two copies never write the same log and settings.");
    driver.then("the message that no lock can be had", [&] {
        // Any box is accepted here and its text compared afterwards, so a wrong message is
        // reported with both texts instead of being waited out.
        if (!activeMessageBox())
            return false;
        EXPECT_EQ(activeMessageBoxText(), expected);
        EXPECT_EQ(activeMessageBoxCaption(), " Casa Lookout ");
        EXPECT_EQ(activeMessageBoxStyle(), MB_OK | MB_ICONHAND);
        EXPECT_EQ(findMainWindow(), nullptr);
        return pressMessageBoxButton(IDOK);
    });
    EXPECT_EQ(driver.run(), 1);
    // A copy that got as far as its start record would have begun a log, so a missing one shows it
    // stopped before that.
    EXPECT_FALSE(fileExists(inWork("LOGFILE.DAT"))) << "nothing ran";
}

// ---------------------------------------------------------------------------
// A second start shows the running copy
// ---------------------------------------------------------------------------

TEST_F(OneCopyLock, ASecondStartBringsTheRunningCopysWindowForward)
{
    prepareFiles(defaultSettingsFile());
    ProgramProcess first;
    // The line waited for below is a debug message of this logging category, so the rule has to be
    // switched on for it to appear.
    startOther(first, {{"QT_LOGGING_RULES", "casa.lookout.window.debug=true"}});
    ProgramProcess second;
    second.start(workDir(), {{"QT_LOGGING_RULES", "casa.lookout.window.debug=true"}});
    EXPECT_TRUE(waitFor([&] {
        return first.errors().find("casa.lookout.window: brought forward for a second start: Casa Lookout") !=
               std::string::npos;
    })) << first.errors();

    // The second copy waits on its own message; the first goes on, and
    // nothing else ever brought either forward.
    EXPECT_TRUE(second.running());
    // The second copy has the same logging rule, so its silence means it really raised nothing.
    EXPECT_EQ(second.errors().find("brought forward"), std::string::npos);
    second.signal(SIGTERM);
    ASSERT_TRUE(second.waitForEnd());
    EXPECT_EQ(second.exitCode(), 0);
    const std::string said = first.errors();
    // First and last position are equal only if the text occurs once; the wait above has already
    // ruled out that it is absent.
    EXPECT_EQ(said.find("brought forward"), said.rfind("brought forward")) << "more than once: " << said;
    first.signal(SIGTERM);
    ASSERT_TRUE(first.waitForEnd());
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
}

// The request itself, as a second start sends it, with the window behind
// another one, and with a message box open on it.
TEST_F(OneCopyLock, TheRequestToComeForwardRaisesAndFocusesTheWindowOrItsBox)
{
    prepareFiles(defaultSettingsFile());
    auto* other = new QWidget;
    other->setWindowTitle("another program");
    driver.then("the main window", [] { return findMainWindow() != nullptr; });
    driver.then("another window in front", [other] {
        other->show();
        other->activateWindow();
        return QApplication::activeWindow() == other;
    });
    // The signal goes to the test process itself, where the program runs. Unhandled, SIGUSR1 would
    // end the process, so the main window is waited for first.
    driver.then("asked to come forward", [] { return ::kill(::getpid(), SIGUSR1) == 0; });
    driver.then("the main window is active", [] { return QApplication::activeWindow() == findMainWindow(); });

    driver.then("Exit", [] { return chooseMenuItem("Exit"); });
    driver.then("its message box, and another window in front", [other] {
        if (!messageBoxShows("Are you sure you wish to exit Casa Lookout ?"))
            return false;
        other->activateWindow();
        return QApplication::activeWindow() == other;
    });
    driver.then("asked to come forward again", [] { return ::kill(::getpid(), SIGUSR1) == 0; });
    // With a box open, the box must get the focus and not the main window behind it.
    driver.then("the box is active", [] { return QApplication::activeWindow() == activeMessageBox(); });
    // Answering No keeps the program running, so the window can be closed in the next step. The
    // extra widget is deleted here, while the application still runs.
    driver.then("answer No and close", [other] {
        pressMessageBoxButton(IDNO);
        delete other;
        return true;
    });
    driver.then("close", [] {
        if (!findMainWindow())
            return false;
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
}

}  // namespace

// SPDX-License-Identifier: MIT
// One copy per user, and the stop on a signal, with the real program started
// as a second process beside this one.
#include "tests/e2e/e2e_fixture.h"

#include "platform/qt_host.h"
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <csignal>

namespace {

const std::string STARTED = "Casa Lookout started   ";
const std::string STOPPED = "Casa Lookout stopped   ";

class OneCopy : public ProgramTest {
protected:
    // Starts build/clookout in the test's folders and waits until its main
    // loop runs, its start record written.  The stop signals reach it as from
    // a terminal, or with the hang-up ignored as under nohup.
    void startOtherCopy(bool hangUpIgnored = false)
    {
        if (hangUpIgnored)
            other.ignoreHangUp();
        const auto startsBefore = startRecords();
        other.start(workDir(), TELLS_ITS_START);
        ASSERT_TRUE(other.waitForMainLoop()) << other.errors();
        ASSERT_EQ(startRecords(), startsBefore + 1) << log();
    }

    long startRecords() const
    {
        const auto events = loggedEvents();
        return std::count(events.begin(), events.end(), STARTED);
    }

    ProgramProcess other;
};

TEST_F(OneCopy, ASecondCopySaysSoAndEndsWhileTheFirstGoesOn)
{
    prepareFiles(defaultSettingsFile());
    startOtherCopy();

    driver.then("the second copy's message", [] {
        if (!messageBoxShows(" Casa Lookout is already running!"))
            return false;
        EXPECT_EQ(activeMessageBoxCaption(), " Casa Lookout ");
        EXPECT_EQ(activeMessageBoxStyle(), MB_ICONEXCLAMATION);
        EXPECT_EQ(activeMessageBoxOwner(), 0);
        EXPECT_EQ(findMainWindow(), nullptr);
        return pressMessageBoxButton(IDOK);
    });
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{STARTED});  // this copy logged nothing

    // The first copy still runs; told to stop, it saves, logs and ends with 0.
    ASSERT_TRUE(other.running());
    other.signal(SIGTERM);
    ASSERT_TRUE(other.waitForEnd());
    EXPECT_FALSE(other.crashed());
    EXPECT_EQ(other.exitCode(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
    EXPECT_EQ(settings(), defaultSettingsFile());
}

TEST_F(OneCopy, ACopyThatWasKilledLeavesNoLockBehind)
{
    prepareFiles(defaultSettingsFile());
    startOtherCopy();
    other.signal(SIGKILL);
    ASSERT_TRUE(other.waitForEnd());

    driver.then("the window, not the already-running message", [] {
        EXPECT_FALSE(messageBoxShows(" Casa Lookout is already running!"));
        return findMainWindow() != nullptr;
    });
    driver.then("close", [] {
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(), 0);
    const auto events = loggedEvents();
    EXPECT_EQ(events, (std::vector<std::string>{STARTED, STARTED, STOPPED}));
}

TEST_F(OneCopy, StopSignalsRunTheStopSequenceOnce)
{
    const int enabled[4] = {1, 0, 1, 0};
    const int delayed[4] = {0, 1, 0, 0};
    const std::string settingsText = settingsFile("75", "35", 2, 1, enabled, delayed, 1);
    prepareFiles(settingsText);
    writeFile(inConfig("clookout.ini"), "; the operator's note\r\n" + settingsText);
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        startOtherCopy();
        other.signal(signal);
        other.signal(signal);  // a second signal during the stop changes nothing
        ASSERT_TRUE(other.waitForEnd());
        EXPECT_FALSE(other.crashed());
        EXPECT_EQ(other.exitCode(), 0);
        const auto events = loggedEvents();
        EXPECT_EQ(std::count(events.begin(), events.end(), STOPPED), std::count(events.begin(), events.end(), STARTED));
        EXPECT_EQ(events.back(), STOPPED);
        EXPECT_EQ(settings(), "; the operator's note\r\n" + settingsText);
    }
}

TEST_F(OneCopy, StartedToIgnoreTheHangUpItGoesOnAfterIt)
{
    prepareFiles(defaultSettingsFile());
    startOtherCopy(true);
    other.signal(SIGHUP);
    // It answers twice after it: a stop asked by the hang-up would have begun
    // with the first answer and ended the copy before the second.
    EXPECT_EQ(other.shownOnTop(), "Casa Lookout");
    EXPECT_EQ(other.shownOnTop(), "Casa Lookout") << "a copy under nohup ended on the hang-up";
    EXPECT_TRUE(other.running());
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{STARTED});
    other.signal(SIGTERM);
    ASSERT_TRUE(other.waitForEnd());
    EXPECT_EQ(other.exitCode(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
}

}  // namespace

namespace {

TEST_F(OneCopy, AStopSignalWhileALogMessageIsOpenKeepsTheRecords)
{
    const int enabled[4] = {0, 1, 0, 0};
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, enabled, none, 0));
    // The start record brings the log just past its limit, so the first
    // tick's record finds it too big and waits on the "File Size" message.
    const std::string old = logHeader() + std::string(46080 - 46 + 1 - 71 - 2, 'x') + "\r\n";
    writeFile(inWork("LOGFILE.DAT"), old);
    startOtherCopy();
    // The first tick has come and its message waits.
    ASSERT_TRUE(waitFor([&] { return other.shownOnTop() == "File Size"; })) << other.errors();
    other.signal(SIGTERM);
    ASSERT_TRUE(other.waitForEnd());
    EXPECT_EQ(other.exitCode(), 0);
    const std::string logged = log();
    ASSERT_EQ(logged.size(), old.size() + 3 * 46);
    EXPECT_EQ(logged.substr(0, old.size()), old);
    EXPECT_TRUE(isRecord(logged.substr(old.size(), 46), STARTED));
    EXPECT_TRUE(isRecord(logged.substr(old.size() + 46, 46), "Alarm Zone 2 in alarm  "));
    EXPECT_TRUE(isRecord(logged.substr(old.size() + 92, 46), STOPPED));
    EXPECT_FALSE(fileExists(inWork("LOGFILE.BAK")));
}

}  // namespace

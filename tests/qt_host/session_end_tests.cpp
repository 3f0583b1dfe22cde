// A stop signal ends the program through the queue: WM_ENDSESSION(TRUE, 0)
// reaches the main window from whatever loop runs, and once its procedure
// has returned the process ends with code 0.  Each case runs in a child
// process of its own (a death test).
#include "tests/qt_host/host_test.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

class SessionEndTest : public HostTest {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        HostTest::SetUp();
    }

    // In the child: a main window that reports WM_ENDSESSION on stderr, with
    // the stop signals watched.
    void prepareChild()
    {
        endSessions = 0;
        onMessage() = [this](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
            if (message != WM_ENDSESSION)
                return false;
            ++endSessions;
            if (whileEnding)
                whileEnding();
            std::fprintf(stderr, "WM_ENDSESSION %d %d, %d in all\n", wParam, static_cast<int>(lParam),
                         endSessions);
            return true;
        };
        createMainWindow();
        startSessionEndWatch();
    }

    static void runMainLoop()
    {
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0))
            DispatchMessage(&msg);
    }

    int endSessions = 0;
    std::function<void()> whileEnding;
};

TEST_F(SessionEndTest, SigtermDeliversEndSessionThenEndsWithZero)
{
    EXPECT_EXIT(
        {
            prepareChild();
            std::raise(SIGTERM);
            runMainLoop();
            std::exit(3);
        },
        testing::ExitedWithCode(0), "WM_ENDSESSION 1 0, 1 in all");
}

TEST_F(SessionEndTest, SighupInsideAMessageBoxIsDispatchedByTheBoxsLoop)
{
    EXPECT_EXIT(
        {
            prepareChild();
            whenModalOpen([](HWND) { std::raise(SIGHUP); });
            MessageBox(window, "Fire Detected", " Casa Lookout ", MB_OK);
            std::fprintf(stderr, "the box returned\n");
            std::exit(3);
        },
        testing::ExitedWithCode(0), "WM_ENDSESSION 1 0, 1 in all");
}

TEST_F(SessionEndTest, ASecondSignalWhileEndingChangesNothing)
{
    EXPECT_EXIT(
        {
            prepareChild();
            // The stop sequence runs loops of its own; a second signal comes meanwhile.
            whileEnding = [] {
                std::raise(SIGTERM);
                pumpUntil([] { return false; }, 100);
            };
            std::raise(SIGTERM);
            runMainLoop();
            std::exit(3);
        },
        testing::ExitedWithCode(0), "WM_ENDSESSION 1 0, 1 in all");
}

TEST_F(SessionEndTest, BoxesOfTheStopSequenceDoNotWaitForAnOperator)
{
    EXPECT_EXIT(
        {
            prepareChild();
            whileEnding = [this] {
                const int answer = MessageBox(window, "Logfile.dat cannot be written.", "File Error", MB_OKCANCEL);
                std::fprintf(stderr, "answered %d\n", answer);
            };
            std::raise(SIGTERM);
            runMainLoop();
            std::exit(3);
        },
        testing::ExitedWithCode(0), "File Error: Logfile.dat cannot be written.\nanswered 1\nWM_ENDSESSION 1 0");
}

TEST_F(SessionEndTest, DuringTheStartOfTheMainWindowTheProgramEndsAtOnce)
{
    EXPECT_EXIT(
        {
            onMessage() = [](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
                if (message == WM_CREATE) {
                    whenModalOpen([](HWND) { std::raise(SIGTERM); });
                    MessageBox(w, "Settings file not found", " Casa Lookout ", MB_OK);
                    std::exit(3);
                }
                if (message == WM_ENDSESSION)
                    std::exit(4);  // a stop now would save settings never read
                return false;
            };
            startSessionEndWatch();
            createMainWindow();
            std::exit(5);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(SessionEndTest, AQueuedQuitMeansTheProgramIsEndingAnyway)
{
    EXPECT_EXIT(
        {
            prepareChild();
            PostQuitMessage(0);
            std::raise(SIGTERM);
            // Let the signal arrive before the loop takes the quit message.
            pumpUntil([] { return false; }, 100);
            runMainLoop();
            std::fprintf(stderr, "ended by WM_QUIT after %d end sessions\n", endSessions);
            std::exit(3);
        },
        testing::ExitedWithCode(3), "ended by WM_QUIT after 0 end sessions");
}

}  // namespace

// SPDX-License-Identifier: MIT
// A stop signal ends the program through the queue: WM_ENDSESSION(TRUE, 0)
// reaches the main window from whatever loop runs, and once its procedure
// has returned the process ends with code 0.  Each case runs in a child
// process of its own (a death test).
#include "tests/e2e/virtual_display.h"
#include "tests/qt_host/x_library_calls.h"
#include "tests/support/qt_host/host_test.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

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
            std::fprintf(stderr, "WM_ENDSESSION %d %d, %d in all\n", wParam, static_cast<int>(lParam), endSessions);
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

// Qt ends the process with exit(1) from inside the loop when the display goes
// away, as it does when the desktop session ends: the stop comes first, once,
// from the main loop, from a box's loop nested in it, and also when a stop
// request has just been queued.
enum class ForcedExit { InTheMainLoop, InsideABox, AfterAStopRequest };

class ForcedExitTest : public SessionEndTest, public testing::WithParamInterface<ForcedExit> {
protected:
    // In the child: the loop runs until exit(1) is called from inside it.
    void runUntilForcedExit(ForcedExit where)
    {
        prepareChild();
        const auto recordEndSession = onMessage();
        onMessage() = [recordEndSession](HWND w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
            if (message != WM_TEST)
                return recordEndSession(w, message, wParam, lParam, result);
            whenModalOpen([](HWND) { std::exit(1); });
            MessageBox(w, "Fire Detected", " Casa Lookout ", MB_OK);
            return true;
        };
        if (where == ForcedExit::InsideABox) {
            PostMessage(window, WM_TEST, 0, 0);
        } else {
            soon([where] {
                if (where == ForcedExit::AfterAStopRequest)
                    requestSessionEnd();
                std::exit(1);
            });
        }
        runMainLoop();
        std::exit(3);
    }
};

TEST_P(ForcedExitTest, StopsFirstThenEndsWithZero)
{
    EXPECT_EXIT(runUntilForcedExit(GetParam()), testing::ExitedWithCode(0), "WM_ENDSESSION 1 0, 1 in all");
}

INSTANTIATE_TEST_SUITE_P(Places, ForcedExitTest,
                         testing::Values(ForcedExit::InTheMainLoop, ForcedExit::InsideABox,
                                         ForcedExit::AfterAStopRequest),
                         [](const testing::TestParamInfo<ForcedExit>& info) {
                             switch (info.param) {
                             case ForcedExit::InTheMainLoop: return "InTheMainLoop";
                             case ForcedExit::InsideABox: return "InsideABox";
                             case ForcedExit::AfterAStopRequest: return "AfterAStopRequest";
                             }
                             return "";
                         });

TEST_F(SessionEndTest, AnExitOnceTheLoopHasEndedIsLeftAlone)
{
    EXPECT_EXIT(
        {
            prepareChild();
            PostQuitMessage(0);
            runMainLoop();
            std::fprintf(stderr, "%d end sessions\n", endSessions);
            std::exit(3);
        },
        testing::ExitedWithCode(3), "0 end sessions");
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

// On X the display can go while the X library is being called: its handler
// of the broken connection then ends the process from inside the call.  The
// stop comes first when the library meets the loss in the main loop, and a
// call of the library inside a stop that Qt's exit(1) began returns into
// the stop instead of ending the process halfway through it.  The child
// runs on a virtual X display of the test's own, which it ends itself.
enum class XLoss { TheLibraryFirst, QtFirstThenTheLibraryInTheStop };

class XConnectionLossTest : public SessionEndTest, public testing::WithParamInterface<XLoss> {
protected:
    void SetUp() override
    {
        SessionEndTest::SetUp();
        // The child, started anew with this environment, finds the display.
        if (std::getenv("LOOKOUT_TEST_X_SERVER"))
            return;
        const QString number = startVirtualDisplay(display);
        if (number.isEmpty())
            GTEST_SKIP() << "no virtual X display (Xvfb) at hand";
        for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM"})
            if (const char* value = std::getenv(name))
                saved.emplace_back(name, value);
        setenv("LOOKOUT_TEST_X_SERVER", std::to_string(display.processId()).c_str(), 1);
        setenv("DISPLAY", (":" + number.toStdString()).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    void TearDown() override
    {
        unsetenv("LOOKOUT_TEST_X_SERVER");
        unsetenv("DISPLAY");
        for (const auto& [name, value] : saved)
            setenv(name.c_str(), value.c_str(), 1);
        if (display.state() != QProcess::NotRunning) {
            display.kill();
            display.waitForFinished(5000);
        }
        SessionEndTest::TearDown();
    }

    // In the child: the X server is ended from inside the main loop.
    void runUntilTheDisplayGoes(XLoss loss)
    {
        prepareChild();
        if (!callTheXLibrary()) {
            std::fprintf(stderr, "not on X\n");
            std::exit(4);
        }
        if (loss == XLoss::QtFirstThenTheLibraryInTheStop)
            whileEnding = [] { std::fprintf(stderr, "the X library called in the stop: %d\n", callTheXLibrary()); };
        soon([loss] {
            const pid_t server = static_cast<pid_t>(std::atoll(std::getenv("LOOKOUT_TEST_X_SERVER")));
            ::kill(server, SIGKILL);
            if (loss == XLoss::TheLibraryFirst) {
                // Gone before the call: the kernel has closed its end.
                for (int tries = 0; tries < 100 && ::kill(server, 0) == 0 && !isZombie(server); ++tries)
                    ::usleep(10000);
                callTheXLibrary();
                std::fprintf(stderr, "the call returned\n");
                std::exit(5);
            }
        });
        runMainLoop();
        std::exit(3);
    }

    static bool isZombie(pid_t pid)
    {
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        const auto close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
    }

    QProcess display;
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_P(XConnectionLossTest, StopsWholeThenEndsWithZero)
{
    const char* said = GetParam() == XLoss::TheLibraryFirst
                           ? "WM_ENDSESSION 1 0, 1 in all"
                           : "the X library called in the stop: 1\nWM_ENDSESSION 1 0, 1 in all";
    EXPECT_EXIT(runUntilTheDisplayGoes(GetParam()), testing::ExitedWithCode(0), said);
}

INSTANTIATE_TEST_SUITE_P(Order, XConnectionLossTest,
                         testing::Values(XLoss::TheLibraryFirst, XLoss::QtFirstThenTheLibraryInTheStop),
                         [](const testing::TestParamInfo<XLoss>& info) {
                             return info.param == XLoss::TheLibraryFirst ? "TheLibraryFirst"
                                                                         : "QtFirstThenTheLibraryInTheStop";
                         });

}  // namespace

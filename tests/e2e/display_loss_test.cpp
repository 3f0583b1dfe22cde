// SPDX-License-Identifier: MIT
// The desktop session ending by its display going away: the real program on a
// virtual X display of its own, or under a private headless compositor
// (weston) as a Wayland desktop runs it, the display ended under it.
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/virtual_display.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

const std::string STARTED = "Casa Lookout started   ";
const std::string STOPPED = "Casa Lookout stopped   ";

class DisplayLoss : public ProgramTest {
protected:
    void TearDown() override
    {
        for (QProcess* process : {&program, &display}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        ProgramTest::TearDown();
    }

    QProcess display;
    QProcess program;
};

TEST_F(DisplayLoss, TheStopSequenceRunsAndTheProgramEndsWithZero)
{
    const QString number = startVirtualDisplay(display);
    if (number.isEmpty())
        GTEST_SKIP() << "no virtual X display (Xvfb) at hand";

    const int enabled[4] = {1, 0, 1, 0};
    const int delayed[4] = {0, 1, 0, 0};
    const std::string settingsText = settingsFile("75", "35", 2, 1, enabled, delayed, 1);
    prepareFiles("; the operator's note\r\n" + settingsText);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", ":" + number);
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_LOGGING_RULES", "casa.lookout.start.debug=true");
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(workDir()));
    program.setProgram(LOOKOUT_BINARY_DIR "/clookout");
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return loggedEvents().size() == 1; }))
        << log() << "program " << (program.waitForFinished(1000) ? "ended with " : "runs, ") << program.exitCode()
        << ": " << program.readAllStandardError().toStdString();
    // Once the program waits in its main loop, the display goes as the session ends.
    QByteArray errors;
    QElapsedTimer clock;
    clock.start();
    while (!errors.contains("main loop running") && clock.elapsed() < 15000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        errors += program.readAllStandardError();
    }
    ASSERT_TRUE(errors.contains("main loop running")) << errors.toStdString();
    display.terminate();
    ASSERT_TRUE(display.waitForFinished(10000));

    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const auto events = loggedEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), STARTED);
    EXPECT_EQ(events.back(), STOPPED);
    EXPECT_EQ(std::count(events.begin(), events.end(), STOPPED), 1);
    EXPECT_EQ(settings(), "; the operator's note\r\n" + settingsText);
}

// A headless weston of the test's own on a private socket, with Xwayland
// beside it when asked, as a Wayland desktop session has them.  Killed at
// the end of the test if still running.
class Compositor {
public:
    ~Compositor() { crash(); }

    // Ends it at once, as a crash does.  Its X server goes first: weston's
    // lock on the X display names weston, and once weston is gone another X
    // server (another test's) may take the display while an Xwayland left
    // behind still answers on it.
    void crash()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        const pid_t weston = static_cast<pid_t>(process.processId());
        for (const pid_t child : childrenOf(weston)) {
            ::kill(child, SIGKILL);
            waitFor([child] { return !alive(child); }, 10000);
        }
        process.kill();
        process.waitForFinished(10000);
        forgetDisplay(weston);
    }

    // The display's lock and socket, left by the killed compositor.
    void forgetDisplay(pid_t weston)
    {
        if (!xDisplay.empty()) {
            const std::string number = xDisplay.substr(1);
            const std::string lock = "/tmp/.X" + number + "-lock";
            if (std::atoi(fileBytes(lock).c_str()) == weston) {
                ::unlink(("/tmp/.X11-unix/X" + number).c_str());
                ::unlink(lock.c_str());
            }
        }
    }

    // Ends the compositor alone, as a real crash does: its Xwayland then
    // loses its Wayland connection and ends by itself.  Waits for that end,
    // and clears what the killed compositor left of the display.
    void crashAlone()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        const pid_t weston = static_cast<pid_t>(process.processId());
        const std::vector<pid_t> children = childrenOf(weston);
        process.kill();
        process.waitForFinished(10000);
        for (const pid_t child : children) {
            if (!waitFor([child] { return !alive(child); }, 10000))
                ::kill(child, SIGKILL);
        }
        forgetDisplay(weston);
    }

    // Starts it with its sockets in runtimeDir; false when it did not come up.
    bool start(const std::string& runtimeDir, bool xwayland)
    {
        const QString weston = QStandardPaths::findExecutable("weston");
        if (weston.isEmpty())
            return false;
        socket = "lookout-" + std::to_string(::getpid());
        const std::string logFile = runtimeDir + "/weston.log";
        QStringList arguments{"--backend=headless-backend.so", QString::fromStdString("--socket=" + socket),
                              "--idle-time=0", "--no-config", QString::fromStdString("--log=" + logFile)};
        if (xwayland)
            arguments << "--xwayland";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeDir));
        for (const char* name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY"})
            environment.remove(name);
        process.setProcessEnvironment(environment);
        process.setProgram(weston);
        process.setArguments(arguments);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QString::fromStdString(runtimeDir + "/weston.err"));
        process.start();
        if (!process.waitForStarted(10000))
            return false;
        const std::string socketPath = runtimeDir + "/" + socket;
        const bool up = waitFor([&] {
            struct stat info {};
            return process.state() == QProcess::Running && ::stat(socketPath.c_str(), &info) == 0 &&
                   S_ISSOCK(info.st_mode);
        });
        if (!up || !xwayland)
            return up;
        // Xwayland is started at its first client; weston names its display.
        static const QRegularExpression listening(QStringLiteral("xserver listening on display (:[0-9]+)"));
        return waitFor([&] {
            const auto match = listening.match(QString::fromStdString(fileBytes(logFile)));
            if (match.hasMatch())
                xDisplay = match.captured(1).toStdString();
            return !xDisplay.empty();
        });
    }

    QProcess process;
    std::string socket;
    std::string xDisplay;

private:
    // A process that has not ended (a zombie has: it holds no socket).
    static bool alive(pid_t pid)
    {
        const std::string stat = fileBytes("/proc/" + std::to_string(pid) + "/stat");
        const auto close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    }

    static std::vector<pid_t> childrenOf(pid_t parent)
    {
        std::vector<pid_t> children;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const std::string stat = fileBytes(entry.path().string() + "/stat");
            const auto close = stat.rfind(')');
            if (close == std::string::npos)
                continue;
            // After ") S ": the parent's process id.
            if (std::atoi(stat.c_str() + close + 4) == parent)
                children.push_back(std::stoi(name));
        }
        return children;
    }
};

class WaylandSessionEnd : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The compositor's sockets, short enough for a socket's name.
        char pattern[] = "/tmp/lookout-wl-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        runtimeDir = pattern;
    }
    void TearDown() override
    {
        program.reset();
        compositor.reset();
        std::error_code error;
        std::filesystem::remove_all(runtimeDir, error);
        ProgramTest::TearDown();
    }

    // The program as the desktop session starts it: the session's variables,
    // no platform chosen; the start and stop lines of its own debug output.
    void startProgram() { startCopy(*(program = std::make_unique<ProgramProcess>())); }

    void startCopy(ProgramProcess& copy, const std::string& activationToken = "")
    {
        const std::map<std::string, std::string> environment = {
            {"QT_QPA_PLATFORM", ""},
            {"XDG_RUNTIME_DIR", runtimeDir},
            {"XDG_SESSION_TYPE", "wayland"},
            {"WAYLAND_DISPLAY", compositor->socket},
            {"DISPLAY", compositor->xDisplay},
            {"XDG_ACTIVATION_TOKEN", activationToken},
            {"QT_LOGGING_RULES", "casa.lookout.start.debug=true\ncasa.lookout.window.debug=true"},
        };
        copy.start(workDir(), environment);
    }

    // The program must stop by itself once the display has gone, with its
    // stop logged and its settings as the file had them.
    void expectAnOrderlyStop(const std::string& settingsText)
    {
        ASSERT_EQ(compositor->process.state(), QProcess::NotRunning);
        ASSERT_TRUE(program->waitForEnd(15000)) << "still running after the compositor ended";
        EXPECT_FALSE(program->crashed()) << program->errors();
        EXPECT_EQ(program->exitCode(), 0) << program->errors();
        const auto events = loggedEvents();
        ASSERT_FALSE(events.empty()) << log();
        EXPECT_EQ(events.front(), STARTED);
        EXPECT_EQ(events.back(), STOPPED) << log();
        EXPECT_EQ(std::count(events.begin(), events.end(), STOPPED), 1);
        EXPECT_EQ(settings(), settingsText);
    }

    std::string preparedSettings()
    {
        const int enabled[4] = {1, 1, 0, 1};
        const int delayed[4] = {0, 1, 0, 0};
        const std::string text = "; the operator's note\r\n" + settingsFile("72", "45", 1, 2, enabled, delayed, 1);
        prepareFiles(text);
        return text;
    }

    std::string runtimeDir;
    std::unique_ptr<Compositor> compositor = std::make_unique<Compositor>();
    std::unique_ptr<ProgramProcess> program;
};

// How the display goes under the running program: the compositor crashing
// alone (its Xwayland, when it has one, then ends by itself on the broken
// connection), or the X server going first and the compositor after it.
struct DisplayEnd {
    const char* name;
    bool xwayland;
    bool xServerFirst;
    const char* platform;  // the one the program takes
};

class CompositorEnd : public WaylandSessionEnd, public testing::WithParamInterface<DisplayEnd> {};

TEST_P(CompositorEnd, TheProgramStopsInOrder)
{
    if (QStandardPaths::findExecutable("weston").isEmpty())
        GTEST_SKIP() << "weston is not installed (scripts/install-deps installs it)";
    const DisplayEnd end = GetParam();
    ASSERT_TRUE(compositor->start(runtimeDir, end.xwayland)) << readFile(runtimeDir + "/weston.log");
    const std::string settingsText = preparedSettings();
    startProgram();
    ASSERT_TRUE(waitFor([&] { return loggedEvents().size() == 1; })) << log() << program->errors();
    const std::string platform = std::string("display platform: \"") + end.platform + "\"";
    EXPECT_TRUE(waitFor([&] { return program->errors().find(platform) != std::string::npos; })) << program->errors();
    ASSERT_TRUE(waitFor([&] { return program->errors().find("main loop running") != std::string::npos; }))
        << program->errors();
    if (end.xServerFirst)
        compositor->crash();
    else
        compositor->crashAlone();
    expectAnOrderlyStop(settingsText);
}

INSTANTIATE_TEST_SUITE_P(WaylandSessionEnd, CompositorEnd,
                         testing::Values(DisplayEnd{"CompositorCrashesUnderXwayland", true, false, "xcb"},
                                         DisplayEnd{"XwaylandEndsThenTheCompositor", true, true, "xcb"},
                                         DisplayEnd{"CompositorCrashesUnderWayland", false, false, "wayland"}),
                         [](const testing::TestParamInfo<DisplayEnd>& info) { return std::string(info.param.name); });

// Wayland lets a window come forward only with the desktop's activation
// token: a second start hands the running copy its own, once; without one the
// running copy says it stays where it is rather than that it came forward.
TEST_F(WaylandSessionEnd, OnWaylandASecondStartHandsTheRunningCopyItsActivationToken)
{
    if (QStandardPaths::findExecutable("weston").isEmpty())
        GTEST_SKIP() << "weston is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(compositor->start(runtimeDir, false)) << readFile(runtimeDir + "/weston.log");
    prepareFiles(defaultSettingsFile());  // no zone or climate control to log events of its own
    startProgram();
    ASSERT_TRUE(waitFor([&] { return program->errors().find("main loop running") != std::string::npos; }))
        << program->errors();

    const std::string tokenFile = runtimeDir + "/casa-lookout.activation";
    ProgramProcess withToken;
    startCopy(withToken, "casa-test-token_0123");
    EXPECT_TRUE(waitFor([&] {
        return program->errors().find("with the desktop's activation token, to bring forward for a second start: "
                                      "Casa Lookout") != std::string::npos;
    })) << program->errors();
    EXPECT_FALSE(fileExists(tokenFile)) << "the token outlived its request";
    withToken.signal(SIGTERM);
    ASSERT_TRUE(withToken.waitForEnd());

    ProgramProcess withoutToken;
    startCopy(withoutToken);
    EXPECT_TRUE(waitFor([&] {
        return program->errors().find("not brought forward for a second start: Wayland needs the desktop's "
                                      "activation token and the second start had none") != std::string::npos;
    })) << program->errors();
    EXPECT_EQ(program->errors().find("brought forward for a second start: Casa Lookout"), std::string::npos);
    withoutToken.signal(SIGTERM);
    ASSERT_TRUE(withoutToken.waitForEnd());

    program->signal(SIGTERM);
    ASSERT_TRUE(program->waitForEnd());
    EXPECT_EQ(program->exitCode(), 0) << program->errors();
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
}

// The beep's fallback on Wayland, in the Qt host's own test program run on
// a private weston: no bell, so a sound that cannot be played is no ring.
TEST_F(WaylandSessionEnd, OnWaylandABeepThatCannotSoundIsNotCountedAsARing)
{
    if (QStandardPaths::findExecutable("weston").isEmpty())
        GTEST_SKIP() << "weston is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(compositor->start(runtimeDir, false)) << readFile(runtimeDir + "/weston.log");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "wayland");
    environment.insert("WAYLAND_DISPLAY", QString::fromStdString(compositor->socket));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeDir));
    environment.remove("DISPLAY");
    QProcess hostTests;
    hostTests.setProcessEnvironment(environment);
    hostTests.setProcessChannelMode(QProcess::MergedChannels);
    hostTests.start(LOOKOUT_BINARY_DIR "/tests/qt_host_tests",
                    {"--gtest_filter=BeepTest.OnWaylandASoundThatCannotBePlayedIsNotCountedAsARing"});
    ASSERT_TRUE(hostTests.waitForFinished(120000));
    const std::string output = hostTests.readAll().toStdString();
    EXPECT_EQ(hostTests.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

}  // namespace

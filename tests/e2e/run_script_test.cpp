// SPDX-License-Identifier: MIT
// scripts/run (what make run starts once the program is built) with no
// display: the program runs on a virtual X display, its start's "File Error"
// messages are answered with OK, so it monitors from its first tick; the
// script gives it a private runtime folder for the run and stops it, on
// Ctrl+C, through its stop sequence.  The ticks go on while a box nobody can
// answer is open there.  And scripts/demo (make demo), which runs it on a
// simulated house beside the user's own copy.
#include "platform/display/display_hints.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/virtual_display.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/mqtt_peer.h"

#include <QStandardPaths>

#include <csignal>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string STARTED = "Casa Lookout started   ";
const std::string STOPPED = "Casa Lookout stopped   ";

class RunScript : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xauth").isEmpty())
            GTEST_SKIP() << "no virtual X display (Xvfb, xauth) at hand";
        fs::create_directories(home());
        fs::create_directories(tmp());
    }

    void TearDown() override
    {
        if (script.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(script.processId()), SIGTERM);
            if (!script.waitForFinished(10000)) {
                script.kill();
                script.waitForFinished(5000);
            }
        }
        ProgramTest::TearDown();
    }

    // A home of its own in the working folder: the settings go to its .config.
    std::string home() const { return workDir() + "/home"; }
    std::string settingsPath() const { return home() + "/.config/casa-lookout/clookout.ini"; }
    std::string tmp() const { return workDir() + "/tmp"; }
    std::string runtimeFolder() const { return tmp() + "/casa-lookout-runtime-" + std::to_string(::getuid()); }

    // As a terminal starts it: no display, no session runtime folder, the
    // stop signals at their defaults.
    void startScript()
    {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "QT_QPA_PLATFORM", "XAUTHORITY"})
            variables.remove(name);
        variables.insert("HOME", QString::fromStdString(home()));
        variables.insert("TMPDIR", QString::fromStdString(tmp()));
        variables.insert("LOOKOUT_BUILD", LOOKOUT_BINARY_DIR);
        script.setProcessEnvironment(variables);
        script.setChildProcessModifier([] {
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGHUP, SIG_DFL);
        });
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.setWorkingDirectory(QString::fromStdString(workDir()));
        script.start("bash", {LOOKOUT_SOURCE_DIR "/scripts/run"});
        ASSERT_TRUE(script.waitForStarted(10000));
    }

    // What the script and the program have said on the terminal so far.
    std::string terminal()
    {
        if (script.state() != QProcess::NotRunning)
            script.waitForReadyRead(50);
        said += script.readAll().toStdString();
        return said;
    }

    bool says(const std::string& text) { return terminal().find(text) != std::string::npos; }

    // Ctrl+C at the terminal, which reaches the script.
    void interrupt() { ::kill(static_cast<pid_t>(script.processId()), SIGINT); }

    bool ended(int limitMs = 20000)
    {
        const bool done = script.state() == QProcess::NotRunning || script.waitForFinished(limitMs);
        terminal();
        return done;
    }

    QProcess script;
    std::string said;
};

TEST_F(RunScript, AFirstStartWithoutADisplayMonitorsAtOnceAndCtrlCStopsIt)
{
    startScript();
    ASSERT_TRUE(waitFor([&] { return loggedEvents().size() == 1; }, 30000)) << terminal();
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{STARTED});
    EXPECT_EQ(log().rfind(logHeader(), 0), 0u) << log();

    // The run's lock is in a runtime folder closed to everyone else.
    struct stat folder {};
    ASSERT_EQ(::stat(runtimeFolder().c_str(), &folder), 0) << terminal();
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(fileExists(runtimeFolder() + "/casa-lookout.lock"));

    ASSERT_TRUE(waitFor([&] { return says("Clookout.ini not found"); })) << terminal();
    interrupt();
    ASSERT_TRUE(ended()) << "Ctrl+C did not stop it: " << terminal();
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(script.exitCode(), 0) << terminal();

    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
    EXPECT_EQ(readFile(settingsPath()), defaultSettingsFile());
    EXPECT_TRUE(fs::is_empty(tmp())) << "left behind in the temporary folder: "
                                     << fs::directory_iterator(tmp())->path().string();

    const std::string out = terminal();
    for (const std::string& text : std::vector<std::string>{
             "No display found", "LOGFILE.DAT is not in this folder", "clookout.ini is not in " + home() + "/.config",
             "\"File Error\" answered with OK: Logfile.dat not found. New Logfile created.",
             "\"File Error\" answered with OK: Clookout.ini not found. New initialize file created.",
             "tail -f " + workDir() + "/LOGFILE.DAT", "Stopping Casa Lookout"})
        EXPECT_NE(out.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << out;
    EXPECT_EQ(out.find("XDG_RUNTIME_DIR"), std::string::npos) << out;
}

TEST_F(RunScript, TheTicksGoOnWhileABoxNobodyCanAnswerIsOpen)
{
    MqttBroker broker;
    if (!broker.start())
        GTEST_SKIP() << "no mosquitto at hand";
    writeFile(inWork("LOGFILE.DAT"), logHeader());
    fs::create_directories(home() + "/.config/casa-lookout");
    writeFile(settingsPath(), defaultSettingsFile() + unitSection(broker) +
                                  "sBaseTopic=lookout\r\nsFire=house/fire\r\nsTemperature=house/temperature\r\n");
    Peer house(broker);
    ASSERT_TRUE(house.connect());

    startScript();
    ASSERT_TRUE(waitFor([&] { return loggedEvents().size() == 1; }, 30000)) << terminal();
    EXPECT_TRUE(waitFor([&] {
        return says("the interface unit is on the broker 127.0.0.1:" + std::to_string(broker.port()) +
                    "; the state is published under lookout/");
    })) << terminal();
    ASSERT_TRUE(house.hears("lookout/status", "online")) << terminal();

    // The fire's box opens inside a tick and waits there; only the ticks run
    // inside its loop send what follows.
    house.publish("house/fire", "1");
    ASSERT_TRUE(house.hears("lookout/fire", "on")) << terminal();
    house.publish("house/temperature", "81");
    EXPECT_TRUE(house.hears("lookout/temperature", "81")) << terminal();
    EXPECT_FALSE(says("answered with OK")) << "a box of the run was answered: " << terminal();

    interrupt();
    ASSERT_TRUE(ended()) << "Ctrl+C did not stop it: " << terminal();
    EXPECT_EQ(script.exitCode(), 0) << terminal();
    const std::vector<std::string> events = loggedEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), STARTED);
    EXPECT_EQ(events.back(), STOPPED);
    EXPECT_NE(readFile(settingsPath()).find("[Interface Unit]"), std::string::npos);
}

// The program started from the working folder, found as the system lists it.
pid_t programIn(const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code error;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
        if (!error && exe.filename() == "clookout" && cwd == fs::path(folder))
            return static_cast<pid_t>(std::stoi(name));
    }
    return 0;
}

// The command the program names for a machine without a display, typed as
// an operator types it with the program on the PATH: on a first start it
// monitors at once (no box waits unseen), and a stop signal stops it in
// order.
TEST_F(RunScript, TheCommandNamedForAMachineWithoutADisplayMonitorsFromTheFirstStart)
{
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps installs xvfb)";
    const std::string runtime = tmp() + "/runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "QT_QPA_PLATFORM", "XAUTHORITY"})
        variables.remove(name);
    variables.insert("HOME", QString::fromStdString(home()));
    variables.insert("TMPDIR", QString::fromStdString(tmp()));
    variables.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    variables.insert("PATH", LOOKOUT_BINARY_DIR ":" + variables.value("PATH"));
    script.setProcessEnvironment(variables);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.setWorkingDirectory(QString::fromStdString(workDir()));
    script.start("sh", {"-c", "exec " LOOKOUT_MONITOR_COMMAND});
    ASSERT_TRUE(script.waitForStarted(10000));

    ASSERT_TRUE(waitFor([&] { return loggedEvents().size() == 1; }, 30000)) << terminal();
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{STARTED});
    EXPECT_TRUE(says("\"File Error\" answered with OK: Clookout.ini not found.")) << terminal();
    pid_t program = 0;
    ASSERT_TRUE(waitFor([&] { return (program = programIn(workDir())) != 0; })) << terminal();
    ::kill(program, SIGTERM);
    ASSERT_TRUE(ended()) << terminal();
    EXPECT_EQ(script.exitCode(), 0) << terminal();
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
    EXPECT_EQ(readFile(settingsPath()), defaultSettingsFile());
}

// make demo while the user's own copy runs: the demo's supervisor holds a
// lock of its own and starts; Ctrl+C ends the demo, closes the window its
// supervisor opened (a log viewer), says where its files were and keeps its
// log and history; the user's copy runs on untouched.
TEST_F(RunScript, TheDemoStartsBesideTheUsersOwnCopyAndClosesWhatItOpened)
{
    QProcess display;
    const QString number = startVirtualDisplay(display);
    if (number.isEmpty())
        GTEST_SKIP() << "no virtual X display (Xvfb) at hand";
    if (QStandardPaths::findExecutable("mosquitto").isEmpty() && !fileExists("/usr/sbin/mosquitto"))
        GTEST_SKIP() << "no mosquitto broker (scripts/install-deps installs it)";
    prepareFiles(defaultSettingsFile());
    ProgramProcess own;
    own.start(workDir());
    ASSERT_TRUE(waitFor([&] { return loggedEvents().size() == 1; })) << own.errors();

    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        variables.remove(name);
    variables.insert("DISPLAY", ":" + number);
    variables.insert("TMPDIR", QString::fromStdString(tmp()));
    // The programs of this build, as make demo names its own.
    variables.insert("LOOKOUT_BUILD", LOOKOUT_BINARY_DIR);
    script.setProcessEnvironment(variables);
    // Its own process group, as a terminal's job: Ctrl+C reaches all of it.
    script.setChildProcessModifier([] {
        ::setpgid(0, 0);
        std::signal(SIGINT, SIG_DFL);
    });
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.setWorkingDirectory(QString::fromStdString(workDir()));
    script.start("bash", {LOOKOUT_SOURCE_DIR "/scripts/demo"});
    ASSERT_TRUE(script.waitForStarted(10000));

    // "settings in FOLDER/config/casa-lookout/clookout.ini"
    std::string folder;
    ASSERT_TRUE(waitFor([&] {
        const std::string said = terminal();
        const auto at = said.find("settings in ");
        const auto end = said.find("/config/casa-lookout/clookout.ini", at);
        if (at != std::string::npos && end != std::string::npos)
            folder = said.substr(at + 12, end - at - 12);
        return !folder.empty();
    })) << terminal();
    const std::string demoLog = folder + "/work/LOGFILE.DAT";
    ASSERT_TRUE(waitFor([&] { return readFile(demoLog).find(STARTED) != std::string::npos; }, 30000))
        << terminal() << readFile(demoLog);
    EXPECT_EQ(terminal().find("already running"), std::string::npos) << terminal();

    // A log viewer as the supervisor's View Log starts it: in its folder.
    QProcess viewer;
    viewer.setProcessEnvironment(variables);
    viewer.setWorkingDirectory(QString::fromStdString(folder + "/work"));
    viewer.start(LOOKOUT_BINARY_DIR "/tools/clookout-viewer", {"LOGFILE.DAT"});
    ASSERT_TRUE(viewer.waitForStarted(10000));

    ::kill(-static_cast<pid_t>(script.processId()), SIGINT);
    ASSERT_TRUE(ended(30000)) << terminal();
    EXPECT_EQ(script.exitCode(), 0) << terminal();
    EXPECT_TRUE(viewer.waitForFinished(10000)) << "the demo's viewer is still open";

    const std::string said = terminal();
    EXPECT_NE(said.find("its log and history are kept in " + folder + "/work"), std::string::npos) << said;
    EXPECT_NE(readFile(demoLog).find(STOPPED), std::string::npos) << readFile(demoLog);
    EXPECT_TRUE(fileExists(folder + "/work/history.sqlite"));
    for (const char* gone : {"/config", "/state", "/runtime"})
        EXPECT_FALSE(fs::exists(folder + gone)) << "the demo's " << gone << " stays behind";

    EXPECT_TRUE(own.running()) << "the user's own copy was stopped";
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{STARTED});
    own.signal(SIGTERM);
    ASSERT_TRUE(own.waitForEnd());
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
    display.terminate();
    display.waitForFinished(5000);
}

}  // namespace

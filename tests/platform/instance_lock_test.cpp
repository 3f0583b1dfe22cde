// SPDX-License-Identifier: MIT
// The one-copy lock: whatever a killed copy or anything else left in the
// lock file's place never blocks a start, a runtime folder that cannot be
// used gives way to the settings folder, no lock at all is said, and only
// the copy that holds the lock is ever asked to come forward.
#include "platform/instance_lock.h"
#include "platform/kernel/fd_locks.h"
#include "tests/support/temp_folder.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void put(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

class InstanceLockTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        runtime = std::getenv("XDG_RUNTIME_DIR");
        alarm(30);  // a lock that blocks would hang the test
    }
    void TearDown() override
    {
        releaseInstanceLock();
        for (pid_t child : children) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        alarm(0);
        TempFolderTest::TearDown();
    }

    std::string runtimeLock() const { return runtime + "/casa-lookout.lock"; }
    std::string configLock() const { return inConfig("casa-lookout.lock"); }

    // Runs `body` in a child process that then stays until it is killed
    // (as this program, or having become another one: sleep); returns its
    // id once it has written its one-byte answer.
    pid_t holder(const std::function<char()>& body, char* answer = nullptr, bool becomeSleep = false)
    {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            const char reply = body();
            (void)!write(ready[1], &reply, 1);
            close(ready[1]);
            if (becomeSleep)
                execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            for (;;)
                pause();
        }
        close(ready[1]);
        char reply = 0;
        EXPECT_EQ(read(ready[0], &reply, 1), 1);
        close(ready[0]);
        if (answer)
            *answer = reply;
        children.push_back(child);
        return child;
    }

    // A copy of this program in another process holding the lock.
    pid_t otherCopy()
    {
        char answer = 0;
        const pid_t child = holder([] { return takeInstanceLock() == InstanceLock::Taken ? 'y' : 'n'; }, &answer);
        EXPECT_EQ(answer, 'y');
        return child;
    }

    bool alive(pid_t pid) const { return waitpid(pid, nullptr, WNOHANG) == 0; }

    std::string runtime;
    std::vector<pid_t> children;
};

// ---------------------------------------------------------------------------
// What may stand in the lock file's place
// ---------------------------------------------------------------------------

struct LeftBehind {
    const char* what;
    std::function<void(const std::string& lock)> make;
    bool inRuntime;  // the lock is then taken in the runtime folder, else in the settings folder
};

std::ostream& operator<<(std::ostream& out, const LeftBehind& c)
{
    return out << c.what;
}

const LeftBehind LEFT_BEHIND[] = {
    {"an empty file", [](const std::string& p) { put(p, ""); }, true},
    {"garbage", [](const std::string& p) { put(p, "\x01\xff garbage\nno pid"); }, true},
    {"a dead copy's process id", [](const std::string& p) { put(p, "4194300\n"); }, true},
    {"a folder", [](const std::string& p) { fs::create_directory(p); }, false},
    {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false},
    {"a link", [](const std::string& p) { fs::create_symlink("/dev/null", p); }, false},
};

class LockLeftBehind : public InstanceLockTest, public testing::WithParamInterface<LeftBehind> {};

TEST_P(LockLeftBehind, NeverBlocksAStartAndStillKeepsASecondCopyOut)
{
    GetParam().make(runtimeLock());
    const auto before = fs::symlink_status(runtimeLock()).type();
    ASSERT_EQ(takeInstanceLock(), InstanceLock::Taken);
    EXPECT_EQ(fs::symlink_status(runtimeLock()).type(), before) << "what was there is left as it was";
    if (GetParam().inRuntime) {
        EXPECT_EQ(readFile(runtimeLock()), std::to_string(getpid()) + "\n");
        EXPECT_FALSE(fileExists(configLock()));
    } else {
        EXPECT_EQ(readFile(configLock()), std::to_string(getpid()) + "\n");
    }

    char answer = 0;
    holder(
        [] {
            releaseInstanceLock();  // the parent's, inherited: another copy starts afresh
            return anotherInstanceRunning() ? 'y' : 'n';
        },
        &answer);
    EXPECT_EQ(answer, 'y') << "a second copy ran beside this one";
}

INSTANTIATE_TEST_SUITE_P(Entries, LockLeftBehind, testing::ValuesIn(LEFT_BEHIND),
                         [](const testing::TestParamInfo<LeftBehind>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST_F(InstanceLockTest, TheLockFileStaysAndItsOwnersDeathFreesIt)
{
    const pid_t first = otherCopy();
    EXPECT_EQ(takeInstanceLock(), InstanceLock::HeldByAnother);
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    children.clear();
    EXPECT_TRUE(fileExists(runtimeLock()));
    EXPECT_EQ(takeInstanceLock(), InstanceLock::Taken);
    releaseInstanceLock();
    EXPECT_TRUE(fileExists(runtimeLock())) << "deleting it could part two copies' locks";
}

// ---------------------------------------------------------------------------
// Where the lock is kept
// ---------------------------------------------------------------------------

struct RuntimeCase {
    const char* what;
    std::function<void(const std::string& root)> set;  // sets XDG_RUNTIME_DIR
};

std::ostream& operator<<(std::ostream& out, const RuntimeCase& c)
{
    return out << c.what;
}

class UnusableRuntime : public InstanceLockTest, public testing::WithParamInterface<RuntimeCase> {};

// Permissions cannot stand for an unusable folder (root writes anywhere):
// the runtime folder is a file, missing, unset or not absolute.
const RuntimeCase UNUSABLE_RUNTIME[] = {
    {"a regular file",
     [](const std::string& root) {
         put(root + "/runtime-file", "");
         setenv("XDG_RUNTIME_DIR", (root + "/runtime-file").c_str(), 1);
     }},
    {"missing", [](const std::string& root) { setenv("XDG_RUNTIME_DIR", (root + "/gone").c_str(), 1); }},
    {"unset", [](const std::string&) { unsetenv("XDG_RUNTIME_DIR"); }},
    {"relative", [](const std::string&) { setenv("XDG_RUNTIME_DIR", "run", 1); }},
};

TEST_P(UnusableRuntime, TheSettingsFolderHoldsTheLockForEveryCopy)
{
    GetParam().set(runtime);
    otherCopy();
    EXPECT_TRUE(fileExists(configLock()));
    EXPECT_EQ(takeInstanceLock(), InstanceLock::HeldByAnother);
}

INSTANTIATE_TEST_SUITE_P(Folders, UnusableRuntime, testing::ValuesIn(UNUSABLE_RUNTIME),
                         [](const testing::TestParamInfo<RuntimeCase>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST_F(InstanceLockTest, ARuntimeFolderWithoutWriteRightsGivesWayToTheSettingsFolder)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder; the cases above make the folder unusable otherwise";
    const std::string readOnly = runtime + "/read-only";
    fs::create_directory(readOnly);
    chmod(readOnly.c_str(), 0500);
    setenv("XDG_RUNTIME_DIR", readOnly.c_str(), 1);
    otherCopy();
    EXPECT_TRUE(fileExists(configLock()));
    EXPECT_EQ(takeInstanceLock(), InstanceLock::HeldByAnother);
}

// A terminal without a runtime folder, make run with one of its own, the
// service manager's: whatever runtime folder each copy was given, copies on
// the same settings meet at the lock beside them.
TEST_F(InstanceLockTest, CopiesGivenDifferentRuntimeFoldersStillMeetBesideTheSettings)
{
    otherCopy();
    EXPECT_TRUE(fileExists(inConfig("casa-lookout.settings.lock")));
    const std::string other = runtime + "/other-runtime";
    fs::create_directory(other);
    setenv("XDG_RUNTIME_DIR", other.c_str(), 1);
    EXPECT_EQ(takeInstanceLock(), InstanceLock::HeldByAnother);
    // The first lock is let go again: anyone may take it.
    const int fd = open((other + "/casa-lookout.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(takeInstanceLock(), InstanceLock::HeldByAnother);
}

// Another user's lock file could be held by that user to keep every copy
// out, or name a process of theirs; it is never taken, in either folder.
TEST_F(InstanceLockTest, ALockFileOfAnotherUserIsNotTaken)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    for (const std::string& lock : {runtimeLock(), configLock()}) {
        put(lock, "");
        ASSERT_EQ(chown(lock.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    EXPECT_EQ(takeInstanceLock(), InstanceLock::Unavailable);
    EXPECT_EQ(instanceLockFailures(),
              runtimeLock() + ": belongs to another user\n" + configLock() + ": belongs to another user\n");
    EXPECT_EQ(readFile(configLock()), "") << "the other user's file is left as it was";

    // One of the user's own in the settings folder is taken as before.
    fs::remove(configLock());
    EXPECT_EQ(takeInstanceLock(), InstanceLock::Taken);
    EXPECT_EQ(readFile(configLock()), std::to_string(getpid()) + "\n");
}

// An open file's facts name the locks held through it, each on a line of
// its own; only an flock that the process holds counts.
TEST(FdInfoLocks, NameTheFlockHeldThroughTheFile)
{
    const std::string locked = "pos:\t0\nflags:\t0100002\nmnt_id:\t32\nino:\t5678\n"
                               "lock:\t1: POSIX  ADVISORY  WRITE 300 fe:00:5678 0 EOF\n"
                               "lock:\t2: FLOCK  ADVISORY  WRITE 100 00:1a:5678 0 EOF\n"
                               "lock:\t3: -> FLOCK  ADVISORY  WRITE 200 fe:00:5678 0 EOF\n";
    const std::string open = "pos:\t0\nflags:\t0100002\nmnt_id:\t32\nino:\t5678\n";
    const struct {
        const std::string& facts;
        pid_t pid;
        bool holds;
    } cases[] = {
        {locked, 100, true},   // its own flock
        {locked, 300, false},  // a lock of another kind
        {locked, 200, false},  // one that waits holds nothing
        {locked, 32, false},   // a number that names no holder
        {open, 100, false},    // the file open, no lock
    };
    for (const auto& c : cases) {
        std::istringstream facts(c.facts);
        EXPECT_EQ(fdInfoHoldsFlock(facts, c.pid), c.holds) << c.pid;
    }
}

TEST_F(InstanceLockTest, NoLockAnywhereIsUnavailableAndSaysWhere)
{
    writeFile(runtime + "/runtime-file", "");
    setenv("XDG_RUNTIME_DIR", (runtime + "/runtime-file").c_str(), 1);
    writeFile(runtime + "/config-file", "");
    setenv("XDG_CONFIG_HOME", (runtime + "/config-file").c_str(), 1);
    EXPECT_EQ(takeInstanceLock(), InstanceLock::Unavailable);
    EXPECT_FALSE(anotherInstanceRunning());
    EXPECT_EQ(instanceLockFailures(), runtime + "/runtime-file/casa-lookout.lock: Not a directory\n" + runtime +
                                          "/config-file/casa-lookout/casa-lookout.lock: Not a directory\n");
}

// ---------------------------------------------------------------------------
// Asking the running copy to come forward
// ---------------------------------------------------------------------------

int signalled[2];

void onForward(int)
{
    const char byte = 'S';
    (void)!write(signalled[1], &byte, 1);
}

class ComeForward : public InstanceLockTest {
protected:
    void SetUp() override
    {
        InstanceLockTest::SetUp();
        ASSERT_EQ(pipe2(signalled, O_NONBLOCK), 0);
    }
    void TearDown() override
    {
        InstanceLockTest::TearDown();
        close(signalled[0]);
        close(signalled[1]);
    }

    // A copy of this program that takes the lock and catches the request.
    pid_t listeningCopy()
    {
        char answer = 0;
        const pid_t child = holder(
            [] {
                signal(SIGUSR1, onForward);
                return takeInstanceLock() == InstanceLock::Taken ? 'y' : 'n';
            },
            &answer);
        EXPECT_EQ(answer, 'y');
        return child;
    }

    // Holds the lock from another program (sleep), the lock file naming
    // `named` (0: itself).
    pid_t otherProgramHolding(pid_t named = 0)
    {
        const std::string path = runtimeLock();
        return holder(
            [path, named] {
                const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
                if (fd < 0 || flock(fd, LOCK_EX) != 0)
                    return 'n';
                const std::string pid = std::to_string(named ? named : getpid()) + "\n";
                return write(fd, pid.data(), pid.size()) > 0 ? 'y' : 'n';
            },
            nullptr, true);
    }

    // Whether the request reached a listening copy within a generous time.
    static bool requestArrived(int limitMs)
    {
        char byte = 0;
        for (int waited = 0; waited < limitMs; waited += 10) {
            if (read(signalled[0], &byte, 1) == 1)
                return true;
            usleep(10000);
        }
        return false;
    }
};

TEST_F(ComeForward, TheCopyHoldingTheLockIsAsked)
{
    const pid_t first = listeningCopy();
    ASSERT_EQ(takeInstanceLock(), InstanceLock::HeldByAnother);
    EXPECT_TRUE(askRunningCopyToComeForward());
    EXPECT_TRUE(requestArrived(10000));
    EXPECT_TRUE(alive(first));
}

// A busy machine: hundreds of other files' locks held, and hundreds more
// taken and let go all the while.  The copy that holds the lock is found and
// asked every time, however the kernel's list of every lock moves meanwhile.
TEST_F(ComeForward, TheCopyHoldingTheLockIsFoundWhileOtherLocksComeAndGo)
{
    const pid_t first = listeningCopy();
    const std::string folder = workDir();
    holder([folder] {
        for (int i = 0; i < 200; ++i) {
            const int fd = open((folder + "/held-" + std::to_string(i)).c_str(), O_RDWR | O_CREAT, 0600);
            if (fd < 0 || flock(fd, LOCK_EX) != 0)
                return 'n';
        }
        return 'y';
    });
    for (int k = 0; k < 4; ++k) {
        const pid_t child = fork();
        if (child == 0) {
            std::vector<int> files;
            for (int i = 0; i < 100; ++i)
                files.push_back(open((folder + "/taken-" + std::to_string(k) + "-" + std::to_string(i)).c_str(),
                                     O_RDWR | O_CREAT, 0600));
            for (;;) {
                for (const int fd : files)
                    flock(fd, LOCK_EX);
                for (const int fd : files)
                    flock(fd, LOCK_UN);
            }
        }
        children.push_back(child);
    }
    ASSERT_EQ(takeInstanceLock(), InstanceLock::HeldByAnother);
    int asked = 0;
    for (int attempt = 0; attempt < 2000; ++attempt)
        asked += askRunningCopyToComeForward() ? 1 : 0;
    EXPECT_EQ(asked, 2000);
    EXPECT_TRUE(requestArrived(10000));
    EXPECT_TRUE(alive(first));
}

TEST_F(ComeForward, NoOtherProcessIsEverSignalled)
{
    // A copy of this program that does not catch the request would be ended by it.
    char answer = 0;
    const pid_t deaf = holder([] { return takeInstanceLock() == InstanceLock::Taken ? 'y' : 'n'; }, &answer);
    ASSERT_EQ(answer, 'y');
    ASSERT_EQ(takeInstanceLock(), InstanceLock::HeldByAnother);
    EXPECT_FALSE(askRunningCopyToComeForward());
    kill(deaf, SIGKILL);
    waitpid(deaf, nullptr, 0);
    children.clear();

    // Another program holds the lock file and names itself in it.
    const pid_t sleeper = otherProgramHolding();
    ASSERT_EQ(takeInstanceLock(), InstanceLock::HeldByAnother);
    EXPECT_FALSE(askRunningCopyToComeForward());

    // The file names a listening copy of this program that does not hold the lock.
    const pid_t bystander = holder([] {
        signal(SIGUSR1, onForward);
        return 'y';
    });
    EXPECT_TRUE(alive(sleeper));
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    const pid_t naming = otherProgramHolding(bystander);
    ASSERT_EQ(takeInstanceLock(), InstanceLock::HeldByAnother);
    EXPECT_FALSE(askRunningCopyToComeForward());
    EXPECT_TRUE(alive(naming));
    kill(naming, SIGKILL);
    waitpid(naming, nullptr, 0);

    // The file names this very process.
    otherProgramHolding(getpid());
    ASSERT_EQ(takeInstanceLock(), InstanceLock::HeldByAnother);
    EXPECT_FALSE(askRunningCopyToComeForward());

    EXPECT_FALSE(requestArrived(300));
    EXPECT_TRUE(alive(bystander));
}

// The token a second start hands over beside the lock is taken once, and only
// when it is one: a hand-written, too long or foreign file gives none.
struct TokenCase {
    const char* name;
    std::string bytes;  // what the file beside the lock holds
    std::string taken;
};

void PrintTo(const TokenCase& c, std::ostream* out)
{
    *out << c.name;
}

class ComeForwardToken : public InstanceLockTest, public testing::WithParamInterface<TokenCase> {};

TEST_P(ComeForwardToken, IsTakenOnceAndOnlyWhenItIsOne)
{
    ASSERT_EQ(takeInstanceLock(), InstanceLock::Taken);
    const std::string file = runtime + "/casa-lookout.activation";
    writeFile(file, GetParam().bytes);
    EXPECT_EQ(takeComeForwardToken(), GetParam().taken);
    EXPECT_FALSE(fileExists(file)) << "a token serves one request";
    EXPECT_EQ(takeComeForwardToken(), "");
}

INSTANTIATE_TEST_SUITE_P(Files, ComeForwardToken,
                         testing::Values(TokenCase{"AToken", "gnome-shell/casa-lookout/1234-5-host_TIME42",
                                                   "gnome-shell/casa-lookout/1234-5-host_TIME42"},
                                         TokenCase{"Empty", "", ""}, TokenCase{"WithANewLine", "token\n", ""},
                                         TokenCase{"WithASpace", "two words", ""},
                                         TokenCase{"WithAZeroByte", std::string("tok\0en", 6), ""},
                                         TokenCase{"TooLong", std::string(513, 'a'), ""},
                                         TokenCase{"Longest", std::string(512, 'a'), std::string(512, 'a')}),
                         [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

TEST_F(InstanceLockTest, ASecondStartHandsOverItsTokenAndOneWithoutLeavesNoneBehind)
{
    // The running copy, in another process, catches the request.
    char answer = 0;
    holder(
        [] {
            signal(SIGUSR1, onForward);
            return takeInstanceLock() == InstanceLock::Taken ? 'y' : 'n';
        },
        &answer);
    ASSERT_EQ(answer, 'y');
    const std::string file = runtime + "/casa-lookout.activation";
    ASSERT_EQ(takeInstanceLock(), InstanceLock::HeldByAnother);
    setenv("XDG_ACTIVATION_TOKEN", "desktop-token-7", 1);
    EXPECT_TRUE(askRunningCopyToComeForward());
    unsetenv("XDG_ACTIVATION_TOKEN");
    EXPECT_EQ(readFile(file), "desktop-token-7");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // A later start without one: the older token is not handed on as its own.
    EXPECT_TRUE(askRunningCopyToComeForward());
    EXPECT_FALSE(fileExists(file));
    for (const auto& entry : fs::directory_iterator(runtime))
        EXPECT_EQ(entry.path().filename().string().find("casa-lookout.activation"), std::string::npos)
            << entry.path() << " left behind";
}

}  // namespace

// SPDX-License-Identifier: MIT
// What can stand in LOGFILE.DAT's place: FIFOs, devices, folders, sockets,
// links that lead anywhere, empty and unreadable files.  The log never
// blocks, never writes through a link into anything but a regular file,
// never makes a file outside the working folder, and tells of a log it
// cannot use once.
#include "storage/event_log.h"
#include "tests/support/monitor_fixture.h"
#include "tests/support/second_account.h"

#include <filesystem>
#include <functional>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string HEADER = "        Casa Lookout Log File  \r\n"
                           "\r\n"
                           "   Date      Time          Event\r\n"
                           "\r\n";
// A record is 46 bytes: a 20-byte stamp, a tab, 23 characters of text and CR LF. logZoneAlarm sets
// 25 characters, so two of its four trailing spaces are cut. The stamp is the fixture's clock,
// which these tests leave alone.
const std::string RECORD = " 03/07/93  21:05:03 \tAlarm Zone 2 in alarm  \r\n";
const char* const NOT_FOUND = "Logfile.dat not found. New Logfile created.";
const char* const CANNOT_WRITE = "Logfile.dat cannot be written. Events are not being recorded.";
const char* const FILE_SIZE = "Logfile.dat exceeds 45K bytes. \nLogfile.dat will be rebuilt.";

using Boxes = std::vector<std::string>;

// logEvent records the text that setEventText stored last, so the two calls go in this order.
void logZoneAlarm()
{
    setEventText("Alarm Zone 2 in alarm    ");
    logEvent(scripted::MAIN_WINDOW);
}

class LogFilesTest : public MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        // A sibling of the working folder. The relative links below spell it ../outside, so the
        // two names have to stay in step.
        outside = workDir() + "/../outside";
        fs::create_directories(outside);
        // A log that blocks would hang the test: end it with a clear failure.
        alarm(20);
    }
    void TearDown() override
    {
        // Cancels the pending alarm, since SIGALRM would otherwise end the whole test program
        // during some later test.
        alarm(0);
        MonitorTest::TearDown();
    }

    // Reads by the upper-case name and follows a link if one stands there. A log kept under
    // another spelling is not seen through this.
    std::string log() const { return readFile(inWork("LOGFILE.DAT")); }

    // Runs `body` as a user without the rights of the files' owner (root
    // passes every permission check), in a child process; returns the texts
    // of the boxes it showed.
    Boxes asAnotherUser(const std::function<void()>& body) const
    {
        int results[2];
        EXPECT_EQ(pipe(results), 0);
        // The child works on a copy of the test's state, so neither its change of user nor the
        // boxes it records reach the parent; the texts come back through the pipe. A forked child
        // does not inherit the alarm, but if it hangs, the parent waits in read until its own
        // alarm goes off.
        const pid_t child = fork();
        if (child == 0) {
            close(results[0]);
            if (geteuid() == 0) {
                // Both folders are opened up while the child is still root, so that the new user
                // can reach the working folder and make a log in it.
                chmod((workDir() + "/..").c_str(), 0777);
                chmod(workDir().c_str(), 0777);
                // The group goes first: once setuid has given up root, setgid would be refused. If
                // either fails, the child ends with status 3, which the parent reports, rather
                // than running the body with root's rights.
                if (setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(3);
            }
            body();
            // A line feed ends each text on its way through the pipe, so a body run here should
            // show boxes whose texts hold none; FILE_SIZE would come back as two.
            std::string joined;
            for (const std::string& text : boxTexts())
                joined += text + '\n';
            (void)!write(results[1], joined.data(), joined.size());
            // _exit skips the static destructors, the exit handlers and the rest of the test,
            // which are the parent's to run.
            _exit(0);
        }
        // The parent's own copy of the write end must be closed, or read would never report the
        // end of the data and the loop would not finish.
        close(results[1]);
        std::string joined;
        char bytes[256];
        for (ssize_t n; (n = read(results[0], bytes, sizeof bytes)) > 0;)
            joined.append(bytes, static_cast<std::size_t>(n));
        close(results[0]);
        int status = 0;
        // Waiting comes after reading to the end, so a child with more output than the pipe holds
        // can still finish. An EXPECT that fails in the child does not count in the parent; the
        // exit status and the texts are what comes back.
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed: " << status;
        Boxes texts;
        // Cuts at each line feed: "a\nb\n" gives "a" from 0 and "b" from 2, and the search from 4
        // ends the loop. A child that showed no box gives an empty list.
        for (std::size_t at = 0, end; (end = joined.find('\n', at)) != std::string::npos; at = end + 1)
            texts.push_back(joined.substr(at, end - at));
        return texts;
    }

    std::string outside;
};

// ---------------------------------------------------------------------------
// Things in the log's place that are no file for a log
// ---------------------------------------------------------------------------

struct OddEntry {
    const char* what;
    // Makes the entry at `path`; `outside` is a folder beside the working one.
    std::function<void(const std::string& path, const std::string& outside)> make;
};

// GoogleTest prints a parameter with this operator, so a failure names the case in words instead
// of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const OddEntry& c)
{
    return out << c.what;
}

// bind makes the entry in the folder and closing the descriptor leaves it there, so the log meets
// a socket that nobody listens on. The function returns void because ASSERT_EQ needs that of the
// function it stands in.
void makeSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    close(fd);
}

// The kinds fail differently if simply opened for writing: a FIFO without a reader can block,
// while /dev/null would accept the records and lose them. Both dangling links aim at
// outside/made.dat, the name expectLeftAsItWas looks for, so a new case that could create a file
// should aim there too.
const OddEntry ODD_ENTRIES[] = {
    {"a FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
    {"a folder", [](const std::string& p, const std::string&) { fs::create_directory(p); }},
    {"a socket", [](const std::string& p, const std::string&) { makeSocket(p); }},
    {"a link to a device", [](const std::string& p, const std::string&) { fs::create_symlink("/dev/null", p); }},
    {"a link to a FIFO",
     [](const std::string& p, const std::string& o) {
         ASSERT_EQ(mkfifo((o + "/pipe").c_str(), 0644), 0);
         fs::create_symlink(o + "/pipe", p);
     }},
    {"a link to a folder", [](const std::string& p, const std::string& o) { fs::create_symlink(o, p); }},
    {"a dangling link", [](const std::string& p, const std::string& o) { fs::create_symlink(o + "/made.dat", p); }},
    {"a dangling relative link",
     [](const std::string& p, const std::string&) { fs::create_symlink("../outside/made.dat", p); }},
};

class OddLogEntry : public LogFilesTest, public testing::WithParamInterface<OddEntry> {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because it makes the folder that the links lead into. The
        // type is then read without following links, so a link counts as a link whatever it leads
        // to, even nothing.
        LogFilesTest::SetUp();
        GetParam().make(inWork("LOGFILE.DAT"), outside);
        before = fs::symlink_status(inWork("LOGFILE.DAT")).type();
    }
    // Rules out three ways of misusing the entry: replacing it with something of another type,
    // creating the target of a dangling link, and moving the entry aside as a rotation would.
    void expectLeftAsItWas() const
    {
        EXPECT_EQ(fs::symlink_status(inWork("LOGFILE.DAT")).type(), before);
        EXPECT_FALSE(fs::exists(outside + "/made.dat")) << "a file was made through the link";
        EXPECT_FALSE(fs::exists(inWork("LOGFILE.BAK")));
    }
    fs::file_type before{};
};

TEST_P(OddLogEntry, AtStartItIsALogThatCannotBeWrittenToldOnce)
{
    // The start check and two events give three occasions to complain, yet one box is expected in
    // total.
    checkLogFileAtStart(window);
    logZoneAlarm();
    logZoneAlarm();
    EXPECT_EQ(boxTexts(), Boxes{CANNOT_WRITE});
    expectLeftAsItWas();
}

TEST_P(OddLogEntry, WhileRunningItIsALogThatCannotBeWrittenToldOnce)
{
    logZoneAlarm();
    logZoneAlarm();
    ASSERT_EQ(boxTexts(), Boxes{CANNOT_WRITE});
    ASSERT_EQ(scripted::messageBoxes()[0].caption, "File Error");
    EXPECT_EQ(scripted::messageBoxes()[0].style, MB_OK | MB_ICONEXCLAMATION);
    expectLeftAsItWas();

    // Once a log can be kept again, it is begun and used as always.
    fs::remove(inWork("LOGFILE.DAT"));
    logZoneAlarm();
    logZoneAlarm();
    EXPECT_EQ(boxTexts(), (Boxes{CANNOT_WRITE, NOT_FOUND}));
    EXPECT_EQ(log(), HEADER + RECORD);
}

INSTANTIATE_TEST_SUITE_P(Entries, OddLogEntry, testing::ValuesIn(ODD_ENTRIES),
                         [](const testing::TestParamInfo<OddEntry>& info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so the rest is dropped: "a link to a FIFO" becomes alinktoaFIFO.
                             // Two cases must not shrink to the same name.
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// The log is in a folder the user chose, for the user's own tools to read:
// it is made with the user's umask, unlike the settings.
TEST_F(LogFilesTest, ANewLogKeepsTheUsersUmask)
{
    // The log is created with 0644 less the mask: 022 leaves 0644, 027 leaves 0640 and 077 leaves
    // 0600. Removing the file in each round forces a fresh creation, as an existing file would
    // keep its mode.
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        fs::remove(inWork("LOGFILE.DAT"));
        // The mask belongs to the whole process, so the old one is put back right after the event.
        const mode_t before = umask(mask);
        logZoneAlarm();
        umask(before);
        struct stat info {};
        ASSERT_EQ(stat(inWork("LOGFILE.DAT").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0644 & ~mask) << std::oct << mask;
    }
}

TEST_F(LogFilesTest, ALinkToARegularFileIsHonouredAndStaysALink)
{
    writeFile(outside + "/kept.dat", HEADER);
    // A relative target is resolved from the folder the link is in, not from the target's side,
    // hence ../outside.
    fs::create_symlink("../outside/kept.dat", inWork("LOGFILE.DAT"));
    checkLogFileAtStart(window);
    logZoneAlarm();
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_TRUE(fs::is_symlink(inWork("LOGFILE.DAT")));
    EXPECT_EQ(readFile(outside + "/kept.dat"), HEADER + RECORD);
}

// No one else's link turns the log into another of the user's files: a link
// of another user, or one into another user's folder, is a log that cannot
// be written, and its target is left as it was.
TEST_F(LogFilesTest, ALinkOfAnotherUserOrIntoTheirFolderIsNotWrittenThrough)
{
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody)
        GTEST_SKIP() << "only root can give a file to another user";
    writeFile(outside + "/kept.dat", HEADER);
    fs::create_symlink("../outside/kept.dat", inWork("LOGFILE.DAT"));
    const struct {
        const char* what;
        std::string path;
        bool link;
    } cases[] = {{"another user's link", inWork("LOGFILE.DAT"), true}, {"another user's folder", outside, false}};
    // Each round makes one thing foreign and then gives it back, so in the second the link is
    // root's again and the folder alone differs. No write succeeds in between, which is why the
    // list stays at one box.
    for (const auto& c : cases) {
        // lchown changes the owner of the link itself; chown would follow it and hand over
        // kept.dat instead.
        ASSERT_EQ(lchown(c.path.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << c.what;
        logZoneAlarm();
        EXPECT_EQ(boxTexts(), Boxes{CANNOT_WRITE}) << c.what << ": told once for both";
        EXPECT_EQ(readFile(outside + "/kept.dat"), HEADER) << c.what;
        EXPECT_TRUE(fs::is_symlink(inWork("LOGFILE.DAT"))) << c.what;
        ASSERT_EQ(lchown(c.path.c_str(), 0, 0), 0);
    }
}

// A log planted by another account in a folder it may write, or one others
// may change, never receives the user's records: told once, left as it was.
TEST_F(LogFilesTest, ALogOfAnotherAccountOrOneOthersMayChangeReceivesNoRecord)
{
    SecondAccount other;
    const struct {
        const char* what;
        bool byAnotherAccount;
        mode_t mode;
        const char* why;
    } cases[] = {
        {"the user's own log that others may change", false, 0664, "other users can change it (mode 0664)"},
        {"another account's log that anyone may write", true, 0666, "it belongs to another user"},
    };
    for (const auto& c : cases) {
        if (c.byAnotherAccount && !other.ready()) {
            fs::remove(inWork("LOGFILE.DAT"));
            logZoneAlarm();
            GTEST_SKIP() << c.what << ": " << other.whyNot();
        }
        // A log of the user's written first, as a run would before.
        fs::remove(inWork("LOGFILE.DAT"));
        logZoneAlarm();
        scripted::reset();
        fs::remove(inWork("LOGFILE.DAT"));
        if (c.byAnotherAccount) {
            SecondAccount::openFolderToOthers(workDir());
            ASSERT_TRUE(other.plant(inWork("LOGFILE.DAT"), HEADER, c.mode)) << c.what;
        } else {
            writeFile(inWork("LOGFILE.DAT"), HEADER);
            ASSERT_EQ(::chmod(inWork("LOGFILE.DAT").c_str(), c.mode), 0);
        }
        logZoneAlarm();
        logZoneAlarm();
        EXPECT_EQ(boxTexts(),
                  Boxes{std::string("Logfile.dat is not used: ") + c.why + ". Events are not being recorded."})
            << c.what << ": told once";
        EXPECT_EQ(log(), HEADER) << c.what;
    }
    // A log of the user's again: the next write is told afresh.
    fs::remove(inWork("LOGFILE.DAT"));
    logZoneAlarm();
}

// ---------------------------------------------------------------------------
// Rotation moves the folder's own entries, never what a link points to
// ---------------------------------------------------------------------------

std::string oversizedLog()
{
    // One byte over the limit of 46080 (45 * 1024): 71 bytes of header, 46008 of filler and 2 of
    // CR LF make 46081.
    return HEADER + std::string(46081 - HEADER.size() - 2, 'x') + "\r\n";
}

TEST_F(LogFilesTest, ALinkedLogIsRotatedAsItsLinkAndTheNewLogIsAPlainFileHere)
{
    writeFile(outside + "/kept.dat", oversizedLog());
    fs::create_symlink(outside + "/kept.dat", inWork("LOGFILE.DAT"));
    // The size that counts is that of the file behind the link, but what moves is the link:
    // LOGFILE.BAK then leads to the same target, whose bytes stay put. Unlike an event that finds
    // no log, one that sets off a rotation is recorded in the new log.
    logZoneAlarm();
    EXPECT_EQ(boxTexts(), Boxes{FILE_SIZE});
    ASSERT_TRUE(fs::is_symlink(inWork("LOGFILE.BAK")));
    EXPECT_EQ(fs::read_symlink(inWork("LOGFILE.BAK")), outside + "/kept.dat");
    EXPECT_EQ(readFile(outside + "/kept.dat"), oversizedLog());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(inWork("LOGFILE.DAT"))));
    EXPECT_EQ(log(), HEADER + RECORD);
}

struct BackupCase {
    const char* what;
    std::function<void(const std::string& backup, const std::string& outside)> make;
};

std::ostream& operator<<(std::ostream& out, const BackupCase& c)
{
    return out << c.what;
}

class RotationOverBackup : public LogFilesTest, public testing::WithParamInterface<BackupCase> {};

// Renaming the log onto a link replaces the link itself. Copying into LOGFILE.BAK by opening it
// would follow the link and create made.dat or overwrite other.dat, the two outcomes ruled out
// here.
TEST_P(RotationOverBackup, OnlyTheLinkIsReplacedAndNothingOutsideIsTouched)
{
    writeFile(outside + "/other.dat", "not ours");
    GetParam().make(inWork("LOGFILE.BAK"), outside);
    writeFile(inWork("LOGFILE.DAT"), oversizedLog());
    logZoneAlarm();
    EXPECT_EQ(boxTexts(), Boxes{FILE_SIZE});
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(inWork("LOGFILE.BAK"))));
    EXPECT_EQ(readFile(inWork("LOGFILE.BAK")), oversizedLog());
    EXPECT_EQ(readFile(outside + "/other.dat"), "not ours");
    EXPECT_FALSE(fs::exists(outside + "/made.dat"));
    EXPECT_EQ(log(), HEADER + RECORD);
}

INSTANTIATE_TEST_SUITE_P(Backups, RotationOverBackup,
                         testing::Values(BackupCase{"dangling",
                                                    [](const std::string& b, const std::string& o) {
                                                        fs::create_symlink(o + "/made.dat", b);
                                                    }},
                                         BackupCase{"to a file", [](const std::string& b, const std::string& o) {
                                                        fs::create_symlink(o + "/other.dat", b);
                                                    }}));

// ---------------------------------------------------------------------------
// Other spellings in the folder, at a rotation
// ---------------------------------------------------------------------------

TEST_F(LogFilesTest, ARotationBeginsTheLogAsSpeltAndNotInAnotherSpellingBesideIt)
{
    // Beside the log, an operator's file by another spelling of its name.
    writeFile(inWork("logfile.dat"), "the operator's notes");
    // With both spellings present the exact upper-case one is taken as the log, so the rotation
    // moves this file and leaves the other alone. The test needs a file system that tells case
    // apart.
    writeFile(inWork("LOGFILE.DAT"), oversizedLog());
    checkLogFileAtStart(window);
    logZoneAlarm();
    EXPECT_EQ(boxTexts(), Boxes{FILE_SIZE});
    EXPECT_EQ(readFile(inWork("LOGFILE.BAK")), oversizedLog());
    EXPECT_EQ(log(), HEADER + RECORD);
    EXPECT_EQ(readFile(inWork("logfile.dat")), "the operator's notes");
}

// Names are matched without regard to case when the exact one is absent, but a rotation leaves the
// upper-case names behind. The old backup has to go as well, or two generations would stand side
// by side.
TEST_F(LogFilesTest, ABackupByAnotherSpellingIsReplacedAndSoIsALogByOne)
{
    writeFile(inWork("Logfile.bak"), "the generation before");
    writeFile(inWork("logfile.dat"), oversizedLog());
    checkLogFileAtStart(window);
    logZoneAlarm();
    EXPECT_EQ(boxTexts(), Boxes{FILE_SIZE});
    EXPECT_FALSE(fs::exists(inWork("Logfile.bak")));
    EXPECT_FALSE(fs::exists(inWork("logfile.dat")));
    EXPECT_EQ(readFile(inWork("LOGFILE.BAK")), oversizedLog());
    EXPECT_EQ(log(), HEADER + RECORD);

    // The next generation goes the same way, by the names as now spelt.
    writeFile(inWork("LOGFILE.DAT"), oversizedLog() + "more");
    logZoneAlarm();
    EXPECT_EQ(readFile(inWork("LOGFILE.BAK")), oversizedLog() + "more");
    EXPECT_EQ(log(), HEADER + RECORD);
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(workDir())) {
        (void)entry;
        ++entries;
    }
    // One log and one backup: a file left under an earlier spelling or a temporary name would
    // raise the count.
    EXPECT_EQ(entries, 2u);
}

// ---------------------------------------------------------------------------
// An empty log, and one found only by its folder's other spellings
// ---------------------------------------------------------------------------

struct EmptyLogCase {
    const char* what;
    std::function<void()> write;  // writes one record into an empty log
};

std::ostream& operator<<(std::ostream& out, const EmptyLogCase& c)
{
    return out << c.what;
}

class EmptyLog : public LogFilesTest, public testing::WithParamInterface<EmptyLogCase> {};

// An empty log counts as present: no box appears, and the event that finds it is recorded below
// the new header. A missing log would have cost that event.
TEST_P(EmptyLog, GetsItsHeaderBeforeTheRecord)
{
    writeFile(inWork("LOGFILE.DAT"), "");
    GetParam().write();
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_EQ(log(), HEADER + RECORD);
}

INSTANTIATE_TEST_SUITE_P(Ways, EmptyLog,
                         testing::Values(EmptyLogCase{"an event", [] { logZoneAlarm(); }},
                                         EmptyLogCase{"the start check, then an event", [] {
                                                          checkLogFileAtStart(scripted::MAIN_WINDOW);
                                                          logZoneAlarm();
                                                      }}));

TEST_F(LogFilesTest, RecordsHeldAtTheSessionEndGetAHeaderInAnEmptyLog)
{
    writeFile(inWork("LOGFILE.DAT"), oversizedLog());
    std::string atEnd;
    scripted::setMessageBoxAnswer([&](const scripted::MessageBoxCall&) {
        // The log is emptied while the File Size message is open, and the
        // session ends there: the record in progress is written at once.
        writeFile(inWork("LOGFILE.DAT"), "");
        writeHeldRecords();
        // Copied inside the box, because logEvent carries on once IDOK is returned, which it could
        // not do in a session that has ended.
        atEnd = log();
        return IDOK;
    });
    logZoneAlarm();
    EXPECT_EQ(atEnd, HEADER + RECORD);
}

// ---------------------------------------------------------------------------
// The start check and the existence test of an event
// ---------------------------------------------------------------------------

struct StartCase {
    const char* what;
    std::function<void(const std::string& work, const std::string& config)> prepare;
    // The texts in the order shown, those of the start check and of the event together.
    Boxes boxes;
    std::string logAfter;  // LOGFILE.DAT in the working folder after the check and one event
};

std::ostream& operator<<(std::ostream& out, const StartCase& c)
{
    return out << c.what;
}

class StartCheck : public LogFilesTest, public testing::WithParamInterface<StartCase> {};

TEST_P(StartCheck, LooksWhereTheLogIsWrittenAndOpensItForReading)
{
    // The parent prepares the files, so in a run as root they belong to root and the child meets
    // them as a stranger, held to the permission bits for others.
    GetParam().prepare(workDir(), appConfigDir());
    const Boxes boxes = asAnotherUser([] {
        checkLogFileAtStart(scripted::MAIN_WINDOW);
        setEventText("Casa Lookout started   ");
        logEvent(scripted::MAIN_WINDOW);
    });
    EXPECT_EQ(boxes, GetParam().boxes);
    // One case leaves the log without read permission, which would stop a parent that is not root
    // from reading it back.
    chmod(inWork("LOGFILE.DAT").c_str(), 0644);
    EXPECT_EQ(log(), GetParam().logAfter);
}

void writeLog(const std::string& folder, const std::string& bytes)
{
    std::FILE* file = std::fopen((folder + "/LOGFILE.DAT").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The text is 23 characters long already, so nothing is cut from it.
const std::string STARTED = " 03/07/93  21:05:03 \tCasa Lookout started   \r\n";

// A log of the user the check runs as (asAnotherUser), with its mode: the
// log is written only into a file of the user's own.
void giveToTheOtherUser(const std::string& path, mode_t mode)
{
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Places, StartCheck,
    testing::Values(StartCase{"absent", [](const std::string&, const std::string&) {}, {NOT_FOUND}, HEADER + STARTED},
                    StartCase{"present",
                              [](const std::string& work, const std::string&) {
                                  writeLog(work, HEADER);
                                  giveToTheOtherUser(work + "/LOGFILE.DAT", 0644);
                              },
                              {},
                              HEADER + STARTED},
                    StartCase{"only in the settings folder",
                              [](const std::string&, const std::string& config) { writeLog(config, HEADER); },
                              {NOT_FOUND},
                              HEADER + STARTED},
                    StartCase{"there but not readable",
                              [](const std::string& work, const std::string&) {
                                  writeLog(work, "old\r\n");
                                  giveToTheOtherUser(work + "/LOGFILE.DAT", 0200);
                              },
                              {NOT_FOUND, NOT_FOUND},
                              "old\r\n" + HEADER + HEADER},
                    StartCase{"there, readable, not writable",
                              [](const std::string& work, const std::string&) {
                                  writeLog(work, HEADER);
                                  chmod((work + "/LOGFILE.DAT").c_str(), 0444);
                              },
                              {CANNOT_WRITE},
                              HEADER}),
    [](const testing::TestParamInfo<StartCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

}  // namespace

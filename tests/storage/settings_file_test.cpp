// SPDX-License-Identifier: MIT
#include "storage/event_log.h"
#include "storage/settings_file.h"
#include "tests/support/monitor_fixture.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The tests compare these texts whole against the recorded message boxes, so a change of wording
// in the program has to be repeated here.
const char* const SETTINGS_MISSING = "Clookout.ini not found. New initialize file created.";
const char* const LOG_MISSING = "Logfile.dat not found. New Logfile created.";
const char* const SETTINGS_UNREADABLE =
    "Clookout.ini cannot be read. The defaults are used for this run and the file is not changed.";
const char* const SETTINGS_UNWRITABLE = "Clookout.ini cannot be written. The settings of this run are not saved.";

const std::vector<std::string> DEFAULT_LINES = {"[ Configuration]", "sTemper=68",    "sHumidity=50",  "cTemper=0",
                                                "cHumidity=0",      "alarm1Set=0",   "alarm2Set=0",   "alarm3Set=0",
                                                "alarm4Set=0",      "alarm1Delay=0", "alarm2Delay=0", "alarm3Delay=0",
                                                "alarm4Delay=0",    "audibleon=0"};

// Each test starts with its own files, calls loadSettings as the program's start and saveSettings
// as its stop, then looks at three results: the fields of monitorState, the message boxes recorded
// by scripted, and the file on disk. A test that calls createLogFile first keeps the message about
// a missing log out of its boxes.
class SettingsTest : public MonitorTest {
protected:
    std::string settingsPath() const { return inConfig("clookout.ini"); }

    // The lines of clookout.ini without their line ends and without blank lines.
    std::vector<std::string> settingsLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(readFile(settingsPath()));
        for (std::string line; std::getline(in, line);) {
            // getline stops at the line feed and leaves the carriage return of a CRLF file. It is
            // taken off before the test for an empty line, so that a blank line read as a lone
            // carriage return is dropped too.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(SettingsTest, FirstStartReportsTheLogThenTheSettingsAndSavesAll13Keys)
{
    loadSettings(window);
    // The order is part of the check: the log is looked for before the settings. No log was made
    // here, so both messages are due.
    ASSERT_EQ(boxTexts(), (std::vector<std::string>{LOG_MISSING, SETTINGS_MISSING}));
    for (const auto& box : scripted::messageBoxes()) {
        EXPECT_EQ(box.owner, window);
        EXPECT_EQ(box.caption, "File Error");
        EXPECT_EQ(box.style, MB_OK | MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(readFile(inWork("LOGFILE.DAT")).size(), 71u);
    EXPECT_FALSE(fileExists(settingsPath()));  // made only at the stop

    EXPECT_STREQ(monitorState.setTemperature, "68");
    EXPECT_STREQ(monitorState.setHumidity, "50");
    EXPECT_EQ(monitorState.temperatureMode, 0);
    EXPECT_EQ(monitorState.humidityMode, 0);
    EXPECT_EQ(monitorState.audibleOn, 0);
    // The text is compared with its three trailing spaces.
    EXPECT_STREQ(monitorState.eventText, "Casa Lookout started   ");

    saveSettings();
    EXPECT_EQ(settingsLines(), DEFAULT_LINES);
    EXPECT_STREQ(monitorState.eventText, "Casa Lookout stopped   ");
}

TEST_F(SettingsTest, APresentSettingsFileIsNotReported)
{
    createLogFile();
    // The name is spelled in another mix of cases than settingsPath() gives, so the load has to
    // find the file whatever its case.
    writeFile(inConfig("CLookout.INI"), "[ Configuration]\r\nsTemper=72\r\n");
    loadSettings(window);
    EXPECT_TRUE(scripted::messageBoxes().empty());
    EXPECT_STREQ(monitorState.setTemperature, "72");
}

TEST_F(SettingsTest, AFileWithOnlySTemperGetsEveryOtherDefaultAndAllKeysAtTheStop)
{
    createLogFile();
    writeFile(settingsPath(), "[ Configuration]\r\nsTemper=72\r\n");
    loadSettings(window);
    EXPECT_STREQ(monitorState.setTemperature, "72");
    EXPECT_STREQ(monitorState.setHumidity, "50");
    saveSettings();
    std::vector<std::string> expected = DEFAULT_LINES;
    // Only the value that was in the file differs from the defaults. The 12 other keys are added
    // at the save.
    expected[1] = "sTemper=72";
    EXPECT_EQ(settingsLines(), expected);
}

TEST_F(SettingsTest, EveryKeyReachesItsField)
{
    createLogFile();
    // Neighbouring keys get different values, so that two swapped fields show: the modes are 1 and
    // 2, and the zones are enabled 1, 0, 1, 0 but delayed 0, 1, 0, 1.
    writeFile(settingsPath(),
              "[ Configuration]\r\nsTemper=74\r\nsHumidity=45\r\ncTemper=1\r\ncHumidity=2\r\nalarm1Set=1\r\n"
              "alarm2Set=0\r\nalarm3Set=1\r\nalarm4Set=0\r\nalarm1Delay=0\r\nalarm2Delay=1\r\nalarm3Delay=0\r\n"
              "alarm4Delay=1\r\naudibleon=1\r\n");
    loadSettings(window);
    const MonitorState& s = monitorState;
    EXPECT_STREQ(s.setTemperature, "74");
    EXPECT_STREQ(s.setHumidity, "45");
    EXPECT_EQ(s.temperatureMode, 1);
    EXPECT_EQ(s.humidityMode, 2);
    // The outer parentheses keep the commas inside the braces from being taken as separate
    // arguments of the macro.
    EXPECT_EQ((std::vector<int16_t>(s.zoneEnabled, s.zoneEnabled + 4)), (std::vector<int16_t>{1, 0, 1, 0}));
    EXPECT_EQ((std::vector<int16_t>(s.zoneDelayed, s.zoneDelayed + 4)), (std::vector<int16_t>{0, 1, 0, 1}));
    EXPECT_EQ(s.audibleOn, 1);
}

// One key with the value put in the file and the value expected after a load and a save. The two
// differ only where the load shortens the text.
struct HandEditCase {
    const char* key;
    const char* stored;
    const char* written;
};

class HandEditedValue : public SettingsTest, public testing::WithParamInterface<HandEditCase> {};

TEST_P(HandEditedValue, IsTakenAsReadAndWrittenBackUnchanged)
{
    createLogFile();
    // The file holds the one key under test, so every other line after the save comes from a
    // default.
    writeFile(settingsPath(), std::string("[ Configuration]\r\n") + GetParam().key + "=" + GetParam().stored + "\r\n");
    loadSettings(window);
    saveSettings();
    const auto lines = settingsLines();
    const std::string expected = std::string(GetParam().key) + "=" + GetParam().written;
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    // The section line and 13 keys make 14. A count of 15 would mean that the edited key was added
    // a second time instead of being replaced.
    EXPECT_EQ(lines.size(), 14u);
}

// Numbers outside the usual 0 and 1, even -1, come back as they were, so the load neither clamps
// nor rejects them. The exception is sTemper=100, which comes back as 10 because a set point keeps
// two characters.
INSTANTIATE_TEST_SUITE_P(Values, HandEditedValue,
                         testing::Values(HandEditCase{"sTemper", "100", "10"}, HandEditCase{"sHumidity", "7", "7"},
                                         HandEditCase{"cTemper", "5", "5"}, HandEditCase{"cHumidity", "-1", "-1"},
                                         HandEditCase{"alarm2Set", "7", "7"}, HandEditCase{"alarm4Delay", "2", "2"},
                                         HandEditCase{"audibleon", "2", "2"}));

// Two characters and the closing null fill the buffer, so "100" is cut to "10" and the third digit
// is lost without a message.
TEST_F(SettingsTest, ASetPointIsReadThroughABufferOfThree)
{
    createLogFile();
    writeFile(settingsPath(), "[ Configuration]\r\nsTemper=100\r\n");
    loadSettings(window);
    EXPECT_STREQ(monitorState.setTemperature, "10");
    EXPECT_EQ(monitorState.setTemperature[2], '\0');
}

TEST_F(SettingsTest, LoadResetsLatchesAndCountersOnly)
{
    createLogFile();
    MonitorState& s = monitorState;
    // Every field starts with a value other than zero, so a reset can be told from a field left
    // alone. Those down to temperatureCount must be cleared by the load; the four after it must
    // survive it.
    s.fireLogState = 2;
    s.panicLatched = 1;
    s.unitFailureHandled = 1;
    s.zoneDelayCount[0] = 5;
    s.zoneDelayCount[3] = 9;
    s.temperatureCount = 40;
    s.fireAcknowledged = 1;
    s.firePromptShown = 1;
    s.zoneInAlarm[1] = 1;
    s.heatingOn = 1;
    loadSettings(window);
    EXPECT_EQ(s.fireLogState, 0);
    EXPECT_EQ(s.panicLatched, 0);
    EXPECT_EQ(s.unitFailureHandled, 0);
    EXPECT_EQ((std::vector<int16_t>(s.zoneDelayCount, s.zoneDelayCount + 4)), (std::vector<int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(s.temperatureCount, 0);
    EXPECT_EQ(s.fireAcknowledged, 1);
    EXPECT_EQ(s.firePromptShown, 1);
    EXPECT_EQ(s.zoneInAlarm[1], 1);
    EXPECT_EQ(s.heatingOn, 1);
}

TEST_F(SettingsTest, ASecondSaveKeepsOneSectionWithTheLatestValuesAndOtherSections)
{
    createLogFile();
    writeFile(settingsPath(), "[Other]\r\nkeep=yes\r\n");
    loadSettings(window);
    saveSettings();
    // Zones count from 0 in the array and from 1 in the file, so index 2 is alarm3Set.
    monitorState.zoneEnabled[2] = 1;
    std::strcpy(monitorState.setHumidity, "55");
    saveSettings();
    std::vector<std::string> expected = {"[Other]", "keep=yes"};
    expected.insert(expected.end(), DEFAULT_LINES.begin(), DEFAULT_LINES.end());
    // The two lines of the other section come first and shift each default line by 2: sHumidity
    // moves from 2 to 4, and alarm3Set from 7 to 9.
    expected[2 + 2] = "sHumidity=55";
    expected[2 + 7] = "alarm3Set=1";
    EXPECT_EQ(settingsLines(), expected);
}

TEST_F(SettingsTest, ASettingsFileThatCannotBeWrittenIsReportedOnceAtTheStop)
{
    createLogFile();
    loadSettings(window);
    // The load has already reported the missing file. Clearing that box leaves only what the stop
    // shows to be counted.
    scripted::reset();
    // A folder that is not empty now has the name of the file, and a rename cannot replace it. It
    // is made after the load, so the start still sees a missing file.
    std::filesystem::create_directories(settingsPath() + "/in-the-way");  // stops root too
    saveSettings();
    ASSERT_EQ(scripted::messageBoxes().size(), 1u);
    const auto& box = scripted::messageBoxes()[0];
    // At the stop the box has no owner window, unlike those at the start.
    EXPECT_EQ(box.owner, 0);
    EXPECT_EQ(box.text, "Clookout.ini cannot be written. The settings of this run are not saved.");
    EXPECT_EQ(box.caption, "File Error");
    EXPECT_EQ(box.style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_STREQ(monitorState.eventText, "Casa Lookout stopped   ");
}

TEST_F(SettingsTest, ASavedStopShowsNoMessage)
{
    createLogFile();
    loadSettings(window);
    scripted::reset();
    saveSettings();
    EXPECT_TRUE(scripted::messageBoxes().empty());
}

// A file that is there but cannot be read: the operator is told at the start,
// the run has the defaults, and the stop leaves the file as it was.
class UnreadableSettings : public SettingsTest, public testing::WithParamInterface<const char*> {};

TEST_P(UnreadableSettings, IsToldAtTheStartAndNeverReplaced)
{
    const std::string how = GetParam();
    createLogFile();
    writeFile(settingsPath(), "[ Configuration]\r\nsTemper=72\r\nalarm1Set=1\r\n");
    if (how == "no read permission") {
        if (geteuid() == 0)
            GTEST_SKIP() << "root reads every file";
        // Writing stays allowed, so if the file is unchanged at the end, it is because the save
        // held back and not because the system refused it.
        std::filesystem::permissions(settingsPath(), std::filesystem::perms::owner_write);
    } else {
        // Past the largest profile file taken in; sparse, so it takes no disk space.
        ASSERT_EQ(truncate(settingsPath().c_str(), off_t{1} << 30), 0);
    }
    // Taken after the permission or size was changed, so that only the load and the save lie
    // between the two looks at the file.
    struct stat before;
    ASSERT_EQ(stat(settingsPath().c_str(), &before), 0);

    loadSettings(window);
    ASSERT_EQ(boxTexts(), (std::vector<std::string>{SETTINGS_UNREADABLE}));
    const auto& box = scripted::messageBoxes()[0];
    EXPECT_EQ(box.owner, window);
    EXPECT_EQ(box.caption, "File Error");
    EXPECT_EQ(box.style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_STREQ(monitorState.setTemperature, "68");
    EXPECT_EQ(monitorState.zoneEnabled[0], 0);
    EXPECT_STREQ(monitorState.eventText, "Casa Lookout started   ");

    scripted::reset();
    monitorState.zoneEnabled[0] = 1;  // a change the run would otherwise save
    saveSettings();
    EXPECT_TRUE(scripted::messageBoxes().empty());
    EXPECT_STREQ(monitorState.eventText, "Casa Lookout stopped   ");
    struct stat after;
    ASSERT_EQ(stat(settingsPath().c_str(), &after), 0);
    // A replacement by rename would give another inode, and a write in place would change the time
    // or the size. Together the four checks cover both ways.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // Readable again at the next start: read, and saved as usual.
    if (how != "no read permission") {
        // The same process loads again, so a refusal to save must not outlast the load that caused
        // it. The permission case is left out because its file still cannot be read.
        writeFile(settingsPath(), "[ Configuration]\r\nsTemper=72\r\n");
        scripted::reset();
        loadSettings(window);
        EXPECT_TRUE(scripted::messageBoxes().empty());
        EXPECT_STREQ(monitorState.setTemperature, "72");
        saveSettings();
        EXPECT_EQ(settingsLines().size(), 14u);
    }
}

// The test compares only with the first text; any other value takes the branch that makes the file
// large.
INSTANTIATE_TEST_SUITE_P(Files, UnreadableSettings, testing::Values("no read permission", "too large"));

// The stop's 13 writes replace the file once: a kill at any moment leaves the
// old file or the new one.  Each replacement is one rename into the folder.
TEST_F(SettingsTest, TheStopReplacesTheFileOnceWithAll13Keys)
{
    createLogFile();
    // The file has bare line feeds, a comment and a blank line before the next section, all of
    // which the save has to keep.
    writeFile(settingsPath(), "; mine\n[ Configuration]\nsTemper=72\n\n[Notes]\nkeep=1\n");
    loadSettings(window);
    monitorState.zoneEnabled[2] = 1;

    // Without IN_NONBLOCK the read loop below would wait forever once the queue is empty; with it,
    // read returns -1 and the loop ends.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The folder is watched and not the file, since a rename puts a new file under the old name.
    // The watch starts after the load, so only events of the save are counted.
    ASSERT_GE(inotify_add_watch(watch, appConfigDir().c_str(), IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE), 0);
    saveSettings();
    int replacements = 0;
    int otherWrites = 0;
    alignas(inotify_event) char events[16384];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // The name is padded with nulls up to len, and building the string from a C string
            // stops at the first of them. An event without a name has len 0.
            const std::string name = event->len ? event->name : "";
            // A write straight into clookout.ini would count in neither branch and leave
            // replacements at 0, which fails the test as well.
            if (name == "clookout.ini" && (event->mask & (IN_MOVED_TO | IN_CREATE)))
                ++replacements;
            else if (name != "clookout.ini" && (event->mask & IN_CLOSE_WRITE))
                ++otherWrites;
            // Events vary in size, so the next one starts after the fixed part and this event's
            // own name field.
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(otherWrites, 1);  // the one temporary file
    // Compared byte for byte: the new keys go at the end of their section but ahead of the blank
    // line, and the line ends stay bare line feeds.
    EXPECT_EQ(readFile(settingsPath()),
              "; mine\n[ Configuration]\nsTemper=72\nsHumidity=50\ncTemper=0\ncHumidity=0\nalarm1Set=0\n"
              "alarm2Set=0\nalarm3Set=1\nalarm4Set=0\nalarm1Delay=0\nalarm2Delay=0\nalarm3Delay=0\nalarm4Delay=0\n"
              "audibleon=0\n\n[Notes]\nkeep=1\n");
}

// A full disk at the stop (the file size limit stands for it): the old file
// stays whole, and the operator is told once, as for any other failed save.
TEST_F(SettingsTest, AStopCutShortLeavesTheOldFileWholeAndIsReported)
{
    createLogFile();
    std::string before = "[ Configuration]\r\nsTemper=72\r\n[Notes]\r\n";
    for (int i = 0; i < 50; ++i)
        before += "note" + std::to_string(i) + "=kept by hand\r\n";
    writeFile(settingsPath(), before);
    loadSettings(window);
    scripted::reset();
    monitorState.zoneEnabled[0] = 1;

    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error that the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // The old content would just fit, so the save can write a good part of the new file before it
    // fails.
    limit.rlim_cur = before.size();  // the new file is longer
    setrlimit(RLIMIT_FSIZE, &limit);
    saveSettings();
    // Lifted before the checks, so that nothing the test run writes afterwards is held to the
    // limit.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(readFile(settingsPath()), before);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{SETTINGS_UNWRITABLE}));
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(appConfigDir())) {
        (void)entry;
        ++entries;
    }
    // Only the settings file may be left in the folder; a second entry would be a temporary file
    // that was not removed.
    EXPECT_EQ(entries, 1u);
}

TEST_F(SettingsTest, ASymlinkToARegularFileIsReadAndItsTargetReplaced)
{
    createLogFile();
    const std::string dotfiles = configHome() + "/dotfiles";
    std::filesystem::create_directories(dotfiles);
    writeFile(dotfiles + "/clookout.ini", "[ Configuration]\r\nsTemper=72\r\n");
    // A relative target is resolved from the folder of the link, not from the working directory.
    std::filesystem::create_symlink("../dotfiles/clookout.ini", settingsPath());  // relative, as people make them

    loadSettings(window);
    EXPECT_TRUE(scripted::messageBoxes().empty());
    EXPECT_STREQ(monitorState.setTemperature, "72");
    monitorState.audibleOn = 1;
    saveSettings();
    EXPECT_TRUE(scripted::messageBoxes().empty());
    // A rename onto the link's own path would have turned it into a regular file, so the save has
    // to follow the link and replace the file behind it.
    EXPECT_TRUE(std::filesystem::is_symlink(settingsPath()));
    EXPECT_EQ(std::filesystem::read_symlink(settingsPath()), "../dotfiles/clookout.ini");
    EXPECT_EQ(settingsLines().back(), "audibleon=1");
    EXPECT_EQ(settingsLines()[1], "sTemper=72");
}

// A symlink to a device, FIFO or folder, or to nothing, is never written
// through: the stop says the settings cannot be written.
TEST_F(SettingsTest, ASymlinkToAnythingElseIsRefusedAtTheStop)
{
    createLogFile();
    const std::string elsewhere = configHome() + "/elsewhere";
    std::filesystem::create_directories(elsewhere + "/folder");
    // A plain open of a FIFO waits for the other end, so code that opened it without checking
    // first could hang here.
    ASSERT_EQ(mkfifo((elsewhere + "/fifo").c_str(), 0600), 0);
    // The last two targets do not exist: one lacks only the file, the other its folder as well.
    for (const std::string& target :
         {elsewhere + "/fifo", elsewhere + "/folder", elsewhere + "/missing", elsewhere + "/gone/clookout.ini"}) {
        // This removes the link of the round before and not its target. In the first round there
        // is nothing to remove, which is no error.
        std::filesystem::remove(settingsPath());
        std::filesystem::create_symlink(target, settingsPath());
        loadSettings(window);
        scripted::reset();
        saveSettings();
        EXPECT_EQ(boxTexts(), (std::vector<std::string>{SETTINGS_UNWRITABLE})) << target;
        EXPECT_TRUE(std::filesystem::is_symlink(settingsPath())) << target;
    }
    // The targets must be as they were: still a FIFO, still an empty folder, and nothing created
    // where nothing was.
    EXPECT_TRUE(std::filesystem::is_fifo(elsewhere + "/fifo"));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere + "/folder"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/missing"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/gone"));
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "core/monitoring_cycle.h"
#include "storage/event_log.h"
#include "tests/support/monitor_fixture.h"

#include <csignal>
#include <filesystem>

#include <sys/resource.h>

namespace {

// Checks the bytes the event log leaves on disk and the message boxes it shows, from a plain
// append to rotation, a missing log, failed writes and a session that ends midway. A typical test
// prepares LOGFILE.DAT in the working folder, sets the shared event text, calls logEvent, then
// reads the file back and compares the boxes. The boxes are scripted, so an answer callback can
// run code while logEvent is still waiting; nested ticks, a vanishing log and the session end are
// staged that way. The stamp 03/07/93 21:05:03 holds until a test sets another clock source.
const std::string HEADER = "        Casa Lookout Log File  \r\n"
                           "\r\n"
                           "   Date      Time          Event\r\n"
                           "\r\n";

const char* const NOT_FOUND = "Logfile.dat not found. New Logfile created.";
const char* const FILE_SIZE = "Logfile.dat exceeds 45K bytes. \nLogfile.dat will be rebuilt.";

class EventLogTest : public MonitorTest {
protected:
    std::string log() const { return readFile(inWork("LOGFILE.DAT")); }

    // The text travels through the shared event text, not as an argument of logEvent, so the two
    // calls belong together and in this order.
    static void logText(const char* text)
    {
        setEventText(text);
        logEvent(window);
    }

    // A log of `size` bytes: the header and filler that ends in CR LF.
    void writeLogOfSize(std::size_t size, char filler = 'x') const
    {
        // The 71 header bytes and the closing CR LF are taken off the filler, so 46081 gives 46008
        // filler characters. The size must be at least 73, because the unsigned subtraction wraps
        // below that.
        std::string bytes = HEADER + std::string(size - HEADER.size() - 2, filler) + "\r\n";
        writeFile(inWork("LOGFILE.DAT"), bytes);
    }
};

TEST_F(EventLogTest, HeaderIsTheFour71ByteLines)
{
    createLogFile();
    EXPECT_EQ(log(), HEADER);
    // The 71 bytes are the sum of the four lines, 33 + 2 + 34 + 2. Other tests skip the header
    // with substr(71), so a changed header means changing that number too.
    EXPECT_EQ(log().size(), 71u);
}

TEST_F(EventLogTest, WorkedExampleStartWithNoLog)
{
    // The start check begins the missing log itself, header included. That is why the first event
    // below is recorded without a second box, while an event that finds the log missing is lost.
    checkLogFileAtStart(window);
    ASSERT_EQ(scripted::messageBoxes().size(), 1u);
    const auto& box = scripted::messageBoxes()[0];
    EXPECT_EQ(box.owner, window);
    EXPECT_EQ(box.text, NOT_FOUND);
    EXPECT_EQ(box.caption, "File Error");
    EXPECT_EQ(box.style, MB_OK | MB_ICONEXCLAMATION);

    logText("Casa Lookout started   ");
    EXPECT_EQ(log(), HEADER + " 03/07/93  21:05:03 \tCasa Lookout started   \r\n");
    // 71 header bytes and one 46-byte record make 117.
    EXPECT_EQ(log().size(), 117u);
    EXPECT_EQ(scripted::messageBoxes().size(), 1u);
}

TEST_F(EventLogTest, StartCheckLeavesAPresentLogAlone)
{
    // The content has no header on purpose: the start check asks only whether the log is there,
    // and neither repairs nor extends what it finds.
    writeFile(inWork("LOGFILE.DAT"), "kept as it is");
    checkLogFileAtStart(window);
    EXPECT_TRUE(scripted::messageBoxes().empty());
    EXPECT_EQ(log(), "kept as it is");
}

struct StampCase {
    // Handed to makeLocalTime in this order, with the year in full and months counted from 1.
    int year, month, day, hour, minute, second;
    // The 20 characters before the tab, with the blank at each end: 2000-01-01 at midnight gives "
    // 01/01/00  00:00:00 ", so the year keeps two digits and the hours do not turn to 12.
    const char* stamp;
};

class StampTest : public EventLogTest, public testing::WithParamInterface<StampCase> {};

TEST_P(StampTest, IsMonthDayYearAnd24HourTimeWhateverTheConventions)
{
    const StampCase c = GetParam();
    setClockSource([c] { return makeLocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second); });
    // Settings that ask for year first, a 12-hour clock and other separators. They are read in
    // before the event is logged, so a stamp that followed them would differ from the expected one
    // in each part.
    writeFile(inConfig("win.ini"), "[intl]\r\niDate=2\r\niTime=0\r\nsDate=.\r\nsTime=-\r\n");
    readIntlSettings();
    createLogFile();
    logText("Heating unit started    ");
    EXPECT_EQ(log().substr(71), std::string(c.stamp) + "\tHeating unit started   \r\n");
}

INSTANTIATE_TEST_SUITE_P(Dates, StampTest,
                         testing::Values(StampCase{2000, 1, 1, 0, 0, 0, " 01/01/00  00:00:00 "},
                                         StampCase{1999, 12, 31, 23, 59, 59, " 12/31/99  23:59:59 "},
                                         StampCase{1992, 3, 4, 14, 5, 9, " 03/04/92  14:05:09 "},
                                         StampCase{2023, 10, 9, 9, 30, 7, " 10/09/23  09:30:07 "}));

TEST_F(EventLogTest, EveryRecordIs46BytesAndKeepsTheFirst23Characters)
{
    createLogFile();
    // These are 23, 24 and 25 characters long: one that fits exactly and two whose trailing blanks
    // must be cut.
    const char* const texts[] = {"Casa Lookout stopped   ", "Temperature normal      ", "Alarm Zone 3 cleared     "};
    for (const char* text : texts)
        logText(text);
    const std::string records = log().substr(71);
    // A record is 20 stamp characters, a tab, 23 characters of text and CR LF, 46 in all. Fixed
    // lengths let the loop find record i at 46 * i.
    ASSERT_EQ(records.size(), 3u * 46u);
    for (int i = 0; i < 3; ++i) {
        const std::string record = records.substr(46 * i, 46);
        EXPECT_EQ(record.substr(0, 20), " 03/07/93  21:05:03 ");
        EXPECT_EQ(record[20], '\t');
        EXPECT_EQ(record.substr(21, 23), std::string(texts[i]).substr(0, 23));
        EXPECT_EQ(record.substr(44), "\r\n");
    }
}

TEST_F(EventLogTest, LogEventLeavesEventTextAsItWas)
{
    createLogFile();
    logText("Fire Alarm Acknowledged  ");
    // All 25 characters are still there, although the record holds only the first 23: the cut is
    // made for the record and not in the shared text.
    EXPECT_STREQ(monitorState.eventText, "Fire Alarm Acknowledged  ");
}

TEST_F(EventLogTest, SpellingOfAnExistingLogDoesNotMatter)
{
    writeFile(inWork("logfile.dat"), HEADER);
    logText("Humidifier on            ");
    // An existing log is found whatever the case of its name and is appended to under that name. A
    // second file by the usual spelling would split the log in two.
    EXPECT_FALSE(fileExists(inWork("LOGFILE.DAT")));
    EXPECT_EQ(eventsIn(readFile(inWork("logfile.dat"))), std::vector<std::string>{"Humidifier on          "});
}

// ---------------------------------------------------------------------------
// Rotation
// ---------------------------------------------------------------------------

struct RotationCase {
    // Size of the log before the event. The limit is 45 * 1024 = 46080 bytes, and a log of exactly
    // that size is still kept.
    std::size_t size;
    bool rotated;
};

class RotationTest : public EventLogTest, public testing::WithParamInterface<RotationCase> {};

TEST_P(RotationTest, OnlyALogAbove46080BytesIsRotated)
{
    // The size is judged before the record is added. A log of 46080 bytes therefore grows to 46126
    // without a box, and only an event after that would rotate it.
    writeLogOfSize(GetParam().size);
    const std::string old = log();
    ASSERT_EQ(old.size(), GetParam().size);
    logText("Panic Alarm Tripped      ");
    const std::string record = " 03/07/93  21:05:03 \tPanic Alarm Tripped    \r\n";
    if (GetParam().rotated) {
        ASSERT_EQ(scripted::messageBoxes().size(), 1u);
        const auto& box = scripted::messageBoxes()[0];
        EXPECT_EQ(box.owner, window);
        EXPECT_EQ(box.text, FILE_SIZE);
        EXPECT_EQ(box.caption, "File Size");
        EXPECT_EQ(box.style, MB_OK | MB_ICONHAND);
        // The old log becomes the backup byte for byte, and the record that set off the rotation
        // goes into the new log, not into the backup.
        EXPECT_EQ(readFile(inWork("LOGFILE.BAK")), old);
        EXPECT_EQ(log(), HEADER + record);
    } else {
        EXPECT_TRUE(scripted::messageBoxes().empty());
        EXPECT_FALSE(fileExists(inWork("LOGFILE.BAK")));
        EXPECT_EQ(log(), old + record);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RotationTest,
                         testing::Values(RotationCase{46079, false}, RotationCase{46080, false},
                                         RotationCase{46081, true}, RotationCase{60000, true}));

TEST_F(EventLogTest, ASecondRotationReplacesTheBackup)
{
    writeFile(inWork("LOGFILE.BAK"), "the generation before");
    writeLogOfSize(46081, 'a');
    const std::string first = log();
    logText("Alarm Zone 2 in alarm    ");
    EXPECT_EQ(readFile(inWork("LOGFILE.BAK")), first);

    // Overwrites the new log that the first rotation began. The other size and filler make the two
    // generations differ, so the backup shows which one it holds.
    writeLogOfSize(46100, 'b');
    const std::string second = log();
    logText("Alarm Zone 2 cleared     ");
    EXPECT_EQ(readFile(inWork("LOGFILE.BAK")), second);
    EXPECT_EQ(log().size(), 117u);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(workDir())) {
        (void)entry;
        ++files;
    }
    // Only the log and one backup remain: a rotation keeps a single older generation and leaves no
    // numbered or temporary files.
    EXPECT_EQ(files, 2u);
}

TEST_F(EventLogTest, TheRecordCarriesTheTimeTheFileSizeBoxWasClosed)
{
    writeLogOfSize(46081);
    scripted::setMessageBoxAnswer([](const scripted::MessageBoxCall&) {
        // The clock moves on while the box is open. The record must show 21:06:40 and not
        // 21:05:03, so the stamp is taken after the box is closed.
        setClockSource([] { return makeLocalTime(1993, 3, 7, 21, 6, 40); });
        return IDOK;
    });
    logText("Cooling unit started    ");
    EXPECT_EQ(log(), HEADER + " 03/07/93  21:06:40 \tCooling unit started   \r\n");
}

TEST_F(EventLogTest, ALogThatCannotBeMovedAsideGetsNoSecondHeader)
{
    writeLogOfSize(46081);
    const std::string old = log();
    // A folder with something in it stands where the backup should go, so the log can be neither
    // renamed over it nor the folder simply removed. The record then goes to the end of the
    // oversized log, which already has its header.
    std::filesystem::create_directories(inWork("LOGFILE.BAK/kept"));
    logText("Humidifier off           ");
    EXPECT_EQ(scripted::messageBoxes().size(), 1u);
    EXPECT_EQ(log(), old + " 03/07/93  21:05:03 \tHumidifier off         \r\n");
    EXPECT_TRUE(std::filesystem::is_directory(inWork("LOGFILE.BAK/kept")));
}

TEST_F(EventLogTest, ALogThatWentAwayWhileTheFileSizeBoxWasOpenIsBegunWithItsHeader)
{
    writeLogOfSize(46081);
    scripted::setMessageBoxAnswer([this](const scripted::MessageBoxCall&) {
        // The log was there when its size was checked and is gone when the box closes. The event
        // in progress is still recorded behind a new header, and no second box tells of the
        // missing file.
        std::filesystem::remove(inWork("LOGFILE.DAT"));
        return IDOK;
    });
    logText("Humidifier off           ");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{FILE_SIZE});
    EXPECT_EQ(log(), HEADER + " 03/07/93  21:05:03 \tHumidifier off         \r\n");
}

// ---------------------------------------------------------------------------
// A missing log
// ---------------------------------------------------------------------------

TEST_F(EventLogTest, ALogDeletedWhileRunningIsBegunAndThatEventIsLost)
{
    createLogFile();
    logText("Alarm Zone 4 in alarm    ");
    std::filesystem::remove(inWork("LOGFILE.DAT"));

    // The event that finds the log missing only begins a new one: the header is written and its
    // own text is dropped. The next event is recorded as usual.
    logText("Alarm Zone 4 cleared     ");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{NOT_FOUND});
    EXPECT_EQ(scripted::messageBoxes()[0].caption, "File Error");
    EXPECT_EQ(scripted::messageBoxes()[0].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(log(), HEADER);

    logText("Alarm Zone 2 in alarm    ");
    EXPECT_EQ(log(), HEADER + " 03/07/93  21:05:03 \tAlarm Zone 2 in alarm  \r\n");
}

// ---------------------------------------------------------------------------
// Calls nested inside the log's own message boxes
// ---------------------------------------------------------------------------

class NestedLogTest : public EventLogTest {
protected:
    // A tick inside the first box: zone 2, enabled and tripped, goes into alarm.
    void nestTickInFirstBox()
    {
        // The readings must be there before the tick evaluates them. Index 1 of zoneEnabled is
        // zone 2.
        pollReadings();
        monitorState.zoneEnabled[1] = 1;
        scripted::setMessageBoxAnswer([this](const scripted::MessageBoxCall&) {
            // Only the first box runs a tick. Without the count, a box opened by the tick's own
            // event would start another tick inside itself.
            if (nestedTicks++ == 0) {
                setClockSource([] { return makeLocalTime(1993, 3, 7, 21, 5, 4); });
                evaluateReadings(window);
            }
            return IDOK;
        });
    }
    int nestedTicks = 0;
};

TEST_F(NestedLogTest, ATickInsideTheFileSizeBoxRotatesNothingAndLosesNothing)
{
    writeLogOfSize(46081);
    const std::string old = log();
    nestTickInFirstBox();
    logText("Panic Alarm Tripped      ");
    EXPECT_EQ(nestedTicks, 1);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{FILE_SIZE});  // one box, one rotation
    EXPECT_EQ(readFile(inWork("LOGFILE.BAK")), old);             // the saved generation survives
    // Both records carry 21:05:04, since the outer one is stamped after its box closes. It still
    // comes first and keeps its own text, although the tick logged another event in the meantime.
    EXPECT_EQ(log(), HEADER + " 03/07/93  21:05:04 \tPanic Alarm Tripped    \r\n" +
                         " 03/07/93  21:05:04 \tAlarm Zone 2 in alarm  \r\n");
}

TEST_F(NestedLogTest, ATickInsideTheNotFoundBoxGivesOneHeaderAndKeepsItsRecord)
{
    nestTickInFirstBox();
    logText("Panic Alarm Tripped      ");
    EXPECT_EQ(nestedTicks, 1);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{NOT_FOUND});
    // The event that opened the box is lost, as with any log found missing, but the alarm raised
    // inside the box is held and written behind the single header.
    EXPECT_EQ(log(), HEADER + " 03/07/93  21:05:04 \tAlarm Zone 2 in alarm  \r\n");
}

TEST_F(NestedLogTest, HeldRecordsAreWrittenInTheOrderTheyCame)
{
    createLogFile();
    writeLogOfSize(46081);
    pollReadings();
    monitorState.zoneEnabled[1] = 1;
    monitorState.zoneEnabled[3] = 1;
    monitorState.humidityMode = 1;
    setText(monitorState.setHumidity, "50");
    // One tick raises three events while the box is open: zones 2 and 4 at indexes 1 and 3, then
    // the humidifier. They must be queued, not kept in a single slot, and follow the event that
    // opened the box.
    scripted::setMessageBoxAnswer([this](const scripted::MessageBoxCall&) {
        if (nestedTicks++ == 0)
            evaluateReadings(window);
        return IDOK;
    });
    logText("Interface Unit Alert     ");
    EXPECT_EQ(eventsIn(log()), (std::vector<std::string>{"Interface Unit Alert   ", "Alarm Zone 2 in alarm  ",
                                                         "Alarm Zone 4 in alarm  ", "Humidifier on          "}));
}

// ---------------------------------------------------------------------------
// A log that cannot be written
// ---------------------------------------------------------------------------

const char* const CANNOT_WRITE = "Logfile.dat cannot be written. Events are not being recorded.";

TEST_F(EventLogTest, ALogThatCannotBeWrittenIsReportedOnceUntilItWorksAgain)
{
    createLogFile();
    logText("Casa Lookout started   ");  // a success first
    std::filesystem::remove(inWork("LOGFILE.DAT"));
    // A folder cannot be opened for writing even by root, whereas file permissions would not stop
    // root.
    std::filesystem::create_directory(inWork("LOGFILE.DAT"));  // stops root too

    logText("Alarm Zone 2 in alarm    ");
    ASSERT_EQ(boxTexts(), std::vector<std::string>{CANNOT_WRITE});
    EXPECT_EQ(scripted::messageBoxes()[0].caption, "File Error");
    EXPECT_EQ(scripted::messageBoxes()[0].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(scripted::messageBoxes()[0].owner, window);
    logText("Alarm Zone 4 in alarm    ");
    logText("Alarm Zone 4 cleared     ");
    EXPECT_EQ(scripted::messageBoxes().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(inWork("LOGFILE.DAT")));

    std::filesystem::remove(inWork("LOGFILE.DAT"));
    logText("Alarm Zone 2 cleared     ");  // not found: a new log is begun
    logText("Humidifier on            ");
    // The two alarms and the clearing refused by the folder do not turn up here; they are dropped,
    // unlike records cut short by a full disk. "Alarm Zone 2 cleared" is spent on beginning the
    // new log.
    EXPECT_EQ(log(), HEADER + " 03/07/93  21:05:03 \tHumidifier on          \r\n");

    std::filesystem::remove(inWork("LOGFILE.DAT"));
    std::filesystem::create_directory(inWork("LOGFILE.DAT"));
    logText("Humidifier off           ");
    // The success in between arms the message again, so the second failure is told as well.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{CANNOT_WRITE, NOT_FOUND, CANNOT_WRITE}));
}

TEST_F(EventLogTest, ALogThatCannotBeBegunIsReportedAfterTheNotFoundBox)
{
    createLogFile();  // a success first
    std::filesystem::create_directory(inWork("sealed"));
    std::filesystem::current_path(inWork("sealed"));
    std::filesystem::remove(inWork("sealed"));  // the working folder is gone: nothing can be made in it
    logText("Casa Lookout started   ");
    logText("Alarm Zone 2 in alarm    ");
    // The second event finds the log missing again and says so, but the failure to write is not
    // repeated, because nothing has been written since it was told.
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{NOT_FOUND, CANNOT_WRITE, NOT_FOUND}));
    // The process must stand in an existing folder again before the fixture is torn down and other
    // tests run.
    std::filesystem::current_path(workDir());
}

// The file size limit cuts a write short, as a full disk does.
class ShortWriteTest : public EventLogTest {
protected:
    void SetUp() override
    {
        EventLogTest::SetUp();
        // Passing the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
        // it lets the write come back short or with an error, which is what the log has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
    }
    void TearDown() override
    {
        // Lifted before the base class tears down, and also when a test stopped early at a failed
        // ASSERT; the limit holds for the whole process.
        setrlimit(RLIMIT_FSIZE, &saved);
        EventLogTest::TearDown();
    }
    void limitFileSize(std::size_t bytes)
    {
        rlimit limit = saved;
        // Only the soft limit is lowered. The hard limit stays as saved, so liftLimit can raise
        // the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    void liftLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    rlimit saved{};
};

// The record waits, and goes out with the next when there is room again.
TEST_F(ShortWriteTest, ARecordCutShortIsTakenBackReportedAndWrittenWhenThereIsRoom)
{
    createLogFile();
    logText("Casa Lookout started   ");
    const std::string before = log();
    // The log has 117 bytes and the limit is 127, so 10 of the record's 46 bytes fit. They must be
    // taken off again, or the next record would start in the middle of a line.
    limitFileSize(before.size() + 10);
    logText("Alarm Zone 2 in alarm    ");
    EXPECT_EQ(log(), before);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{CANNOT_WRITE});
    logText("Alarm Zone 4 in alarm    ");  // still no room: behind the first
    EXPECT_EQ(log(), before);
    liftLimit();

    // This event sends out the two waiting records first and then its own, so the order of events
    // is kept. No new box appears.
    logText("Alarm Zone 2 cleared     ");
    EXPECT_EQ(eventsIn(log()), (std::vector<std::string>{"Casa Lookout started   ", "Alarm Zone 2 in alarm  ",
                                                         "Alarm Zone 4 in alarm  ", "Alarm Zone 2 cleared   "}));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{CANNOT_WRITE});
}

TEST_F(ShortWriteTest, AHeaderCutShortLeavesNoHalfHeader)
{
    createLogFile();  // a success first
    std::filesystem::remove(inWork("LOGFILE.DAT"));
    // 30 of the header's 71 bytes fit. A piece left behind would make the log look begun, and
    // later records would follow a broken header.
    limitFileSize(30);
    logText("Casa Lookout started   ");
    liftLimit();
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{NOT_FOUND, CANNOT_WRITE}));
    EXPECT_EQ(log(), "");
}

}  // namespace

namespace {

// The program ends (the session ends) while one of logEvent's messages is
// open: the stop sequence runs inside it and the process ends there.
class LogAtSessionEnd : public EventLogTest {
protected:
    // Runs the stop sequence inside the first box and keeps the log as it is
    // at the moment the process would end.
    void endSessionInFirstBox()
    {
        scripted::setMessageBoxAnswer([this](const scripted::MessageBoxCall&) {
            if (!ended) {
                // Set before the stop sequence, which logs an event of its own: a box opened by
                // that event must not start the sequence again.
                ended = true;
                stopMonitoring(window);
                writeHeldRecords();
                // Kept here because the test, unlike a process that ends, returns from the box,
                // and logEvent then carries on and may change the file.
                logAtEnd = log();
            }
            return IDOK;
        });
    }
    bool ended = false;
    std::string logAtEnd;
};

TEST_F(LogAtSessionEnd, TheRecordInProgressAndTheStopRecordReachTheOversizedLog)
{
    writeLogOfSize(46081);
    const std::string old = log();
    endSessionInFirstBox();
    logText("Panic Alarm Tripped      ");
    ASSERT_TRUE(ended);
    // Two records of 46 bytes on top of 46081 give 46173. The record waiting behind the box is
    // written before the stop record.
    ASSERT_EQ(logAtEnd.size(), old.size() + 2 * 46);
    EXPECT_EQ(logAtEnd.substr(0, old.size()), old);  // not rotated: nobody can answer any more
    EXPECT_EQ(eventsIn(logAtEnd.substr(old.size())),
              (std::vector<std::string>{"Panic Alarm Tripped    ", "Casa Lookout stopped   "}));
}

TEST_F(LogAtSessionEnd, AMissingLogIsBegunWithTheStopRecord)
{
    endSessionInFirstBox();
    logText("Panic Alarm Tripped      ");
    ASSERT_TRUE(ended);
    EXPECT_EQ(logAtEnd.substr(0, 71), HEADER);
    // The event that found the log missing is lost here too; the stop record, logged while the box
    // is open, is kept and gets the header before it.
    EXPECT_EQ(eventsIn(logAtEnd), std::vector<std::string>{"Casa Lookout stopped   "});
}

TEST_F(LogAtSessionEnd, NothingIsWrittenTwiceWhenNoLogMessageIsOpen)
{
    createLogFile();
    logText("Panic Alarm Tripped      ");
    // The record went out inside logEvent, so nothing is held any more and this call must add
    // nothing.
    writeHeldRecords();
    EXPECT_EQ(eventsIn(log()), std::vector<std::string>{"Panic Alarm Tripped    "});
}

}  // namespace

// SPDX-License-Identifier: MIT
// A unit unplugged for a day: the pauses between the service's tries keep
// the log to a few dozen records and at most one rotation.  The note the
// pauses are counted by, read back whole or not at all.
#include "platform/service/unit_failure_pause.h"
#include "storage/log_record.h"
#include "tests/support/temp_folder.h"

#include <sys/stat.h>

namespace {

using namespace svchost;

TEST(UnitFailurePause, DoublesFromAMinuteUpToFourHours)
{
    const struct {
        int failures;
        std::int64_t pause;
    } cases[] = {{0, 0}, {1, 60}, {2, 120}, {3, 240}, {8, 7680}, {9, 14400}, {10, 14400}, {64, 14400}};
    for (const auto& c : cases)
        EXPECT_EQ(pauseAfter(c.failures), c.pause) << c.failures;
}

// The manager restarts the service 10 s after each end; each run waits its
// pause, then takes the unit's offline limit (30 s) to find it gone, and
// logs its start, the unit's alert and its stop.
TEST(UnitFailurePause, ADayWithTheUnitUnpluggedWritesAFewDozenRecordsAndRotatesTheLogAtMostOnce)
{
    constexpr std::int64_t DAY = 24 * 60 * 60, RESTART = 10, OFFLINE_LIMIT = 30, RECORDS_A_RUN = 3;
    std::int64_t now = 1798934400;  // midnight
    const std::int64_t end = now + DAY;
    FailureNote note;
    int runs = 0;
    while (now < end) {
        now += pauseLeft(note, now);
        const std::int64_t startedAt = now;
        now += OFFLINE_LIMIT;
        note = afterFailure(note, startedAt, now);
        ++runs;
        now += RESTART;
    }
    const std::int64_t records = runs * RECORDS_A_RUN;
    EXPECT_LE(records, 48) << runs << " runs";
    const std::int64_t bytes = records * static_cast<std::int64_t>(RECORD_LENGTH);
    // Less than a whole log: from any fill, at most one rotation.
    EXPECT_LT(bytes, LOG_SIZE_LIMIT);
}

TEST(UnitFailurePause, AFailureInARowCountsOnAndAWatchedRunBeginsAgain)
{
    const FailureNote none;
    EXPECT_EQ(afterFailure(none, 1000, 1030).failures, 1);
    const FailureNote three{3, 900};
    EXPECT_EQ(afterFailure(three, 1000, 1030).failures, 4);
    EXPECT_EQ(afterFailure(three, 1000, 1000 + WATCHED_RUN_S + 1).failures, 1);
    EXPECT_EQ(afterFailure(three, 1000, 1030).endedAt, 1030);
    // What is left of the pause, and a clock set back.
    EXPECT_EQ(pauseLeft(three, 900 + 100), 140);
    EXPECT_EQ(pauseLeft(three, 900 + 240), 0);
    EXPECT_EQ(pauseLeft(three, 900 - 100000), LONGEST_PAUSE_S);
}

class FailureNoteFile : public TempFolderTest {};

TEST_F(FailureNoteFile, IsReadBackWholeAndAnythingElseIsNoNote)
{
    writeFailureNote(workDir(), FailureNote{5, 1798934400});
    EXPECT_EQ(readFile(inWork("unit-failures")), "5 1798934400\n");
    const FailureNote read = readFailureNote(workDir());
    EXPECT_EQ(read.failures, 5);
    EXPECT_EQ(read.endedAt, 1798934400);

    for (const char* garbled : {"", "5", "5 1798934400", "x 1", "0 1798934400\n", "-3 1798934400\n", "999 1798934400\n",
                                "5 1798934400\nmore"}) {
        writeFile(inWork("unit-failures"), garbled);
        EXPECT_EQ(readFailureNote(workDir()).failures, 0) << garbled;
    }
    removeFailureNote(workDir());
    EXPECT_FALSE(fileExists(inWork("unit-failures")));
    EXPECT_EQ(readFailureNote(workDir()).failures, 0);
    // A FIFO in its place neither blocks nor counts.
    ASSERT_EQ(::mkfifo(inWork("unit-failures").c_str(), 0600), 0);
    EXPECT_EQ(readFailureNote(workDir()).failures, 0);
}

}  // namespace

// SPDX-License-Identifier: MIT
// Beeps: one sound each, the sound theme's event for the beep type, each on
// a schedule a fixed spacing after the one before and never held back by the
// end of the one before, none waited for, never piling up; the display's
// bell where a sound cannot be played, and no failure without any sound
// server.
#include "tests/support/qt_host/host_test.h"

#include "platform/qt/desktop/beep_schedule.h"
#include "tests/support/sound_server.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdlib>
#include <thread>

namespace {

// A sound back end that only records: each sound stays "playing" until the
// test ends it.
struct FakeSounds {
    std::vector<std::string> started;
    std::vector<qint64> startedAtMs;
    std::vector<std::function<void(bool)>> ends;
    bool endAtOnce = false;
};

class BeepTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(pumpUntil([] { return beepsIdle(); }, 10000));
        clock.start();
        setSoundPlayer([this](const std::string& eventId, std::function<void(bool)> ended) {
            sounds.started.push_back(eventId);
            sounds.startedAtMs.push_back(clock.elapsed());
            if (sounds.endAtOnce)
                ended(true);
            sounds.ends.push_back(std::move(ended));
        });
    }
    void TearDown() override
    {
        // Whatever is still sounding ends, so the next test starts quiet.
        for (int round = 0; round < 50 && !beepsIdle(); ++round) {
            const auto ends = sounds.ends;
            for (const auto& end : ends)
                end(true);
            pumpUntil([] { return beepsIdle(); }, 200);
        }
        setSoundPlayer(nullptr);
        HostTest::TearDown();
    }

    // Ends sound `index` and waits until the next one has started (or the
    // queue is done).
    void endSound(size_t index, bool played = true)
    {
        const size_t before = sounds.started.size();
        sounds.ends.at(index)(played);
        pumpUntil([&] { return sounds.started.size() > before || beepsIdle(); }, 10000);
    }

    FakeSounds sounds;
    QElapsedTimer clock;
};

// The schedule alone, in milliseconds: a burst of three within a tick, the
// next tick's burst on time, beeps faster than the spacing dropped beyond one
// burst ahead, a dropped beep taking no place.
TEST(BeepScheduleTest, EachBeepStartsASpacingAfterTheOneBeforeAndNoneTooFarAhead)
{
    struct Ask {
        std::int64_t atMs;
        int wait;  // -1: dropped
    };
    const std::vector<std::pair<const char*, std::vector<Ask>>> cases = {
        {"three a tick, tick after tick",
         {{1000, 0}, {1000, 300}, {1000, 600}, {2000, 0}, {2001, 299}, {2001, 599}, {3000, 0}}},
        {"a burst asked while the last one still sounds", {{0, 0}, {0, 300}, {0, 600}, {100, 800}, {100, -1}}},
        {"many at once: one burst ahead, the rest dropped",
         {{0, 0}, {0, 300}, {0, 600}, {0, 900}, {0, -1}, {0, -1}, {500, 700}, {500, -1}}},
        {"a quiet spell starts afresh", {{0, 0}, {0, 300}, {60000, 0}, {60000, 300}}},
    };
    for (const auto& [what, asks] : cases) {
        qthost::BeepSchedule schedule(300, 900);
        for (size_t i = 0; i < asks.size(); ++i)
            EXPECT_EQ(schedule.plan(asks[i].atMs), asks[i].wait) << what << ", ask " << i;
    }
}

// A sound server with a long latency tells each end long after the sound was
// heard: the next beep does not wait for it.
TEST_F(BeepTest, ThreeBeepsAreThreeSoundsOnScheduleWithoutWaitingForAnyEnd)
{
    QElapsedTimer calls;
    calls.start();
    MessageBeep(0);
    MessageBeep(0);
    MessageBeep(0);
    EXPECT_LT(calls.elapsed(), 1000) << "a beep never waits for its sound";
    ASSERT_EQ(sounds.started, std::vector<std::string>{"bell"}) << "the first at once, the others on their time";

    ASSERT_TRUE(pumpUntil([&] { return sounds.started.size() == 3; }, 10000)) << "no end was told";
    EXPECT_EQ(sounds.started, std::vector<std::string>(3, "bell"));
    // Each on its time counted from the first, which starts at once: a sound
    // the loop started late does not push the next one back, so two
    // neighbours may stand closer than 0.3 s, never before their time.  (Two
    // milliseconds: the queue plans on its clock's whole milliseconds and
    // this test reads its own, and each rounds down.)
    for (size_t i = 1; i < 3; ++i)
        EXPECT_GE(sounds.startedAtMs[i] - sounds.startedAtMs[0], 300 * static_cast<qint64>(i) - 2)
            << "heard apart, not over each other";
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(sounds.started.size(), 3u);
    EXPECT_FALSE(beepsIdle()) << "three sounds not ended yet";
    for (const auto& end : sounds.ends)
        end(true);
    EXPECT_TRUE(pumpUntil([] { return beepsIdle(); }, 10000));
    EXPECT_EQ(displayBellCount(), 0) << "every sound was played";
}

TEST_F(BeepTest, EachBeepTypeHasItsSoundInTheOrderOfTheCalls)
{
    const std::vector<std::pair<UINT, std::string>> cases = {
        {0, "bell"},
        {MB_ICONEXCLAMATION, "dialog-warning"},
        {MB_ICONHAND, "dialog-error"},
        {MB_ICONASTERISK, "dialog-information"},
        {MB_ICONQUESTION, "dialog-information"},
        {0xFFFF, "bell"},
    };
    std::vector<std::string> expected;
    for (const auto& [type, eventId] : cases) {
        MessageBeep(type);
        expected.push_back(eventId);
    }
    for (size_t i = 0; i < cases.size(); ++i)
        endSound(i);
    EXPECT_EQ(sounds.started, expected);
}

TEST_F(BeepTest, ASoundThatCannotBePlayedRingsTheDisplaysBellInItsPlace)
{
    const int bellsBefore = displayBellCount();
    MessageBeep(0);
    MessageBeep(0);
    MessageBeep(0);
    endSound(0, false);
    endSound(1, true);
    endSound(2, false);
    EXPECT_TRUE(pumpUntil([] { return beepsIdle(); }, 10000));
    EXPECT_EQ(sounds.started.size(), 3u);
    EXPECT_EQ(displayBellCount(), bellsBefore + 2);
}

// Wayland gives a client no bell: a sound that cannot be played there is not
// heard, and not counted as a ring.  Runs on Wayland only: the e2e test
// WaylandSessionEnd runs it under a private weston.
TEST_F(BeepTest, OnWaylandASoundThatCannotBePlayedIsNotCountedAsARing)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        GTEST_SKIP() << "runs on Wayland (WaylandSessionEnd runs it under weston)";
    const int bellsBefore = displayBellCount();
    MessageBeep(0);
    MessageBeep(0);
    endSound(0, false);
    endSound(1, false);
    EXPECT_TRUE(pumpUntil([] { return beepsIdle(); }, 10000));
    EXPECT_EQ(sounds.started.size(), 2u);
    EXPECT_EQ(displayBellCount(), bellsBefore);
}

TEST_F(BeepTest, AnEndToldFromAnotherThreadIsHeard)
{
    const int bellsBefore = displayBellCount();
    MessageBeep(0);
    std::thread([end = sounds.ends.at(0)] { end(false); }).join();
    EXPECT_TRUE(pumpUntil([&] { return displayBellCount() == bellsBefore + 1; }, 10000));
    EXPECT_TRUE(pumpUntil([] { return beepsIdle(); }, 10000));
}

TEST_F(BeepTest, AnEndToldTwiceCountsOnce)
{
    const int bellsBefore = displayBellCount();
    MessageBeep(0);
    sounds.ends.at(0)(false);
    sounds.ends.at(0)(false);
    EXPECT_TRUE(pumpUntil([] { return beepsIdle(); }, 10000));
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(displayBellCount(), bellsBefore + 1);
}

// A fire beeps three times a tick; beeps asked faster than they are spaced
// (twenty ticks' worth at once) do not pile up sounds that would go on long
// after: the one sounding and two bursts ahead are kept, the rest dropped.
TEST_F(BeepTest, BeepsFasterThanTheirSpacingDoNotPileUp)
{
    sounds.endAtOnce = true;
    for (int tick = 0; tick < 20; ++tick) {
        MessageBeep(0);
        MessageBeep(0);
        MessageBeep(0);
    }
    EXPECT_TRUE(pumpUntil([] { return beepsIdle(); }, 10000));
    EXPECT_GE(sounds.started.size(), 7u);
    EXPECT_LT(sounds.started.size(), 12u) << "sixty asked at once";
    const size_t heard = sounds.started.size();
    MessageBeep(0);
    EXPECT_TRUE(pumpUntil([&] { return sounds.started.size() == heard + 1; }, 10000)) << "a later beep is heard again";
}

// The real back end on a real sound server whose sink has about a second of
// latency: the server tells each sound's end about a second after it
// started, yet three beeps are three sounds heard within a second (waiting
// for each end would space them over seconds).  What the sink played is
// recorded and its sounds counted.
TEST(RealSounds, ThreeBeepsAreThreeSoundsWithinASecondOnASinkWithASecondOfLatency)
{
    if (!PrivateSoundServer::toolsPresent())
        GTEST_SKIP() << "pulseaudio, parec or pactl is missing";
    if (!QFileInfo::exists("/usr/share/sounds/freedesktop/stereo/bell.oga"))
        GTEST_SKIP() << "the sound theme's bell is missing";
    constexpr int LATENCY_MS = 1000;
    constexpr std::int64_t SAMPLES_PER_MS = PrivateSoundServer::RATE / 1000;
    PrivateSoundServer server(LATENCY_MS);
    ASSERT_FALSE(server.address().empty()) << "the sound server did not start:\n" << server.log();
    ASSERT_TRUE(server.startRecording());
    // The loopback carries sound once its own buffer is full; until then
    // the recording is silence, and a second of it says the chain runs.
    ASSERT_TRUE(pumpUntil([&] { return server.recordedSamples() >= LATENCY_MS * SAMPLES_PER_MS; }, 60000))
        << server.log();
    EXPECT_GE(server.sinkLatencyUs(), 800000) << "the sink's latency is what this test is about";

    const char* const before = std::getenv("PULSE_SERVER");
    const std::string noServer = before ? before : "";
    ::setenv("PULSE_SERVER", server.address().c_str(), 1);
    setSoundPlayer(nullptr);
    ASSERT_TRUE(pumpUntil([] { return beepsIdle(); }, 10000));
    const int bellsBefore = displayBellCount();
    QElapsedTimer untilEnded;
    untilEnded.start();
    MessageBeep(0);
    MessageBeep(0);
    MessageBeep(0);
    // Every sound has been started and told its end...
    EXPECT_TRUE(pumpUntil([] { return beepsIdle(); }, 30000));
    EXPECT_GE(untilEnded.elapsed(), LATENCY_MS) << "the server tells a sound's end a latency after its start";
    // ...and what it played has come through the loopback once the
    // recording has grown by its three latencies and a margin.
    const std::int64_t endedAt = server.recordedSamples();
    EXPECT_TRUE(
        pumpUntil([&] { return server.recordedSamples() >= endedAt + 5 * LATENCY_MS * SAMPLES_PER_MS; }, 60000));
    ::setenv("PULSE_SERVER", noServer.c_str(), 1);

    // The whole recording: nothing else plays on these sinks.
    const std::vector<std::int16_t> samples = server.recorded();
    const std::vector<int> starts =
        soundStartsMs(samples, PrivateSoundServer::RATE, PrivateSoundServer::CHANNELS, 1500, 50);
    std::string heard;
    for (int start : starts)
        heard += " " + std::to_string(start);
    ASSERT_EQ(starts.size(), 3u) << "three sounds, each heard apart; heard at (ms):" << heard << " of "
                                 << samples.size() / PrivateSoundServer::CHANNELS / SAMPLES_PER_MS;
    EXPECT_LT(starts[2] - starts[0], 1000) << "the third sound starts within a second of the first;" << heard;
    EXPECT_EQ(displayBellCount(), bellsBefore) << "every sound was played";
}

// The real back end, where no sound server answers (the test runner points
// the sound system at a socket that does not exist): each beep still gives
// one ring of the display's bell, and nothing fails.
TEST(RealSounds, WithoutASoundServerEachBeepRingsTheDisplaysBell)
{
    setSoundPlayer(nullptr);
    ASSERT_TRUE(pumpUntil([] { return beepsIdle(); }, 10000));
    const int before = displayBellCount();
    QElapsedTimer clock;
    clock.start();
    MessageBeep(0);
    MessageBeep(0);
    MessageBeep(MB_ICONEXCLAMATION);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(pumpUntil([] { return beepsIdle(); }, 30000));
    EXPECT_EQ(displayBellCount(), before + 3);
}

}  // namespace

// SPDX-License-Identifier: MIT
// Beeps: one sound each, the sound theme's event for the beep type, the next
// only once the one before has ended, none waited for; the display's bell
// where a sound cannot be played, and no failure without any sound server.
#include "tests/qt_host/host_test.h"

#include <QElapsedTimer>

#include <thread>

namespace {

// A sound back end that only records: each sound stays "playing" until the
// test ends it.
struct FakeSounds {
    std::vector<std::string> started;
    std::vector<std::function<void(bool)>> ends;
};

class BeepTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(pumpUntil([] { return beepsIdle(); }, 10000));
        setSoundPlayer([this](const std::string& eventId, std::function<void(bool)> ended) {
            sounds.started.push_back(eventId);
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
};

TEST_F(BeepTest, ThreeBeepsAreThreeSoundsOneAfterTheOther)
{
    QElapsedTimer clock;
    clock.start();
    MessageBeep(0);
    MessageBeep(0);
    MessageBeep(0);
    EXPECT_LT(clock.elapsed(), 1000) << "a beep never waits for its sound";
    ASSERT_EQ(sounds.started, std::vector<std::string>{"bell"}) << "the second waits for the first to end";

    pumpPending();
    EXPECT_EQ(sounds.started.size(), 1u) << "nothing starts before the sound has ended";
    endSound(0);
    EXPECT_EQ(sounds.started.size(), 2u);
    endSound(1);
    EXPECT_EQ(sounds.started, std::vector<std::string>(3, "bell"));
    endSound(2);
    EXPECT_TRUE(pumpUntil([] { return beepsIdle(); }, 10000));
    EXPECT_EQ(sounds.started.size(), 3u);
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

TEST_F(BeepTest, AnEndToldFromAnotherThreadStartsTheNextSound)
{
    MessageBeep(0);
    MessageBeep(0);
    std::thread([end = sounds.ends.at(0)] { end(true); }).join();
    EXPECT_TRUE(pumpUntil([&] { return sounds.started.size() == 2; }, 10000));
}

TEST_F(BeepTest, AnEndToldTwiceStartsOnlyOneSound)
{
    MessageBeep(0);
    MessageBeep(0);
    MessageBeep(0);
    sounds.ends.at(0)(true);
    sounds.ends.at(0)(true);
    EXPECT_TRUE(pumpUntil([&] { return sounds.started.size() == 2; }, 10000));
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(sounds.started.size(), 2u);
}

TEST_F(BeepTest, BeepsFasterThanTheirSoundsDoNotPileUp)
{
    for (int tick = 0; tick < 20; ++tick) {
        MessageBeep(0);
        MessageBeep(0);
        MessageBeep(0);
    }
    // One sounding, two bursts waiting; the rest were dropped.
    for (size_t i = 0; i < 7; ++i) {
        ASSERT_LT(i, sounds.ends.size());
        endSound(i);
    }
    EXPECT_TRUE(pumpUntil([] { return beepsIdle(); }, 10000));
    EXPECT_EQ(sounds.started.size(), 7u);
    MessageBeep(0);
    EXPECT_EQ(sounds.started.size(), 8u) << "a later beep is heard again";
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

// SPDX-License-Identifier: MIT
#include "core/alarm_supervision.h"
#include "core/monitoring_cycle.h"
#include "platform/prompts.h"
#include "storage/event_log.h"
#include "tests/support/monitor_fixture.h"

#include <algorithm>

namespace {

// The full text of the recorded call, with the rectangle's edges 71,116,379,139 and the erase
// flag; a repaint of another area does not match it.
const char* const ZONE_ROW = "InvalidateRect(256,71,116,379,139,1)";

// Every test begins with a header-only log and one poll, which leaves zones 2 and 4 tripped. Many
// tests therefore enable or delay those zones without setting zoneTripped themselves.
class AlarmTest : public MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        createLogFile();
        pollReadings();
    }

    static void evaluate() { evaluateReadings(window); }

    // Counts exact matches among the InvalidateRect calls recorded so far, so later checks in a
    // test see a running total.
    static int invalidations(const std::string& text)
    {
        const auto all = scripted::callTexts("InvalidateRect");
        return static_cast<int>(std::count(all.begin(), all.end(), text));
    }
};

// ---------------------------------------------------------------------------
// Zone delays and alarms
// ---------------------------------------------------------------------------

TEST_F(AlarmTest, DelayedZoneGoesIntoAlarmOnThe30thTrippedTick)
{
    monitorState.zoneEnabled[1] = 1;
    monitorState.zoneDelayed[1] = 1;
    // Stops one tick short: the count is 29, and neither the alarm, the repaint nor the record may
    // have happened.
    for (int tick = 1; tick <= 29; ++tick)
        monitorTick(window);
    EXPECT_EQ(monitorState.zoneDelayCount[1], 29);
    EXPECT_EQ(monitorState.zoneInAlarm[1], 0);
    EXPECT_EQ(invalidations(ZONE_ROW), 0);
    EXPECT_TRUE(loggedEvents().empty());

    monitorTick(window);
    EXPECT_EQ(monitorState.zoneInAlarm[1], 1);
    EXPECT_EQ(invalidations(ZONE_ROW), 1);
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{"Alarm Zone 2 in alarm  "});

    // Repaint and record belong to the change into alarm, so twenty more ticks in the same state
    // add neither.
    for (int tick = 0; tick < 20; ++tick)
        monitorTick(window);
    EXPECT_EQ(invalidations(ZONE_ROW), 1);
    EXPECT_EQ(loggedEvents().size(), 1u);
}

TEST_F(AlarmTest, DelayedZoneNotEnabledCountsLikeAnEnabledOne)
{
    // zoneEnabled stays unset: with a delay of 1 the count alone decides, and the enabled flag is
    // not consulted.
    monitorState.zoneDelayed[3] = 1;
    for (int tick = 1; tick <= 30; ++tick)
        monitorTick(window);
    EXPECT_EQ(monitorState.zoneInAlarm[3], 1);
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{"Alarm Zone 4 in alarm  "});
}

TEST_F(AlarmTest, DelayCounterStopsAt32767AndTheZoneStaysInAlarm)
{
    monitorState.zoneDelayed[1] = 1;
    // Two ticks take the count from 32765 to 32767, the largest int16_t; the other three must
    // leave it there. The zone enters alarm on the first tick because the count is already past
    // 30.
    monitorState.zoneDelayCount[1] = 32765;
    for (int tick = 0; tick < 5; ++tick)
        monitorTick(window);
    EXPECT_EQ(monitorState.zoneDelayCount[1], 32767);
    EXPECT_EQ(monitorState.zoneInAlarm[1], 1);
    // Only the entry into alarm is logged; a counter that wrapped would clear it.
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{"Alarm Zone 2 in alarm  "});
}

TEST_F(AlarmTest, OneQuietTickRestartsTheDelayAndClearsTheAlarm)
{
    monitorState.zoneDelayed[1] = 1;
    for (int tick = 0; tick < 30; ++tick)
        evaluate();
    ASSERT_EQ(monitorState.zoneInAlarm[1], 1);

    // A single tick without the trip sets the count back to 0 and ends the alarm at once; the
    // delay does not apply to clearing.
    monitorState.zoneTripped[1] = 0;
    evaluate();
    EXPECT_EQ(monitorState.zoneDelayCount[1], 0);
    EXPECT_EQ(monitorState.zoneInAlarm[1], 0);
    // One repaint for entering alarm and one for leaving it.
    EXPECT_EQ(invalidations(ZONE_ROW), 2);

    monitorState.zoneTripped[1] = 1;
    // The old count of 30 must not carry over: after the reset another 29 ticks are not enough and
    // the 30th is.
    for (int tick = 0; tick < 29; ++tick)
        evaluate();
    EXPECT_EQ(monitorState.zoneInAlarm[1], 0);
    evaluate();
    EXPECT_EQ(monitorState.zoneInAlarm[1], 1);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Alarm Zone 2 in alarm  ", "Alarm Zone 2 cleared   ",
                                                        "Alarm Zone 2 in alarm  "}));
}

// The flags are numbers rather than booleans so that values other than 0 and 1 can be tried.
struct ZoneCase {
    int16_t tripped, delayed, enabled, countBefore;
    int16_t countAfter, inAlarm;
};

class ZoneAlarmRule : public AlarmTest, public testing::WithParamInterface<ZoneCase> {};

// Uses the third zone and sets all its inputs, so nothing depends on the poll. The zone starts out
// of alarm, so one record is due exactly when the case ends in alarm.
TEST_P(ZoneAlarmRule, DecidesTheZoneFromExactFlagValues)
{
    const ZoneCase& c = GetParam();
    monitorState.zoneTripped[2] = c.tripped;
    monitorState.zoneDelayed[2] = c.delayed;
    monitorState.zoneEnabled[2] = c.enabled;
    monitorState.zoneDelayCount[2] = c.countBefore;
    evaluate();
    EXPECT_EQ(monitorState.zoneDelayCount[2], c.countAfter);
    EXPECT_EQ(monitorState.zoneInAlarm[2], c.inAlarm);
    EXPECT_EQ(loggedEvents().size(), c.inAlarm == 1 ? 1u : 0u);
}

// A count survives only while tripped and delayed are both exactly 1. The last row shows it: from
// 29 one more tick would reach 30 and alarm, but tripped is 2, so the count falls to 0 and the
// zone stays quiet.
INSTANTIATE_TEST_SUITE_P(Cases, ZoneAlarmRule,
                         testing::Values(ZoneCase{1, 0, 1, 0, 0, 1},    // undelayed, enabled: at once
                                         ZoneCase{1, 0, 0, 0, 0, 0},    // neither enabled nor delayed: never
                                         ZoneCase{0, 0, 1, 0, 0, 0},    // quiet
                                         ZoneCase{1, 1, 0, 28, 29, 0},  // 29th tick
                                         ZoneCase{1, 1, 0, 29, 30, 1},  // 30th tick
                                         ZoneCase{0, 1, 1, 40, 0, 0},   // no longer tripped
                                         ZoneCase{1, 0, 2, 0, 0, 0},    // enabled 2 is not 1
                                         ZoneCase{1, 2, 1, 40, 0, 0},   // delayed 2: neither delayed nor undelayed
                                         ZoneCase{2, 0, 1, 0, 0, 0},    // tripped 2 is not 1
                                         ZoneCase{2, 1, 1, 29, 0, 0}));

TEST_F(AlarmTest, SwitchingOffTheDelayOfATrippedEnabledZoneAlarmsOnTheNextTick)
{
    monitorState.zoneEnabled[1] = 1;
    monitorState.zoneDelayed[1] = 1;
    for (int tick = 0; tick < 5; ++tick)
        evaluate();
    EXPECT_EQ(monitorState.zoneInAlarm[1], 0);
    // With the delay off the undelayed rule applies, so tripped and enabled are enough and the
    // count of 5 reached so far no longer matters.
    monitorState.zoneDelayed[1] = 0;
    evaluate();
    EXPECT_EQ(monitorState.zoneInAlarm[1], 1);
    // The zone is still tripped; losing the enabled flag alone ends the alarm.
    monitorState.zoneEnabled[1] = 0;
    evaluate();
    EXPECT_EQ(monitorState.zoneInAlarm[1], 0);
}

TEST_F(AlarmTest, TwoZonesChangingTogetherGiveOneRepaintAndTwoRecordsInZoneOrder)
{
    // Enabled in reverse on purpose: the records must follow the zone numbers, not the order of
    // the settings. Both changes fall in one evaluation and share one repaint of the row.
    monitorState.zoneEnabled[3] = 1;
    monitorState.zoneEnabled[1] = 1;
    evaluate();
    EXPECT_EQ(invalidations(ZONE_ROW), 1);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Alarm Zone 2 in alarm  ", "Alarm Zone 4 in alarm  "}));
}

TEST_F(AlarmTest, TrippedWithoutAlarmChangeDoesNotRepaint)
{
    // Zone 2 is neither enabled nor delayed here, so its trip changes while its alarm state does
    // not, and the repaint hangs on the alarm state.
    monitorState.zoneTripped[1] = 0;
    evaluate();
    monitorState.zoneTripped[1] = 1;
    evaluate();
    EXPECT_EQ(invalidations(ZONE_ROW), 0);
}

// ---------------------------------------------------------------------------
// Audible output
// ---------------------------------------------------------------------------

struct AudibleCase {
    // zoneAlarm is written to zoneEnabled[1]; it becomes an alarm within the same evaluation
    // because that zone is already tripped.
    int16_t externalInput, zoneAlarm, panicInput, fireInput, audibleOn;
    int16_t output;
};

class AudibleRule : public AlarmTest, public testing::WithParamInterface<AudibleCase> {};

// The output is 1 when the external input is exactly 1 and a zone, the panic or the fire is in
// alarm. It is worked out after the zones, so a zone that enters alarm in this tick already
// counts.
TEST_P(AudibleRule, NeedsTheExternalInputAndSomeAlarm)
{
    const AudibleCase& c = GetParam();
    monitorState.externalInput = c.externalInput;
    monitorState.zoneEnabled[1] = c.zoneAlarm;
    monitorState.panicInput = c.panicInput;
    monitorState.fireInput = c.fireInput;
    monitorState.audibleOn = c.audibleOn;
    monitorState.firePromptShown = 1;  // keep the fire box out of this
    evaluate();
    EXPECT_EQ(monitorState.audibleOutput, c.output);
}

// The first two rows show that audibleOn does not decide: set without an alarm it gives 0, and
// unset with a zone alarm the output is 1. The last two rows try the value 2, which counts neither
// as an external input nor as an alarm.
INSTANTIATE_TEST_SUITE_P(Cases, AudibleRule,
                         testing::Values(AudibleCase{1, 0, 0, 0, 1, 0}, AudibleCase{1, 1, 0, 0, 0, 1},
                                         AudibleCase{1, 0, 1, 0, 0, 1}, AudibleCase{1, 0, 0, 1, 0, 1},
                                         AudibleCase{0, 1, 1, 1, 1, 0}, AudibleCase{2, 1, 0, 0, 1, 0},
                                         AudibleCase{1, 0, 2, 2, 1, 0}));

// ---------------------------------------------------------------------------
// Panic
// ---------------------------------------------------------------------------

TEST_F(AlarmTest, APanicThatStaysIsAnnouncedOnce)
{
    monitorState.panicInput = 1;
    std::vector<std::string> loggedWhenBoxShown;
    // The log is read from inside the box, which proves that the record was written before the
    // operator answered.
    scripted::setMessageBoxAnswer([&](const scripted::MessageBoxCall&) {
        loggedWhenBoxShown = loggedEvents();
        return IDOK;
    });
    // The input stays at 1 for all 100 ticks, and only the first may beep, log and open a box.
    for (int tick = 0; tick < 100; ++tick)
        evaluate();
    EXPECT_EQ(scripted::beepCount(), 3);
    // Stops the test here if there is no box, since the next line indexes the first one.
    ASSERT_EQ(scripted::messageBoxes().size(), 1u);
    const auto& box = scripted::messageBoxes()[0];
    EXPECT_EQ(box.owner, window);
    EXPECT_EQ(box.text, " Panic Alarm Tripped !");
    EXPECT_EQ(box.caption, " Panic Alarm ");
    EXPECT_EQ(box.style, MB_OK | MB_ICONEXCLAMATION | MB_ASKS_OPERATOR) << "it waits for the operator";
    // Beeps, then the record, then the box.
    EXPECT_EQ(loggedWhenBoxShown, std::vector<std::string>{"Panic Alarm Tripped    "});
    // The match is on the start of the text, so "MessageBeep" calls are passed over and the first
    // box is found.
    const auto calls = scripted::callTexts();
    const auto boxAt =
        std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("MessageBox", 0) == 0; });
    // Guards the range below, which steps back three calls from the box and would otherwise start
    // before the list.
    ASSERT_GE(boxAt - calls.begin(), 3);
    EXPECT_EQ(std::vector<std::string>(boxAt - 3, boxAt), std::vector<std::string>(3, "MessageBeep(0)"));
    EXPECT_EQ(loggedEvents().size(), 1u);

    // A tick without the input releases the latch; the next panic is then announced in full, which
    // doubles the beeps, boxes and records.
    monitorState.panicInput = 0;
    evaluate();
    EXPECT_EQ(monitorState.panicLatched, 0);
    monitorState.panicInput = 1;
    evaluate();
    EXPECT_EQ(scripted::beepCount(), 6);
    EXPECT_EQ(scripted::messageBoxes().size(), 2u);
    EXPECT_EQ(loggedEvents().size(), 2u);
}

TEST_F(AlarmTest, APanicInsideItsOwnBoxIsNotAnnouncedAgain)
{
    // The nested ticks see the input still at 1 while the outer one waits in its box, so the latch
    // must be set before the box opens.
    monitorState.panicInput = 1;
    scripted::setMessageBoxAnswer([](const scripted::MessageBoxCall&) {
        evaluateReadings(window);
        evaluateReadings(window);
        return IDOK;
    });
    evaluate();
    EXPECT_EQ(scripted::messageBoxes().size(), 1u);
    EXPECT_EQ(scripted::beepCount(), 3);
    EXPECT_EQ(loggedEvents().size(), 1u);
}

// The latch is set before the record is logged: a tick nested inside the
// "File Size" box of that record finds the panic already announced.
TEST_F(AlarmTest, ATickInsideThePanicRecordsFileSizeBoxDoesNotAnnounceItAgain)
{
    // The log must be over the 46080-byte limit before the panic is recorded: the 71 bytes of the
    // header and the 46012 added here make 46083.
    writeFile(inWork("LOGFILE.DAT"), readFile(inWork("LOGFILE.DAT")) + std::string(46010, 'x') + "\r\n");
    monitorState.panicInput = 1;
    int nested = 0;
    scripted::setMessageBoxAnswer([&](const scripted::MessageBoxCall& box) {
        // The caption is tested first, so nested counts only "File Size" boxes, and only the first
        // of them runs a tick; the panic box runs none.
        if (box.caption == "File Size" && nested++ == 0)
            evaluateReadings(window);
        return IDOK;
    });
    evaluate();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(scripted::beepCount(), 3);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Logfile.dat exceeds 45K bytes. \nLogfile.dat will be rebuilt.",
                                                    " Panic Alarm Tripped !"}));
    // The oversized log was moved aside before the record was written, so the new log holds this
    // record alone.
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{"Panic Alarm Tripped    "});
}

// ---------------------------------------------------------------------------
// Interface-unit failure
// ---------------------------------------------------------------------------

TEST_F(AlarmTest, ATickInsideTheUnitFailureBoxDoesNotHandleItAgain)
{
    monitorState.unitNotResponding = 1;
    int boxes = 0;
    scripted::setMessageBoxAnswer([&](const scripted::MessageBoxCall&) {
        // Counting the boxes keeps a second box from nesting further ticks, so a failure of the
        // guard shows in the counts below instead of recursing without end.
        if (boxes++ == 0) {
            evaluateReadings(window);
            evaluateReadings(window);
        }
        return IDOK;
    });
    evaluate();
    EXPECT_EQ(scripted::messageBoxes().size(), 1u);
    EXPECT_EQ(scripted::beepCount(), 3);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Interface Unit Alert   ", "Casa Lookout stopped   "}));
    // One quit message for the one failure: the nested ticks must not post another.
    EXPECT_EQ(scripted::postedMessages().size(), 1u);
}

TEST_F(AlarmTest, UnitFailureLogsAlertThenStopThenTheRestOfTheTick)
{
    monitorState.unitNotResponding = 1;
    monitorState.zoneEnabled[1] = 1;   // goes into alarm this tick
    monitorState.temperatureMode = 2;  // cooling starts this tick
    // Starts the count one short of 30, so that cooling begins in this very tick and its record
    // shows the tick runs to its end.
    monitorState.temperatureCount = 29;
    setText(monitorState.setTemperature, "68");
    // A non-empty start value: the check for an empty log below can pass only if the box was
    // opened and read the log.
    std::vector<std::string> loggedWhenBoxShown{"not shown"};
    scripted::setMessageBoxAnswer([&](const scripted::MessageBoxCall&) {
        loggedWhenBoxShown = loggedEvents();
        return IDOK;
    });

    evaluate();

    ASSERT_EQ(scripted::messageBoxes().size(), 1u);
    const auto& box = scripted::messageBoxes()[0];
    EXPECT_EQ(box.owner, window);
    EXPECT_EQ(box.text, " The Interface Unit is not responding !   Program terminating. ");
    EXPECT_EQ(box.caption, " Interface Unit ");
    EXPECT_EQ(box.style, MB_OK | MB_ICONHAND | MB_ASKS_OPERATOR | MB_ENDS_RUN)
        << "it waits for the operator, and its OK ends the run";
    // The alert is logged after the box is answered, unlike the panic, whose record comes before
    // its box.
    EXPECT_TRUE(loggedWhenBoxShown.empty());
    EXPECT_EQ(scripted::callTexts()[0], "MessageBeep(0)");
    EXPECT_EQ(scripted::beepCount(), 3);

    // The stop record follows the alert directly, ahead of the zone and climate records, because
    // the failure is handled first and the tick then carries on.
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Interface Unit Alert   ", "Casa Lookout stopped   ",
                                                        "Alarm Zone 2 in alarm  ", "Cooling unit started   "}));
    ASSERT_EQ(scripted::postedMessages().size(), 1u);
    const MSG& quit = scripted::postedMessages()[0];
    EXPECT_EQ(quit.hwnd, window);
    EXPECT_EQ(quit.message, WM_QUIT);
    EXPECT_EQ(quit.wParam, 0);
    EXPECT_EQ(quit.lParam, 0);
    EXPECT_TRUE(fileExists(inConfig("clookout.ini")));  // the settings were saved

    // The flag is still set, but a further tick must add no box, no quit message and no record.
    evaluate();
    EXPECT_EQ(scripted::messageBoxes().size(), 1u);
    EXPECT_EQ(scripted::postedMessages().size(), 1u);
    EXPECT_EQ(loggedEvents().size(), 4u);
}

// ---------------------------------------------------------------------------
// Fire
// ---------------------------------------------------------------------------

class FireTest : public AlarmTest {
protected:
    // All four must be back at 0 once a fire is over, since a latch left set would keep the next
    // fire from getting its box or its records.
    static void expectLatchesClear()
    {
        EXPECT_EQ(monitorState.firePromptShown, 0);
        EXPECT_EQ(monitorState.firePromptOpen, 0);
        EXPECT_EQ(monitorState.fireAcknowledged, 0);
        EXPECT_EQ(monitorState.fireLogState, 0);
    }

    // The records of one acknowledged fire. "Fire Alarm Acknowledged" fills the 23 characters
    // exactly, so it has no padding.
    static std::vector<std::string> fireCycle()
    {
        return {"Fire Alarm Detected    ", "Fire Alarm Acknowledged", "Fire Alarm Cleared     "};
    }

    // Counts by caption, so boxes raised for other reasons do not disturb the result.
    static int fireBoxes()
    {
        int count = 0;
        for (const auto& box : scripted::messageBoxes())
            if (box.caption == "Fire Alarm Detection")
                ++count;
        return count;
    }
};

TEST_F(FireTest, ConfirmedAfterNestedTicksKeepsBeepsRecordsAndOrder)
{
    monitorState.fireInput = 1;
    monitorState.audibleOn = 1;
    // A value the flag does not take, so the check for 1 below also fails if the box never opens.
    int nestedOpen = -1;
    scripted::setMessageBoxAnswer([&](const scripted::MessageBoxCall& box) {
        EXPECT_EQ(box.text, "A Fire Alarm has been detected !");
        EXPECT_EQ(box.caption, "Fire Alarm Detection");
        EXPECT_EQ(box.style, MB_OK | MB_ICONHAND | MB_ASKS_OPERATOR) << "it waits for the operator";
        EXPECT_EQ(box.owner, window);
        nestedOpen = monitorState.firePromptOpen;
        // These ticks run while the box waits: they beep and write the detected record, but
        // firePromptOpen must keep them from opening a second box.
        evaluateReadings(window);
        evaluateReadings(window);
        return IDOK;
    });
    evaluate();
    EXPECT_EQ(nestedOpen, 1);
    EXPECT_EQ(fireBoxes(), 1);            // no second box from the nested ticks
    // Two nested ticks of three beeps each make 6. The outer tick goes on after the OK with the
    // fire acknowledged and stays silent.
    EXPECT_EQ(scripted::beepCount(), 6);  // three per nested tick, none after OK
    EXPECT_EQ(monitorState.fireAcknowledged, 1);
    // It was set to 1 above; the acknowledgement switches it off.
    EXPECT_EQ(monitorState.audibleOn, 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Fire Alarm Detected    ", "Fire Alarm Acknowledged"}));

    evaluate();  // the fire goes on, acknowledged: silent
    EXPECT_EQ(scripted::beepCount(), 6);
    EXPECT_EQ(loggedEvents().size(), 2u);

    monitorState.fireInput = 0;
    evaluate();
    EXPECT_EQ(loggedEvents(), fireCycle());
    expectLatchesClear();
}

TEST_F(FireTest, ConfirmedBeforeAnyNestedTickIsDetectedThenAcknowledged)
{
    // The box is answered at once, so no nested tick has logged the fire. The outer tick must
    // write the detected record itself, ahead of the acknowledged one, and without beeps.
    monitorState.fireInput = 1;
    evaluate();
    EXPECT_EQ(scripted::beepCount(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Fire Alarm Detected    ", "Fire Alarm Acknowledged"}));
    monitorState.fireInput = 0;
    evaluate();
    EXPECT_EQ(loggedEvents(), fireCycle());
    expectLatchesClear();
}

TEST_F(FireTest, ASecondFireGetsItsBoxAndItsRecordsAgain)
{
    for (int fire = 0; fire < 2; ++fire) {
        monitorState.fireInput = 1;
        evaluate();
        // The second evaluation of each round has the fire burning but acknowledged, and must add
        // no box and no record.
        evaluate();
        monitorState.fireInput = 0;
        evaluate();
    }
    EXPECT_EQ(fireBoxes(), 2);
    std::vector<std::string> twice = fireCycle();
    const auto again = fireCycle();
    twice.insert(twice.end(), again.begin(), again.end());
    EXPECT_EQ(loggedEvents(), twice);
    expectLatchesClear();
}

TEST_F(FireTest, AFireThatEndsWhileItsBoxIsOpenIsClearedAfterTheBox)
{
    monitorState.fireInput = 1;
    scripted::setMessageBoxAnswer([](const scripted::MessageBoxCall&) {
        evaluateReadings(window);  // still burning: detected
        // While the box is open the latches must hold: clearing them here would let the returning
        // fire open a second box on top of the first.
        monitorState.fireInput = 0;
        evaluateReadings(window);  // out, but the box is still open
        EXPECT_EQ(monitorState.firePromptShown, 1);
        monitorState.fireInput = 1;
        evaluateReadings(window);  // back while the box is open: no second box
        // The fire is out when the box is answered, so the outer tick has to log both the
        // acknowledgement and the clearing before it returns; no further tick follows.
        monitorState.fireInput = 0;
        return IDOK;
    });
    evaluate();
    EXPECT_EQ(fireBoxes(), 1);
    EXPECT_EQ(loggedEvents(), fireCycle());
    expectLatchesClear();
}

TEST_F(FireTest, ABoxThatCannotBeShownLeavesBeepsUntilTheFireEndsThenClears)
{
    // 0 is MessageBox's failure result, so nobody has acknowledged the fire.
    scripted::setMessageBoxAnswers({0});
    monitorState.fireInput = 1;
    monitorState.audibleOn = 1;
    for (int tick = 0; tick < 5; ++tick)
        evaluate();
    // The box is tried once per fire, not once per tick. With no acknowledgement all five ticks
    // beep three times, 15 in all, audibleOn keeps its value and no acknowledged record is
    // written.
    EXPECT_EQ(fireBoxes(), 1);
    EXPECT_EQ(scripted::beepCount(), 15);
    EXPECT_EQ(monitorState.audibleOn, 1);
    EXPECT_EQ(loggedEvents(), std::vector<std::string>{"Fire Alarm Detected    "});

    monitorState.fireInput = 0;
    evaluate();
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Fire Alarm Detected    ", "Fire Alarm Cleared     "}));
    expectLatchesClear();

    // A failed box does not count against the next fire, which gets its own attempt.
    monitorState.fireInput = 1;
    evaluate();
    EXPECT_EQ(fireBoxes(), 2);
}

TEST_F(FireTest, FireInputOfTwoRaisesNothing)
{
    // Like the other inputs, fire counts only at exactly 1.
    monitorState.fireInput = 2;
    evaluate();
    EXPECT_EQ(fireBoxes(), 0);
    EXPECT_EQ(scripted::beepCount(), 0);
    EXPECT_TRUE(loggedEvents().empty());
}

// ---------------------------------------------------------------------------
// Order within one tick
// ---------------------------------------------------------------------------

TEST_F(AlarmTest, OneTickLogsPanicFireZonesThenClimate)
{
    monitorState.panicInput = 1;
    monitorState.fireInput = 1;
    // Zone 4 is enabled before zone 2 so that the expected order of the records cannot come from
    // the order of these lines.
    monitorState.zoneEnabled[3] = 1;
    monitorState.zoneEnabled[1] = 1;
    monitorState.temperatureMode = 1;
    // One short of 30, so that heating starts in the same tick as the alarms.
    monitorState.temperatureCount = 29;
    setText(monitorState.setTemperature, "75");
    monitorState.humidityMode = 1;
    setText(monitorState.setHumidity, "50");
    evaluate();
    EXPECT_EQ(loggedEvents(),
              (std::vector<std::string>{"Panic Alarm Tripped    ", "Fire Alarm Detected    ", "Fire Alarm Acknowledged",
                                        "Alarm Zone 2 in alarm  ", "Alarm Zone 4 in alarm  ", "Heating unit started   ",
                                        "Humidifier on          "}));
    // The fire box comes before the panic box.
    ASSERT_EQ(scripted::messageBoxes().size(), 2u);
    // Boxes and records run in different orders: the fire box opens first, yet the panic is logged
    // ahead of the fire. Moving either step changes one of the two lists.
    EXPECT_EQ(scripted::messageBoxes()[0].caption, "Fire Alarm Detection");
    EXPECT_EQ(scripted::messageBoxes()[1].caption, " Panic Alarm ");
}

}  // namespace

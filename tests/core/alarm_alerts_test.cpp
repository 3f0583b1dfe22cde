// SPDX-License-Identifier: MIT
// Every alarm record of the log raises its desktop notification, and every
// cleared record takes it away again, at the same step of the tick.
#include "core/alarm_supervision.h"
#include "core/monitoring_cycle.h"
#include "storage/event_log.h"
#include "tests/support/monitor_fixture.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Expected and actual calls pass through this one formatter, so a case compares the id and the
// full padded text as a single string.
std::string raised(int id, const std::string& text)
{
    return "raise " + std::to_string(id) + " \"" + text + "\"";
}

// A clearing is identified by its id alone, so a text recorded with such a call would not show up
// in a comparison.
std::string cleared(int id)
{
    return "clear " + std::to_string(id);
}

// Turns the recorded desktop calls into strings in the order they were made; each call builds a
// fresh copy, so a test can keep one as a snapshot.
std::vector<std::string> alerts()
{
    std::vector<std::string> out;
    for (const auto& call : scripted::alertCalls())
        out.push_back(call.raised ? raised(call.alertId, call.text) : cleared(call.alertId));
    return out;
}

// What the desktop must have been told for the alarm records of a log, in
// the log's order; records that are no alarm (acknowledged, start, stop,
// climate) tell it nothing.
std::vector<std::string> alertsFor(const std::vector<std::string>& events)
{
    std::vector<std::string> out;
    for (const std::string& event : events) {
        // The log holds 23 characters of a text while the desktop gets all 25, so each branch
        // matches the short form and expects the long one: "Interface Unit Alert" is followed by
        // three blanks here and by five in the raised text.
        if (event == "Interface Unit Alert   ")
            out.push_back(raised(ALERT_INTERFACE_UNIT, "Interface Unit Alert     "));
        else if (event == "Panic Alarm Tripped    ")
            out.push_back(raised(ALERT_PANIC, "Panic Alarm Tripped      "));
        else if (event == "Fire Alarm Detected    ")
            out.push_back(raised(ALERT_FIRE, "Fire Alarm Detected      "));
        else if (event == "Fire Alarm Cleared     ")
            out.push_back(cleared(ALERT_FIRE));
        // Zones are numbered from 1 in the texts and from 0 in the ids: "Alarm Zone 2" belongs to
        // ALERT_ZONE + 1.
        for (int zone = 0; zone < 4; ++zone) {
            const std::string name = "Alarm Zone " + std::to_string(zone + 1);
            if (event == name + " in alarm  ")
                out.push_back(raised(ALERT_ZONE + zone, name + " in alarm    "));
            else if (event == name + " cleared   ")
                out.push_back(cleared(ALERT_ZONE + zone));
        }
    }
    return out;
}

// Starts each test with a begun log and one poll of the readings. The cases rely on that poll
// leaving zones 2 and 4 tripped: enabling zone 2 is enough to put it into alarm.
class AlertTest : public MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        createLogFile();
        pollReadings();
    }
};

// One scenario: run drives the monitor state after SetUp, and expected lists the desktop calls it
// must have produced, in order.
struct AlertCase {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> expected;
};

// GoogleTest finds this overload by its name and prints the case's name in a failure in place of
// the bytes of the struct.
void PrintTo(const AlertCase& c, std::ostream* out)
{
    *out << c.name;
}

// Evaluates the state as the case left it, with no poll in between, so that inputs set by hand
// stay in force.
void evaluate()
{
    evaluateReadings(scripted::MAIN_WINDOW);
}

const AlertCase ALERT_CASES[] = {
    {"ZoneIntoAlarmAndOut",
     [] {
         // The second evaluation finds the zone still in alarm and must not raise it again;
         // disabling the zone then clears it although it is still tripped.
         monitorState.zoneEnabled[1] = 1;
         evaluate();
         evaluate();
         monitorState.zoneEnabled[1] = 0;
         evaluate();
     },
     {raised(ALERT_ZONE + 1, "Alarm Zone 2 in alarm    "), cleared(ALERT_ZONE + 1)}},
    {"DelayedZoneOnlyAfterItsDelay",
     [] {
         monitorState.zoneEnabled[3] = 1;
         monitorState.zoneDelayed[3] = 1;
         // 29 ticks bring the delay count one short of the 30 it needs, so nothing may have been
         // raised yet; the next evaluation raises it.
         for (int tick = 0; tick < 29; ++tick)
             evaluate();
         EXPECT_TRUE(scripted::alertCalls().empty());
         evaluate();
         monitorState.zoneTripped[3] = 0;
         evaluate();
     },
     {raised(ALERT_ZONE + 3, "Alarm Zone 4 in alarm    "), cleared(ALERT_ZONE + 3)}},
    {"FireAcknowledgedAfterNestedTicksThenOut",
     [] {
         monitorState.fireInput = 1;
         // The nested evaluations run while the box is open. Neither they nor the acknowledgement
         // may add a call: the notification stays until the fire input drops.
         scripted::setMessageBoxAnswer([](const scripted::MessageBoxCall&) {
             evaluate();
             evaluate();
             return IDOK;
         });
         evaluate();
         evaluate();
         monitorState.fireInput = 0;
         evaluate();
     },
     {raised(ALERT_FIRE, "Fire Alarm Detected      "), cleared(ALERT_FIRE)}},
    {"FireWhoseBoxCannotBeShownClearsWhenItEnds",
     [] {
         // MessageBox returns 0 when it fails, so this fire is never acknowledged; its end must
         // still take the notification away.
         scripted::setMessageBoxAnswers({0});
         monitorState.fireInput = 1;
         for (int tick = 0; tick < 4; ++tick)
             evaluate();
         monitorState.fireInput = 0;
         evaluate();
     },
     {raised(ALERT_FIRE, "Fire Alarm Detected      "), cleared(ALERT_FIRE)}},
    {"PanicEachTimeItIsAnnounced",
     [] {
         // The quiet evaluation in the middle releases the latch, so the second panic is raised
         // anew. Panic has no cleared text, hence no clearing between the two.
         monitorState.panicInput = 1;
         evaluate();
         evaluate();
         monitorState.panicInput = 0;
         evaluate();
         monitorState.panicInput = 1;
         evaluate();
     },
     {raised(ALERT_PANIC, "Panic Alarm Tripped      "), raised(ALERT_PANIC, "Panic Alarm Tripped      ")}},
    {"InterfaceUnitFailureOnce",
     [] {
         monitorState.unitNotResponding = 1;
         evaluate();
         evaluate();
     },
     {raised(ALERT_INTERFACE_UNIT, "Interface Unit Alert     ")}},
    {"BurstOfFourZonesAndAFireIsOneEach",
     [] {
         // All four zones are set as tripped by hand so that the case does not depend on the poll.
         // The fire is expected first because it is handled before the zones.
         for (int zone = 0; zone < 4; ++zone) {
             monitorState.zoneEnabled[zone] = 1;
             monitorState.zoneTripped[zone] = 1;
         }
         monitorState.fireInput = 1;
         monitorState.firePromptShown = 1;  // the box was seen: the fire beeps and records
         for (int tick = 0; tick < 10; ++tick)
             evaluate();
     },
     {raised(ALERT_FIRE, "Fire Alarm Detected      "), raised(ALERT_ZONE, "Alarm Zone 1 in alarm    "),
      raised(ALERT_ZONE + 1, "Alarm Zone 2 in alarm    "), raised(ALERT_ZONE + 2, "Alarm Zone 3 in alarm    "),
      raised(ALERT_ZONE + 3, "Alarm Zone 4 in alarm    ")}},
    {"FlagsOfTwoRaiseNothing",
     [] {
         // Flags count only when exactly 1. Zone 2 is already tripped, so its enabled flag of 2 is
         // all that keeps it out of alarm.
         monitorState.zoneEnabled[1] = 2;
         monitorState.fireInput = 2;
         monitorState.panicInput = 2;
         monitorState.unitNotResponding = 2;
         evaluate();
     },
     {}},
};

class AlertCases : public AlertTest, public testing::WithParamInterface<AlertCase> {};

TEST_P(AlertCases, EachAlarmRecordIsToldOnceAndItsClearingTakesItAway)
{
    GetParam().run();
    EXPECT_EQ(alerts(), GetParam().expected);
    // The desktop hears of exactly the log's alarm records, in the log's order.
    EXPECT_EQ(alerts(), alertsFor(loggedEvents()));
}

// GoogleTest needs unique names of letters, digits or underscores here, so a new case's name must
// follow that.
INSTANTIATE_TEST_SUITE_P(Cases, AlertCases, testing::ValuesIn(ALERT_CASES),
                         [](const testing::TestParamInfo<AlertCase>& info) { return std::string(info.param.name); });

// The program ends once the unit's box is answered: the desktop hears of the
// alert while the box is still waiting.
TEST_F(AlertTest, TheInterfaceUnitAlertIsToldWhileItsBoxWaits)
{
    // Stays empty if no box opens, which makes the comparison after the evaluation fail.
    std::vector<std::string> toldDuringBox;
    scripted::setMessageBoxAnswer([&](const scripted::MessageBoxCall&) {
        toldDuringBox = alerts();
        return IDOK;
    });
    monitorState.unitNotResponding = 1;
    evaluate();
    EXPECT_EQ(toldDuringBox, std::vector<std::string>{raised(ALERT_INTERFACE_UNIT, "Interface Unit Alert     ")});
    EXPECT_EQ(alerts(), toldDuringBox);
}

// The calls that tests compare whole (drawing, boxes, beeps) stay as they were.
TEST_F(AlertTest, AlertsStayOutOfTheBookOfCalls)
{
    monitorState.zoneEnabled[1] = 1;
    evaluate();
    // Without this the loop below could pass simply because no alert had been raised.
    ASSERT_EQ(scripted::alertCalls().size(), 1u);
    for (const auto& call : scripted::callTexts())
        EXPECT_EQ(call.find("Alert"), std::string::npos) << call;
}

}  // namespace

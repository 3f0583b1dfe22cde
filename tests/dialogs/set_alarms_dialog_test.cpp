// SPDX-License-Identifier: MIT
// Set Alarms: the boxes show the stored settings, a zone's two boxes are
// coupled against the stored values, OK stores all nine, Cancel none.
#include "tests/dialogs/dialog_test.h"

#include "core/monitor_state.h"
#include "platform/qt_host.h"
#include "ui/dialogs.h"

#include <ostream>
#include <vector>

namespace {

// Sets the alarm fields of monitorState, opens SETALARM on them, clicks its boxes and checks the
// fields again once runDialog has returned. Nine fields are involved: an enabled and a delayed
// value for each of four zones, and audibleOn. The fields must be set before the dialog opens,
// because the boxes are compared with them from the start. Zones count from 1 in the box helpers
// and from 0 in the monitorState arrays, hence the zone - 1 in the checks. A table of cases covers
// how a zone's two boxes affect each other; the remaining tests cover opening, OK and Cancel.
constexpr int AUDIBLE = 214;
// The ids of the two kinds of box alternate, so Enable has the odd ones: zone 1 gives 201 and zone
// 4 gives 207.
int enableBox(int zone)
{
    return 199 + 2 * zone;
}
// The even ids, each one above its zone's Enable box: zone 1 gives 202 and zone 4 gives 208.
int delayedBox(int zone)
{
    return 200 + 2 * zone;
}

enum Box { ENABLE, DELAYED };

struct BoxState {
    UINT enable;
    UINT delayed;
};

struct CouplingCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    int16_t storedEnabled;
    int16_t storedDelayed;
    // Each click, and the two boxes as they show after it.
    std::vector<std::pair<Box, BoxState>> clicks;
    // What OK must leave in the fields, which is the state of the boxes after the last click.
    int16_t okEnabled;
    int16_t okDelayed;
};

// The rows expect two rules. Checking Delayed also checks Enable only if the stored enabled value
// is 0, and clearing Enable also clears Delayed only if the stored delayed value is 1. Take
// EnabledAndDelayed, which opens as 1, 1: clearing Enable gives 0, 0, then checking Delayed gives
// 0, 1, because the stored enabled value is still 1 although the box is now clear.
const CouplingCase COUPLING_CASES[] = {
    {"EnabledNotDelayed", 1, 0, {{DELAYED, {1, 1}}, {ENABLE, {0, 1}}}, 0, 1},
    {"NotEnabledNotDelayed", 0, 0, {{DELAYED, {1, 1}}, {ENABLE, {0, 1}}}, 0, 1},
    {"EnabledAndDelayed", 1, 1, {{ENABLE, {0, 0}}, {DELAYED, {0, 1}}}, 0, 1},
    {"NotEnabledDelayed", 0, 1, {{DELAYED, {0, 0}}, {DELAYED, {1, 1}}}, 1, 1},
    // A stored 2 is no 1: clearing Enable leaves Delayed alone.
    {"DelayedTwoIsNotOne", 1, 2, {{ENABLE, {0, 1}}}, 0, 1},
    // A stored 2 is no 0: checking Delayed does not check Enable.
    {"EnabledTwoIsNotZero", 2, 0, {{ENABLE, {0, 0}}, {DELAYED, {0, 1}}}, 0, 1},
};

// Test names carry the case's name, not its bytes.
void PrintTo(const CouplingCase& c, std::ostream* out)
{
    *out << c.name;
}

class SetAlarmsCoupling : public DialogTest, public testing::WithParamInterface<CouplingCase> {};

// The same case on all four zones in one opening: the zones do not disturb
// each other and every zone's boxes are the right pair.
TEST_P(SetAlarmsCoupling, FollowsTheStoredValues)
{
    const CouplingCase& c = GetParam();
    for (int zone = 0; zone < 4; ++zone) {
        monitorState.zoneEnabled[zone] = c.storedEnabled;
        monitorState.zoneDelayed[zone] = c.storedDelayed;
    }
    // Starts at 0 so that the later checks show that no zone click reaches the Audible box.
    monitorState.audibleOn = 0;

    const int result = runDialog("SETALARM", SETALARMMSGPROC, [&](HWND dialog) {
        for (int zone = 1; zone <= 4; ++zone) {
            int step = 0;
            for (const auto& [box, after] : c.clicks) {
                click(dialog, box == ENABLE ? enableBox(zone) : delayedBox(zone));
                ++step;
                // Both boxes are read after each click, so a change in the box that was not
                // clicked is noticed too.
                EXPECT_EQ(IsDlgButtonChecked(dialog, enableBox(zone)), after.enable)
                    << "zone " << zone << ", Enable after click " << step;
                EXPECT_EQ(IsDlgButtonChecked(dialog, delayedBox(zone)), after.delayed)
                    << "zone " << zone << ", Delayed after click " << step;
            }
            // Nothing is stored before OK.
            EXPECT_EQ(monitorState.zoneEnabled[zone - 1], c.storedEnabled);
            EXPECT_EQ(monitorState.zoneDelayed[zone - 1], c.storedDelayed);
        }
        EXPECT_EQ(IsDlgButtonChecked(dialog, AUDIBLE), 0u);
        click(dialog, IDOK);
    });

    // The dialog returns 1 for OK and 0 for Cancel.
    EXPECT_EQ(result, 1);
    for (int zone = 0; zone < 4; ++zone) {
        EXPECT_EQ(monitorState.zoneEnabled[zone], c.okEnabled) << "zone " << zone + 1;
        EXPECT_EQ(monitorState.zoneDelayed[zone], c.okDelayed) << "zone " << zone + 1;
    }
    EXPECT_EQ(monitorState.audibleOn, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetAlarmsCoupling, testing::ValuesIn(COUPLING_CASES),
                         [](const testing::TestParamInfo<CouplingCase>& info) { return info.param.name; });

using SetAlarmsDialog = DialogTest;

TEST_F(SetAlarmsDialog, OpensOnTheStoredBoxesAndOkStoresEachBox)
{
    // With the next array this gives each zone a different pair, (1,0), (0,1), (0,0) and (1,1), so
    // boxes swapped between zones or within a pair would show.
    const int16_t enabled[4] = {1, 0, 0, 1};
    const int16_t delayed[4] = {0, 1, 0, 1};
    for (int zone = 0; zone < 4; ++zone) {
        monitorState.zoneEnabled[zone] = enabled[zone];
        monitorState.zoneDelayed[zone] = delayed[zone];
    }
    monitorState.audibleOn = 1;

    const int result = runDialog("SETALARM", SETALARMMSGPROC, [&](HWND dialog) {
        for (int zone = 1; zone <= 4; ++zone) {
            EXPECT_EQ(IsDlgButtonChecked(dialog, enableBox(zone)), static_cast<UINT>(enabled[zone - 1]));
            EXPECT_EQ(IsDlgButtonChecked(dialog, delayedBox(zone)), static_cast<UINT>(delayed[zone - 1]));
        }
        EXPECT_EQ(IsDlgButtonChecked(dialog, AUDIBLE), 1u);
        click(dialog, AUDIBLE);       // audible off, touching nothing else
        // Zone 3 is stored as 0, 0; checking Enable must not bring Delayed along, which the loop
        // below checks for all zones.
        click(dialog, enableBox(3));  // zone 3 enabled
        for (int zone = 1; zone <= 4; ++zone)
            EXPECT_EQ(IsDlgButtonChecked(dialog, delayedBox(zone)), static_cast<UINT>(delayed[zone - 1]));
        click(dialog, IDOK);
    });

    EXPECT_EQ(result, 1);
    // Differs from the opening values only in zone 3. Zone 2 stays delayed but not enabled: OK
    // keeps that pair as it is.
    const int16_t expectEnabled[4] = {1, 0, 1, 1};
    for (int zone = 0; zone < 4; ++zone) {
        EXPECT_EQ(monitorState.zoneEnabled[zone], expectEnabled[zone]);
        EXPECT_EQ(monitorState.zoneDelayed[zone], delayed[zone]);
    }
    EXPECT_EQ(monitorState.audibleOn, 0);
}

// Values a hand-edited settings file can bring in show as checked boxes;
// OK brings them back to 0 or 1.
TEST_F(SetAlarmsDialog, StoredTwosShowCheckedAndOkStoresOnes)
{
    for (int zone = 0; zone < 4; ++zone) {
        monitorState.zoneEnabled[zone] = 2;
        monitorState.zoneDelayed[zone] = 2;
    }
    monitorState.audibleOn = 2;

    const int result = runDialog("SETALARM", SETALARMMSGPROC, [&](HWND dialog) {
        for (int zone = 1; zone <= 4; ++zone) {
            EXPECT_EQ(IsDlgButtonChecked(dialog, enableBox(zone)), 1u);
            EXPECT_EQ(IsDlgButtonChecked(dialog, delayedBox(zone)), 1u);
        }
        EXPECT_EQ(IsDlgButtonChecked(dialog, AUDIBLE), 1u);
        // No box was clicked, so the ones found afterwards come from OK storing what the boxes
        // show, not from a change by the operator.
        click(dialog, IDOK);
    });

    EXPECT_EQ(result, 1);
    for (int zone = 0; zone < 4; ++zone) {
        EXPECT_EQ(monitorState.zoneEnabled[zone], 1);
        EXPECT_EQ(monitorState.zoneDelayed[zone], 1);
    }
    EXPECT_EQ(monitorState.audibleOn, 1);
}

TEST_F(SetAlarmsDialog, CancelAfterClicksLeavesAllNineFields)
{
    // The twos matter here: if Cancel stored the boxes, a 2 could only come back as 0 or 1.
    const int16_t enabled[4] = {1, 0, 2, 0};
    const int16_t delayed[4] = {1, 0, 0, 2};
    for (int zone = 0; zone < 4; ++zone) {
        monitorState.zoneEnabled[zone] = enabled[zone];
        monitorState.zoneDelayed[zone] = delayed[zone];
    }
    monitorState.audibleOn = 2;

    const int result = runDialog("SETALARM", SETALARMMSGPROC, [&](HWND dialog) {
        for (int zone = 1; zone <= 4; ++zone) {
            // These clicks leave each zone's Enable box flipped. Zone 1 opens as 1, 1; clearing
            // Enable gives 0, 0, and the two clicks on Delayed give 0, 1 and then 0, 0, so storing
            // the boxes would be noticed.
            click(dialog, enableBox(zone));
            click(dialog, delayedBox(zone));
            click(dialog, delayedBox(zone));
        }
        click(dialog, AUDIBLE);
        click(dialog, IDCANCEL);
    });

    EXPECT_EQ(result, 0);
    for (int zone = 0; zone < 4; ++zone) {
        EXPECT_EQ(monitorState.zoneEnabled[zone], enabled[zone]);
        EXPECT_EQ(monitorState.zoneDelayed[zone], delayed[zone]);
    }
    EXPECT_EQ(monitorState.audibleOn, 2);
}

}  // namespace

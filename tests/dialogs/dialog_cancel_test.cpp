// SPDX-License-Identifier: MIT
// Cancel, Escape and the title-bar Close end every dialog with 0 and leave
// MonitorState as it was, whatever was clicked before.
#include "tests/dialogs/dialog_test.h"

#include "core/monitor_state.h"
#include "platform/qt_host.h"
#include "ui/dialogs.h"

#include <cstring>
#include <ostream>

namespace {

// A table pairs each dialog and its procedure with one way out and a function that clicks controls
// first. The parameterized test fills monitorState, copies it, runs the dialog with a callback
// that clicks and then closes, and afterwards checks the result and the state. A further dialog or
// way out for the same test starts with a row in the table.
enum class Way { CancelButton, Escape, TitleBarClose };

struct CancelCase {
    const char* name;
    const char* dialog;
    DLGPROC procedure;
    Way way;
    // Clicks that would change settings if the dialog were confirmed.
    void (*clicks)(HWND dialog);
};

// Test names carry the case's name, not its bytes.
void PrintTo(const CancelCase& c, std::ostream* out)
{
    *out << c.name;
}

void alarmClicks(HWND dialog)
{
    DialogTest::click(dialog, 201);
    DialogTest::click(dialog, 204);
    DialogTest::click(dialog, 214);
}

void temperatureClicks(HWND dialog)
{
    DialogTest::clickItem(dialog, 101, "75");
    DialogTest::click(dialog, 107);
}

void humidityClicks(HWND dialog)
{
    DialogTest::clickItem(dialog, 301, "55");
    DialogTest::click(dialog, 306);
}

// Keeps the row's pointer callable: the test calls clicks without a null check.
void noClicks(HWND) {}

const CancelCase CANCEL_CASES[] = {
    {"SetAlarmsCancel", "SETALARM", SETALARMMSGPROC, Way::CancelButton, alarmClicks},
    {"SetAlarmsEscape", "SETALARM", SETALARMMSGPROC, Way::Escape, alarmClicks},
    {"SetAlarmsClose", "SETALARM", SETALARMMSGPROC, Way::TitleBarClose, alarmClicks},
    {"SetTemperatureCancel", "SETTEMP", SETTEMPMSGPROC, Way::CancelButton, temperatureClicks},
    {"SetTemperatureEscape", "SETTEMP", SETTEMPMSGPROC, Way::Escape, temperatureClicks},
    {"SetTemperatureClose", "SETTEMP", SETTEMPMSGPROC, Way::TitleBarClose, temperatureClicks},
    {"SetHumidityCancel", "SETHUMID", SETHUMIDMSGPROC, Way::CancelButton, humidityClicks},
    {"SetHumidityEscape", "SETHUMID", SETHUMIDMSGPROC, Way::Escape, humidityClicks},
    {"SetHumidityClose", "SETHUMID", SETHUMIDMSGPROC, Way::TitleBarClose, humidityClicks},
    // View Settings has no Cancel button; About has no title bar either.
    {"ViewSettingsEscape", "SETUP", SETUPMSGPROC, Way::Escape, noClicks},
    {"ViewSettingsClose", "SETUP", SETUPMSGPROC, Way::TitleBarClose, noClicks},
    {"AboutEscape", "MABOUT", MABOUTMSGPROC, Way::Escape, noClicks},
};

class CancellingDialogs : public DialogTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(CancellingDialogs, EndWithZeroAndChangeNothing)
{
    const CancelCase& c = GetParam();
    monitorState.zoneEnabled[1] = 1;
    // A 2 also shows up a store that writes only 0 or 1.
    monitorState.zoneDelayed[3] = 2;
    monitorState.temperatureMode = 1;
    monitorState.humidityMode = 0;
    // Copied before the dialog opens, so a write made while it sets itself up counts as a change
    // too.
    const MonitorState before = monitorState;

    const int result = runDialog(c.dialog, c.procedure, [&](HWND dialog) {
        c.clicks(dialog);
        // There is no default: a new Way needs its case here, or the callback ends without closing
        // the dialog.
        switch (c.way) {
        case Way::CancelButton: click(dialog, IDCANCEL); break;
        case Way::Escape: pressEscape(dialog); break;
        case Way::TitleBarClose: closeFromTitleBar(dialog); break;
        }
    });

    EXPECT_EQ(result, 0);
    EXPECT_EQ(activeModalWindow(), 0);
    // Comparing bytes covers fields added later, but only data held in the struct itself, not what
    // a pointer leads to.
    EXPECT_EQ(std::memcmp(&before, &monitorState, sizeof before), 0) << "MonitorState changed";
}

// The name ends the test's full name, as in
// Ways/CancellingDialogs.EndWithZeroAndChangeNothing/AboutEscape, so it must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Ways, CancellingDialogs, testing::ValuesIn(CANCEL_CASES),
                         [](const testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

}  // namespace

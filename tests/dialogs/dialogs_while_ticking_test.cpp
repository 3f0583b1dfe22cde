// Monitoring goes on under an open dialog, and a setting confirmed with OK
// is used by the next tick.
#include "tests/dialogs/dialog_test.h"

#include "core/monitor_state.h"
#include "platform/qt_host.h"
#include "ui/dialogs.h"

#include <cstring>

namespace {

// Bounds for waiting on the once-a-second timer; never reached when all is well.
constexpr int TICKS_WAIT_MS = 30000;

const char ZONE_2_IN_ALARM[] = "\tAlarm Zone 2 in alarm  \r\n";

using DialogsWhileTicking = DialogTest;

TEST_F(DialogsWhileTicking, AlarmDelaysKeepCountingUnderAnOpenDialog)
{
    // Zone 2 is tripped by every poll; delayed, it counts one per tick.
    monitorState.zoneEnabled[1] = 1;
    monitorState.zoneDelayed[1] = 1;
    startTimer();

    runDialog("SETALARM", SETALARMMSGPROC, [&](HWND dialog) {
        EXPECT_TRUE(pumpUntil([] { return monitorState.zoneDelayCount[1] >= 2; }, TICKS_WAIT_MS))
            << "no ticks ran while the dialog was open";
        EXPECT_EQ(activeModalWindow(), dialog);
        click(dialog, IDCANCEL);
    });
}

TEST_F(DialogsWhileTicking, ZoneEnabledWithOkGoesIntoAlarmAtTheNextTick)
{
    startTimer();

    const int result = runDialog("SETALARM", SETALARMMSGPROC, [&](HWND dialog) {
        // A tick under the dialog, with zone 2 still disabled, raises nothing.
        std::strcpy(monitorState.currentTemperature, "99");
        ASSERT_TRUE(pumpUntil([] { return std::strcmp(monitorState.currentTemperature, "70") == 0; },
                              TICKS_WAIT_MS));
        EXPECT_EQ(logText().find(ZONE_2_IN_ALARM), std::string::npos);

        click(dialog, 203);  // Enable zone 2, not delayed
        EXPECT_EQ(IsDlgButtonChecked(dialog, 204), 0u);
        click(dialog, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(monitorState.zoneEnabled[1], 1);
    EXPECT_EQ(monitorState.zoneDelayed[1], 0);

    EXPECT_TRUE(pumpUntil([] { return logText().find(ZONE_2_IN_ALARM) != std::string::npos; }, TICKS_WAIT_MS))
        << logText();
    EXPECT_EQ(monitorState.zoneInAlarm[1], 1);
}

}  // namespace

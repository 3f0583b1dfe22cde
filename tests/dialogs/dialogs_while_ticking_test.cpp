// SPDX-License-Identifier: MIT
// Monitoring goes on under an open dialog, and a setting confirmed with OK
// is used by the next tick and written to the settings file at the stop.
#include "tests/dialogs/dialog_test.h"

#include "core/monitor_state.h"
#include "platform/qt_host.h"
#include "shell/application.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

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
        // A wait that fails closes the dialog too, so that the test ends.
        std::strcpy(monitorState.currentTemperature, "99");
        if (!pumpUntil([] { return std::strcmp(monitorState.currentTemperature, "70") == 0; }, TICKS_WAIT_MS)) {
            ADD_FAILURE() << "no tick ran while the dialog was open";
            click(dialog, IDCANCEL);
            return;
        }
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

struct OpenDialog {
    const char* name;
    DLGPROC procedure;
};

// Test names carry the case's name, not its bytes.
void PrintTo(const OpenDialog& c, std::ostream* out)
{
    *out << c.name;
}

const OpenDialog OPEN_DIALOGS[] = {
    {"SETALARM", SETALARMMSGPROC}, {"SETTEMP", SETTEMPMSGPROC}, {"SETHUMID", SETHUMIDMSGPROC},
    {"SETUP", SETUPMSGPROC},       {"MABOUT", MABOUTMSGPROC},
};

class TicksUnderADialog : public DialogTest, public testing::WithParamInterface<OpenDialog> {};

// The poll writes the readings again on every tick: a reading spoilt under
// the open dialog comes back only if ticks run.
TEST_P(TicksUnderADialog, GoOnWhileItIsOpen)
{
    startTimer();
    runDialog(GetParam().name, GetParam().procedure, [&](HWND dialog) {
        std::strcpy(monitorState.currentHumidity, "99");
        EXPECT_TRUE(pumpUntil([] { return std::strcmp(monitorState.currentHumidity, "40") == 0; }, TICKS_WAIT_MS))
            << "no tick ran while the dialog was open";
        EXPECT_EQ(activeModalWindow(), dialog);
        pressEscape(dialog);
    });
}

INSTANTIATE_TEST_SUITE_P(Dialogs, TicksUnderADialog, testing::ValuesIn(OPEN_DIALOGS),
                         [](const testing::TestParamInfo<OpenDialog>& info) { return info.param.name; });

// Chooses an item of the main window's menu as the operator does, from an
// event of its own, and runs drive on the dialog it opens.  Returns once the
// dialog has closed again.
bool chooseAndDrive(const QString& item, const std::function<void(HWND)>& drive)
{
    QAction* chosen = nullptr;
    for (QMenuBar* bar : widgetOf(mainWindow)->findChildren<QMenuBar*>())
        for (QAction* popup : bar->actions())
            if (popup->menu())
                for (QAction* action : popup->menu()->actions())
                    if (action->text().remove('&') == item)
                        chosen = action;
    if (!chosen) {
        ADD_FAILURE() << "no menu item " << item.toStdString();
        return false;
    }
    bool driven = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const HWND dialog = activeModalWindow();
        if (driven || dialog == 0)
            return;
        driven = true;
        drive(dialog);
    });
    watch.start(5);
    QTimer::singleShot(0, chosen, &QAction::trigger);
    return pumpUntil([&] { return driven && activeModalWindow() == 0; }, TICKS_WAIT_MS);
}

struct ConfirmedSetting {
    const char* name;
    const char* menuItem;
    void (*drive)(HWND dialog);
    // Lines the settings file holds after the stop.
    std::vector<std::string> written;
};

// Test names carry the case's name, not its bytes.
void PrintTo(const ConfirmedSetting& c, std::ostream* out)
{
    *out << c.name;
}

const ConfirmedSetting CONFIRMED_SETTINGS[] = {
    {"SetAlarms",
     "Set Alarms",
     [](HWND dialog) {
         DialogTest::click(dialog, 205);  // zone 3 enabled
         DialogTest::click(dialog, 208);  // zone 4 delayed, which enables it too
         DialogTest::click(dialog, 214);  // audible on
         DialogTest::click(dialog, IDOK);
     },
     {"alarm3Set=1", "alarm4Set=1", "alarm4Delay=1", "alarm3Delay=0", "audibleon=1"}},
    {"SetTemperature",
     "Set Temperature",
     [](HWND dialog) {
         DialogTest::click(dialog, 107);  // Cool
         DialogTest::doubleClickItem(dialog, 101, "75");
     },
     {"sTemper=75", "cTemper=2"}},
    {"SetHumidity",
     "Set Humidity",
     [](HWND dialog) {
         DialogTest::clickItem(dialog, 301, "55");
         DialogTest::click(dialog, 306);  // Controlled
         DialogTest::click(dialog, IDOK);
     },
     {"sHumidity=55", "cHumidity=2"}},
};

class SettingConfirmedFromTheMenu : public DialogTest, public testing::WithParamInterface<ConfirmedSetting> {};

TEST_P(SettingConfirmedFromTheMenu, IsWrittenAtTheStop)
{
    const ConfirmedSetting& c = GetParam();
    ASSERT_TRUE(chooseAndDrive(QString::fromLatin1(c.menuItem), c.drive)) << "the dialog did not close";

    // Closing the main window runs the stop sequence, which saves the settings.
    PostMessage(mainWindow, WM_CLOSE, 0, 0);
    ASSERT_TRUE(pumpUntil([] { return mainWindow == 0; }, TICKS_WAIT_MS));
    const std::string settings = readFile(inConfig("clookout.ini"));
    for (const std::string& line : c.written)
        EXPECT_NE(settings.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << settings;
}

// A run that ends without its stop (the display's connection cut) keeps what
// the operator confirmed; the stop then writes the very same file.
TEST_P(SettingConfirmedFromTheMenu, IsOnDiskOnceConfirmedAndTheStopLeavesTheFileTheSame)
{
    const ConfirmedSetting& c = GetParam();
    ASSERT_TRUE(chooseAndDrive(QString::fromLatin1(c.menuItem), c.drive)) << "the dialog did not close";
    const std::string confirmed = readFile(inConfig("clookout.ini"));
    for (const std::string& line : c.written)
        EXPECT_NE(confirmed.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << confirmed;

    PostMessage(mainWindow, WM_CLOSE, 0, 0);
    ASSERT_TRUE(pumpUntil([] { return mainWindow == 0; }, TICKS_WAIT_MS));
    EXPECT_EQ(readFile(inConfig("clookout.ini")), confirmed);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SettingConfirmedFromTheMenu, testing::ValuesIn(CONFIRMED_SETTINGS),
                         [](const testing::TestParamInfo<ConfirmedSetting>& info) { return info.param.name; });

}  // namespace

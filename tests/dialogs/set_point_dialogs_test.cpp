// SPDX-License-Identifier: MIT
// Set Temperature and Set Humidity: the list of set points, the mode
// buttons, and what OK, Cancel and a double click store.
#include "tests/dialogs/dialog_test.h"

#include "core/monitor_state.h"
#include "platform/qt_host.h"
#include "ui/dialogs.h"

#include <QListWidget>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs one set of checks on two dialogs that pick a set point from a list and a mode from three
// buttons, with a row of data describing each dialog. The rows point into monitorState: a test
// stores its starting values there, opens the dialog with runDialog, acts on it inside the
// callback and reads the same fields back after runDialog returns. The starting values must be in
// place before that call, because the selection and the checked button follow them on opening. A
// result of 1 means OK and 0 means Cancel. What a double click does differs between the dialogs,
// so it has separate tests at the end.
struct SetPointDialog {
    // Passed to runDialog and also used as the test name's suffix, so it must be unique and hold
    // letters, digits or underscores alone.
    const char* name;
    DLGPROC procedure;
    int list;
    // The list runs from lowest to lowest + count - 1: 50 to 90 for temperature and 20 to 70 for
    // humidity. Every item therefore has two digits and fits the set point.
    int lowest;
    int count;
    // A pointer to the whole array, not to its first character, so that sizeof *setPoint stays 3
    // and store() can bind to it.
    char (*setPoint)[3];
    int16_t* mode;
    // The mode buttons in the order they are set and tested, with their modes.
    int buttons[3];
    // modes[i] belongs to buttons[i]. The order is not the same in both dialogs: mode 0 is the
    // third button for temperature but the second for humidity.
    int16_t modes[3];
    bool doubleClickCloses;
    // The controls Tab visits from the list, in order; 0 stands for the
    // checked mode button.
    int tabOrder[4];
};

// The rows are constant but what they point to is not: tests write through setPoint and mode into
// the live state.
const SetPointDialog SET_POINT_DIALOGS[] = {
    {"SETTEMP",
     SETTEMPMSGPROC,
     101,
     50,
     41,
     &monitorState.setTemperature,
     &monitorState.temperatureMode,
     {106, 107, 108},
     {1, 2, 0},
     true,
     {101, IDOK, IDCANCEL, 0}},
    {"SETHUMID",
     SETHUMIDMSGPROC,
     301,
     20,
     51,
     &monitorState.setHumidity,
     &monitorState.humidityMode,
     {304, 305, 306},
     {1, 0, 2},
     false,
     {301, 0, IDOK, IDCANCEL}},
};

// Test names carry the case's name, not its bytes.
void PrintTo(const SetPointDialog& c, std::ostream* out)
{
    *out << c.name;
}

// Takes the array by reference so that sizeof gives 3; with a plain pointer it would give the size
// of the pointer.
void store(char (&setPoint)[3], const char* text)
{
    // The precision cuts the text to two characters, which leaves the third byte for the
    // terminator.
    std::snprintf(setPoint, sizeof setPoint, "%.2s", text);
}

// Gives an empty string when no item or more than one is selected, so a comparison with an
// expected item fails instead of reading the front of an empty list. The list must not be null.
std::string selectedText(QListWidget* list)
{
    const auto selected = list->selectedItems();
    return selected.size() == 1 ? selected.front()->text().toStdString() : std::string();
}

class SetPointDialogs : public DialogTest, public testing::WithParamInterface<SetPointDialog> {
protected:
    // A mode without a button, such as 3 or -1, gives 0. No button has that id, so expectChecked()
    // then demands that all three are clear.
    int buttonOfMode(int16_t mode) const
    {
        for (int i = 0; i < 3; ++i)
            if (GetParam().modes[i] == mode)
                return GetParam().buttons[i];
        return 0;
    }
    // Looks at all three buttons, so a second one left checked fails as well. Pass 0 to expect
    // none.
    void expectChecked(HWND dialog, int checkedButton) const
    {
        for (int button : GetParam().buttons)
            EXPECT_EQ(IsDlgButtonChecked(dialog, button), button == checkedButton ? 1u : 0u) << "button " << button;
    }
    std::string item(int value) const { return std::to_string(value); }
};

TEST_P(SetPointDialogs, ListHoldsEveryValueInOrderAndOpensOnTheStoredOne)
{
    const SetPointDialog& d = GetParam();
    // 68 for temperature and 38 for humidity, which puts the expected index at 18 in both lists.
    const int stored = d.lowest + 18;
    store(*d.setPoint, item(stored).c_str());

    runDialog(d.name, d.procedure, [&](HWND dialog) {
        QListWidget* list = listOf(dialog, d.list);
        ASSERT_NE(list, nullptr);
        // Must hold before the loop, since item(i) is null past the end of the list. A failed
        // ASSERT leaves the callback alone; the test body still goes on after runDialog.
        ASSERT_EQ(list->count(), d.count);
        for (int i = 0; i < d.count; ++i)
            EXPECT_EQ(list->item(i)->text().toStdString(), item(d.lowest + i));
        // The selection is read twice, through the list box message and from the widget, so the
        // two views must agree.
        EXPECT_EQ(SendDlgItemMessage(dialog, d.list, LB_GETCURSEL, 0, 0), 18);
        EXPECT_EQ(selectedText(list), item(stored));
        click(dialog, IDCANCEL);
    });
}

// The cases the operator meets: "68" opens on index 18 of the temperature
// list, "40" on index 20 of the humidity list.
using SetPointLists = DialogTest;

// Control ids and values are written out here, so this test does not depend on the rows of
// SET_POINT_DIALOGS.
TEST_F(SetPointLists, OpenOnTheirStoredValues)
{
    store(monitorState.setTemperature, "68");
    runDialog("SETTEMP", SETTEMPMSGPROC, [&](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessage(dialog, 101, LB_GETCURSEL, 0, 0), 18);
        EXPECT_EQ(selectedText(listOf(dialog, 101)), "68");
        click(dialog, IDCANCEL);
    });
    store(monitorState.setHumidity, "40");
    runDialog("SETHUMID", SETHUMIDMSGPROC, [&](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessage(dialog, 301, LB_GETCURSEL, 0, 0), 20);
        EXPECT_EQ(selectedText(listOf(dialog, 301)), "40");
        click(dialog, IDCANCEL);
    });
}

TEST_P(SetPointDialogs, StoredValueOutsideTheListOpensWithNoSelectionAndOkKeepsIt)
{
    const SetPointDialog& d = GetParam();
    // The first two lie just past each end: "49" and "91" for temperature, "19" and "71" for
    // humidity. None is longer than two characters, so store() keeps each whole and the comparison
    // after OK is exact.
    const std::string outside[] = {item(d.lowest - 1), item(d.lowest + d.count), "xx", "", "-5"};
    for (const std::string& value : outside) {
        SCOPED_TRACE("stored \"" + value + "\"");
        store(*d.setPoint, value.c_str());
        const int result = runDialog(d.name, d.procedure, [&](HWND dialog) {
            QListWidget* list = listOf(dialog, d.list);
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(list->selectedItems().isEmpty());
            EXPECT_EQ(SendDlgItemMessage(dialog, d.list, LB_GETCURSEL, 0, 0), LB_ERR);
            click(dialog, IDOK);
        });
        EXPECT_EQ(result, 1);
        // With nothing selected, OK must leave the field alone and not overwrite it with an empty
        // text.
        EXPECT_EQ(std::string(*d.setPoint), value);
    }
}

TEST_P(SetPointDialogs, ModeButtonsOpenOnTheStoredModeAndOkWithoutClicksKeepsIt)
{
    const SetPointDialog& d = GetParam();
    // 3 and -1 have no button: the dialog opens with all three clear, and OK must not turn "none
    // checked" into a mode.
    const int16_t modes[] = {0, 1, 2, 3, -1};
    for (int16_t mode : modes) {
        SCOPED_TRACE("stored mode " + std::to_string(mode));
        *d.mode = mode;
        runDialog(d.name, d.procedure, [&](HWND dialog) {
            expectChecked(dialog, buttonOfMode(mode));
            click(dialog, IDOK);
        });
        EXPECT_EQ(*d.mode, mode);
    }
}

TEST_P(SetPointDialogs, AModeButtonClearsTheOthersAndOkChangesOnlyTheMode)
{
    const SetPointDialog& d = GetParam();
    // 55 or 25, a value inside the list, so that OK has a real selection that it must store back
    // unchanged.
    store(*d.setPoint, item(d.lowest + 5).c_str());
    for (int last = 0; last < 3; ++last) {
        SCOPED_TRACE("last click on button " + std::to_string(d.buttons[last]));
        *d.mode = 3;
        const int result = runDialog(d.name, d.procedure, [&](HWND dialog) {
            expectChecked(dialog, 0);
            // Every button once, ending on the one the case names.
            for (int i = 1; i <= 3; ++i) {
                // Starts after the last button and wraps round to it: for last = 0 the clicks go
                // to buttons 1, 2 and 0.
                const int button = d.buttons[(last + i) % 3];
                click(dialog, button);
                expectChecked(dialog, button);
            }
            // Clicks change the buttons alone; the stored mode waits for OK.
            EXPECT_EQ(*d.mode, 3) << "stored before OK";
            click(dialog, IDOK);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(*d.mode, d.modes[last]);
        EXPECT_EQ(std::string(*d.setPoint), item(d.lowest + 5));
    }
}

// OK tests the buttons in their order and a later checked one overrides an
// earlier (the program can leave several checked; a click never does).
TEST_P(SetPointDialogs, OkTakesTheModeOfTheLastCheckedButtonInOrder)
{
    const SetPointDialog& d = GetParam();
    // lastChecked is an index into both buttons and modes, not a control id.
    struct Checked {
        bool first, second, third;
        int lastChecked;
    };
    // The first row ends on index 1, which is mode 2 for temperature and mode 0 for humidity.
    const Checked cases[] = {
        {true, true, false, 1}, {true, false, true, 2}, {false, true, true, 2}, {true, true, true, 2}};
    for (const Checked& c : cases) {
        SCOPED_TRACE("checked " + std::to_string(c.first) + std::to_string(c.second) + std::to_string(c.third));
        *d.mode = 3;
        runDialog(d.name, d.procedure, [&](HWND dialog) {
            // CheckDlgButton sets one button and leaves its neighbours as they are, which is how
            // several can be checked at once. The bool passes as 0 or 1, unchecked or checked.
            CheckDlgButton(dialog, d.buttons[0], c.first);
            CheckDlgButton(dialog, d.buttons[1], c.second);
            CheckDlgButton(dialog, d.buttons[2], c.third);
            click(dialog, IDOK);
        });
        EXPECT_EQ(*d.mode, d.modes[c.lastChecked]);
    }
}

TEST_P(SetPointDialogs, AClickedItemIsStoredByOkOnly)
{
    const SetPointDialog& d = GetParam();
    store(*d.setPoint, item(d.lowest + 10).c_str());
    // 80 against a stored 60 for temperature, 50 against 30 for humidity, so the two values cannot
    // be confused.
    const std::string picked = item(d.lowest + 30);

    const int result = runDialog(d.name, d.procedure, [&](HWND dialog) {
        clickItem(dialog, d.list, picked.c_str());
        settle();
        EXPECT_EQ(selectedText(listOf(dialog, d.list)), picked);
        EXPECT_EQ(std::string(*d.setPoint), item(d.lowest + 10)) << "stored before OK";
        click(dialog, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::string(*d.setPoint), picked);
}

// The pick lives for one opening: a pick made before Cancel is not stored
// by the OK of the next opening.
TEST_P(SetPointDialogs, PickCancelReopenOkKeepsTheStoredValue)
{
    const SetPointDialog& d = GetParam();
    const std::string stored = item(d.lowest + 18);
    const std::string picked = item(d.lowest + 25);
    store(*d.setPoint, stored.c_str());
    const int16_t storedMode = d.modes[0];
    *d.mode = storedMode;

    const int cancelled = runDialog(d.name, d.procedure, [&](HWND dialog) {
        clickItem(dialog, d.list, picked.c_str());
        // The second button's mode differs from the stored first one, so a mode that leaked
        // through Cancel would show.
        click(dialog, d.buttons[1]);
        click(dialog, IDCANCEL);
    });
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(std::string(*d.setPoint), stored);
    EXPECT_EQ(*d.mode, storedMode);

    const int confirmed = runDialog(d.name, d.procedure, [&](HWND dialog) {
        // The new opening must select the stored value (68 or 38), not the abandoned pick (75 or
        // 45).
        EXPECT_EQ(selectedText(listOf(dialog, d.list)), stored);
        click(dialog, IDOK);
    });
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(std::string(*d.setPoint), stored);
    EXPECT_EQ(*d.mode, storedMode);
}

// The set point holds two characters: a longer pick is cut, never run past
// the field.  (The lists hold two-character items; a third item is added
// to the live list to make the longer pick.)
TEST_P(SetPointDialogs, ALongerPickIsCutToTwoCharacters)
{
    const SetPointDialog& d = GetParam();
    // 50 or 20: neither is "10", so the final value can come from the long pick alone.
    store(*d.setPoint, item(d.lowest).c_str());
    const int16_t storedMode = d.modes[2];
    *d.mode = storedMode;

    const int result = runDialog(d.name, d.procedure, [&](HWND dialog) {
        SendDlgItemMessage(dialog, d.list, LB_ADDSTRING, 0, static_cast<LPCSTR>("100"));
        doubleClickItem(dialog, d.list, "100");
        // Where the double click has already ended the dialog, there is no OK left to click.
        if (!d.doubleClickCloses)
            click(dialog, IDOK);
    });

    EXPECT_EQ(result, 1);
    // strnlen stops at the field's three bytes, so a missing terminator gives a longer string and
    // a failed comparison, not a read past the field.
    EXPECT_EQ(std::string(*d.setPoint, strnlen(*d.setPoint, sizeof *d.setPoint)), "10");
    EXPECT_EQ((*d.setPoint)[2], '\0');
    EXPECT_EQ(*d.mode, storedMode);
}

// Real key presses on the dialog's window reach the focused control.  Tab
// runs round the list, OK, Cancel and the checked mode button in template
// order, checking nothing; the arrows move and check within the three mode
// buttons only; Tab leaves them and Shift+Tab comes back to the checked one.
TEST_P(SetPointDialogs, TheKeyboardReachesTheCheckedModeAndChangesIt)
{
    const SetPointDialog& d = GetParam();
    for (int checked = 0; checked < 3; ++checked) {
        SCOPED_TRACE("stored mode of button " + std::to_string(d.buttons[checked]));
        *d.mode = d.modes[checked];
        // Both wrap round the group: with the third button checked, next is the first and
        // afterNext the second.
        const int next = d.buttons[(checked + 1) % 3];
        const int afterNext = d.buttons[(checked + 2) % 3];
        // Filled inside the callback and compared after the dialog has closed.
        std::vector<int> round;
        std::vector<int> inGroup;
        std::vector<int> checkedInGroup;
        int leftFor = 0;
        int cameBackTo = 0;
        const int result = runDialog(d.name, d.procedure, [&](HWND dialog) {
            QWidget* window = control(dialog, d.list)->window();
            // Turns the focused widget back into its control id, or 0 when the focus is on none of
            // these six.
            auto focusedId = [&] {
                for (int id : {d.list, d.buttons[0], d.buttons[1], d.buttons[2], IDOK, IDCANCEL})
                    if (window->focusWidget() == control(dialog, id))
                        return id;
                return 0;
            };
            auto checkedButton = [&] {
                for (int button : d.buttons)
                    if (IsDlgButtonChecked(dialog, button))
                        return button;
                return 0;
            };
            // The key goes to the window, not to a control, so the focus decides who receives it.
            // Events settle before the new focus is read.
            auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
                QTest::keyClick(window->windowHandle(), key, modifiers);
                settle();
                return focusedId();
            };
            round.push_back(focusedId());
            for (int i = 0; i < 4; ++i)
                round.push_back(press(Qt::Key_Tab));
            EXPECT_EQ(checkedButton(), d.buttons[checked]) << "Tab checks nothing";
            // The arrows need the focus on the checked button. After the full round that takes
            // four more Tabs for temperature and one for humidity; the limit of 12 ends the loop
            // if the focus never gets there.
            while (focusedId() != d.buttons[checked] && round.size() < 12)
                round.push_back(press(Qt::Key_Tab));
            for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
                inGroup.push_back(press(key));
                checkedInGroup.push_back(checkedButton());
            }
            leftFor = press(Qt::Key_Tab);
            // The arrows ended on next, so this must return there and not to the button that was
            // checked at the opening.
            cameBackTo = press(Qt::Key_Tab, Qt::ShiftModifier);
            // Enter on a mode button is the dialog's OK.
            QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        });
        EXPECT_EQ(result, 1);
        std::vector<int> tabRound;
        for (int id : d.tabOrder)
            tabRound.push_back(id == 0 ? d.buttons[checked] : id);
        tabRound.push_back(d.list);
        // Drops the extra Tabs made to reach the mode button. A round that is too short stays
        // short and fails.
        round.resize(std::min<size_t>(round.size(), tabRound.size()));
        EXPECT_EQ(round, tabRound);
        EXPECT_EQ(inGroup, (std::vector<int>{next, afterNext, next}));
        EXPECT_EQ(checkedInGroup, (std::vector<int>{next, afterNext, next}));
        const auto mode = std::find(std::begin(d.tabOrder), std::end(d.tabOrder), 0);
        // The stop after the mode button: OK for humidity; for temperature the mode button comes
        // last, so Tab wraps to the list.
        EXPECT_EQ(leftFor, mode + 1 == std::end(d.tabOrder) ? d.list : *(mode + 1));
        EXPECT_EQ(cameBackTo, next);
        EXPECT_EQ(*d.mode, d.modes[(checked + 1) % 3]);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SetPointDialogs, testing::ValuesIn(SET_POINT_DIALOGS),
                         [](const testing::TestParamInfo<SetPointDialog>& info) { return info.param.name; });

using SetTemperatureDialog = DialogTest;

TEST_F(SetTemperatureDialog, DoubleClickStoresThePickAndClosesAsOk)
{
    store(monitorState.setTemperature, "68");
    // Starts on mode 1, so the 2 expected at the end must come from the click on 107.
    monitorState.temperatureMode = 1;

    const int result = runDialog("SETTEMP", SETTEMPMSGPROC, [&](HWND dialog) {
        click(dialog, 107);  // Cool
        doubleClickItem(dialog, 101, "75");
    });

    EXPECT_EQ(result, 1);
    EXPECT_EQ(activeModalWindow(), 0);
    EXPECT_STREQ(monitorState.setTemperature, "75");
    EXPECT_EQ(monitorState.temperatureMode, 2);
}

using SetHumidityDialog = DialogTest;

TEST_F(SetHumidityDialog, DoubleClickPicksAndTheDialogStaysOpenUntilOk)
{
    store(monitorState.setHumidity, "50");
    monitorState.humidityMode = 2;

    const int result = runDialog("SETHUMID", SETHUMIDMSGPROC, [&](HWND dialog) {
        doubleClickItem(dialog, 301, "55");
        settle();
        // Checked after the events have settled, so that a close still on its way would be
        // noticed.
        EXPECT_EQ(activeModalWindow(), dialog) << "the double click closed the dialog";
        EXPECT_STREQ(monitorState.setHumidity, "50");
        EXPECT_EQ(selectedText(listOf(dialog, 301)), "55");
        click(dialog, IDOK);
    });

    EXPECT_EQ(result, 1);
    EXPECT_STREQ(monitorState.setHumidity, "55");
    EXPECT_EQ(monitorState.humidityMode, 2);
}

}  // namespace

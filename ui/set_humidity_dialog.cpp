// Set Humidity: the humidity set point, picked from a list of 20 to 70, and
// the humidifier mode (On, Off, Controlled).
#include "core/monitor_state.h"
#include "ui/dialog_placement.h"
#include "ui/dialog_procedure.h"
#include "ui/dialogs.h"
#include "ui/digit_text.h"

#include <cstdio>

namespace {

constexpr int HUMIDITY_LIST = 301;
constexpr int ON_BUTTON = 304;
constexpr int OFF_BUTTON = 305;
constexpr int CONTROLLED_BUTTON = 306;
constexpr int LOWEST_HUMIDITY = 20;
constexpr int HUMIDITY_COUNT = 51;

// The text picked in the list during this opening; empty until the list is used.
char humidityPick[4];

void fillDialog(HWND dialog)
{
    humidityPick[0] = '\0';

    HWND list = GetDlgItem(dialog, HUMIDITY_LIST);
    for (int i = 0; i < HUMIDITY_COUNT; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", LOWEST_HUMIDITY + i);
        SendMessage(list, LB_ADDSTRING, 0, static_cast<LPCSTR>(text));
    }
    // A stored value outside the list gives an index outside it: no selection.
    const int n = decimalValue(monitorState.setHumidity);
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(n - LOWEST_HUMIDITY), 0);

    const int16_t mode = monitorState.humidityMode;
    checkRadioGroup(dialog, RadioGroup{{ON_BUTTON, 0, 0}}, mode == 1 ? ON_BUTTON : 0);
    checkRadioGroup(dialog, RadioGroup{{OFF_BUTTON, 0, 0}}, mode == 0 ? OFF_BUTTON : 0);
    checkRadioGroup(dialog, RadioGroup{{CONTROLLED_BUTTON, 0, 0}}, mode == 2 ? CONTROLLED_BUTTON : 0);
}

// A double click picks like a single one; the dialog stays open.
void listNotification(LPARAM lParam)
{
    const UINT code = HIWORD(static_cast<DWORD>(lParam));
    if (code != LBN_SELCHANGE && code != LBN_DBLCLK)
        return;
    HWND list = LOWORD(static_cast<DWORD>(lParam));
    const LRESULT index = SendMessage(list, LB_GETCURSEL, 0, 0);
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), static_cast<LPSTR>(humidityPick));
}

// OK: a later checked button overrides an earlier one; none leaves the mode.
void storeSettings(HWND dialog)
{
    if (IsDlgButtonChecked(dialog, ON_BUTTON))
        monitorState.humidityMode = 1;
    if (IsDlgButtonChecked(dialog, OFF_BUTTON))
        monitorState.humidityMode = 0;
    if (IsDlgButtonChecked(dialog, CONTROLLED_BUTTON))
        monitorState.humidityMode = 2;
    if (humidityPick[0] != '\0')
        copyDigitText(monitorState.setHumidity, humidityPick);
}

void controlCommand(HWND dialog, WPARAM id, LPARAM lParam)
{
    switch (id) {
    case HUMIDITY_LIST:
        listNotification(lParam);
        break;
    case ON_BUTTON:
    case OFF_BUTTON:
    case CONTROLLED_BUTTON: {
        const int16_t button = static_cast<int16_t>(id);
        checkRadioGroup(dialog, RadioGroup{{button, 0, 0}}, button);
        break;
    }
    default:
        break;
    }
}

}  // namespace

BOOL SETHUMIDMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const DialogBehaviour behaviour = {fillDialog, storeSettings, controlCommand};
    return handleDialogMessage(behaviour, dialog, message, wParam, lParam);
}

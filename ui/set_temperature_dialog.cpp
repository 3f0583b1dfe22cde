// Set Temperature: the heating and cooling set point, picked from a list of
// 50 to 90, and the mode (Heat, Cool, Off).
#include "core/monitor_state.h"
#include "ui/dialog_placement.h"
#include "ui/dialog_procedure.h"
#include "ui/dialogs.h"
#include "ui/digit_text.h"

#include <cstdio>

namespace {

constexpr int TEMPERATURE_LIST = 101;
constexpr int HEAT_BUTTON = 106;
constexpr int COOL_BUTTON = 107;
constexpr int OFF_BUTTON = 108;
constexpr int LOWEST_TEMPERATURE = 50;
constexpr int TEMPERATURE_COUNT = 41;

// The text picked in the list during this opening; empty until the list is used.
char temperaturePick[4];

void fillDialog(HWND dialog)
{
    temperaturePick[0] = '\0';

    HWND list = GetDlgItem(dialog, TEMPERATURE_LIST);
    for (int i = 0; i < TEMPERATURE_COUNT; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", LOWEST_TEMPERATURE + i);
        SendMessage(list, LB_ADDSTRING, 0, static_cast<LPCSTR>(text));
    }
    // A stored value outside the list gives an index outside it: no selection.
    const int n = decimalValue(monitorState.setTemperature);
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(n - LOWEST_TEMPERATURE), 0);

    const int16_t mode = monitorState.temperatureMode;
    checkRadioGroup(dialog, RadioGroup{{HEAT_BUTTON, 0, 0}}, mode == 1 ? HEAT_BUTTON : 0);
    checkRadioGroup(dialog, RadioGroup{{COOL_BUTTON, 0, 0}}, mode == 2 ? COOL_BUTTON : 0);
    checkRadioGroup(dialog, RadioGroup{{OFF_BUTTON, 0, 0}}, mode == 0 ? OFF_BUTTON : 0);
}

void listNotification(HWND dialog, LPARAM lParam)
{
    const UINT code = HIWORD(static_cast<DWORD>(lParam));
    if (code != LBN_SELCHANGE && code != LBN_DBLCLK)
        return;
    HWND list = LOWORD(static_cast<DWORD>(lParam));
    const LRESULT index = SendMessage(list, LB_GETCURSEL, 0, 0);
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), static_cast<LPSTR>(temperaturePick));
    // A double click picks and closes as OK.
    if (code == LBN_DBLCLK)
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
}

// OK: a later checked button overrides an earlier one; none leaves the mode.
void storeSettings(HWND dialog)
{
    if (IsDlgButtonChecked(dialog, HEAT_BUTTON))
        monitorState.temperatureMode = 1;
    if (IsDlgButtonChecked(dialog, COOL_BUTTON))
        monitorState.temperatureMode = 2;
    if (IsDlgButtonChecked(dialog, OFF_BUTTON))
        monitorState.temperatureMode = 0;
    if (temperaturePick[0] != '\0')
        copyDigitText(monitorState.setTemperature, temperaturePick);
}

void controlCommand(HWND dialog, WPARAM id, LPARAM lParam)
{
    switch (id) {
    case TEMPERATURE_LIST:
        listNotification(dialog, lParam);
        break;
    case HEAT_BUTTON:
    case COOL_BUTTON:
    case OFF_BUTTON: {
        const int16_t button = static_cast<int16_t>(id);
        checkRadioGroup(dialog, RadioGroup{{button, 0, 0}}, button);
        break;
    }
    default:
        break;
    }
}

}  // namespace

BOOL SETTEMPMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const DialogBehaviour behaviour = {fillDialog, storeSettings, controlCommand};
    return handleDialogMessage(behaviour, dialog, message, wParam, lParam);
}

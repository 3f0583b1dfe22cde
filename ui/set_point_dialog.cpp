// SPDX-License-Identifier: MIT
#include "ui/set_point_dialog.h"

#include "core/monitor_state.h"
#include "ui/dialog_placement.h"
#include "ui/digit_text.h"

#include <cstdio>

namespace {

// Runs a dialog that offers a list of numbers and three mode buttons, with all that differs
// between dialogs taken from a SetPointDialog. Opening clears the pick buffer, a list selection
// copies its text there, and only storing writes the set point and mode, so Cancel leaves both as
// they were.
RadioGroup groupOf(int button)
{
    return RadioGroup{{static_cast<int16_t>(button), 0, 0}};
}

}  // namespace

void fillSetPointDialog(const SetPointDialog& form, HWND dialog)
{
    (*form.pick)[0] = '\0';

    HWND list = GetDlgItem(dialog, form.listId);
    for (int i = 0; i < form.valueCount; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", form.lowestValue + i);
        SendMessage(list, LB_ADDSTRING, 0, static_cast<LPCSTR>(text));
    }
    // A stored value outside the list gives an index outside it: no selection.
    const int n = decimalValue(*form.setPoint);
    // The index is the distance from the lowest value: 45 in a list starting at 20 selects index
    // 25.
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(n - form.lowestValue), 0);

    for (int b = 0; b < 3; ++b) {
        const int button = form.modeButtons[b];
        // Passing 0 matches no button, so a button whose mode is not the stored one is unchecked.
        checkRadioGroup(dialog, groupOf(button), static_cast<int16_t>(*form.mode == form.buttonModes[b] ? button : 0));
    }
}

void storeSetPointDialog(const SetPointDialog& form, HWND dialog)
{
    // A later checked button overrides an earlier one; none leaves the mode.
    for (int b = 0; b < 3; ++b)
        if (IsDlgButtonChecked(dialog, form.modeButtons[b]))
            *form.mode = form.buttonModes[b];
    // An empty pick means the list was not used, and the set point stays.
    if ((*form.pick)[0] != '\0')
        copyDigitText(*form.setPoint, *form.pick);
}

void setPointDialogCommand(const SetPointDialog& form, HWND dialog, WPARAM id, LPARAM lParam)
{
    if (id == form.listId) {
        const UINT code = HIWORD(static_cast<DWORD>(lParam));
        if (code != LBN_SELCHANGE && code != LBN_DBLCLK)
            return;
        HWND list = LOWORD(static_cast<DWORD>(lParam));
        const LRESULT index = SendMessage(list, LB_GETCURSEL, 0, 0);
        // LB_GETTEXT does not check the buffer's size, so the list texts must fit the pick with
        // their terminator.
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), static_cast<LPSTR>(*form.pick));
        if (code == LBN_DBLCLK && form.doubleClickClosesAsOk)
            PostMessage(dialog, WM_COMMAND, IDOK, 0);
        return;
    }
    for (const int button : form.modeButtons)
        if (id == button)
            checkRadioGroup(dialog, groupOf(button), static_cast<int16_t>(button));
}

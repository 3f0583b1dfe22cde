// SPDX-License-Identifier: MIT
// Placing a dialog over the middle of the main window, and checking one
// button of a small table of buttons.
#include "ui/dialog_placement.h"

#include "shell/application.h"

void centerDialog(HWND dialog, int16_t yOffset)
{
    RECT dialogRect;
    GetWindowRect(dialog, &dialogRect);
    const int16_t width = static_cast<int16_t>(dialogRect.right - dialogRect.left);
    const int16_t height = static_cast<int16_t>(dialogRect.bottom - dialogRect.top);

    // Always the main window, whatever the dialog's owner.
    RECT clientRect;
    GetClientRect(mainWindow, &clientRect);
    POINT centre;
    centre.x = static_cast<int16_t>(static_cast<int16_t>(clientRect.right - clientRect.left) / 2);
    centre.y = static_cast<int16_t>(static_cast<int16_t>(clientRect.bottom - clientRect.top) / 2);
    ClientToScreen(mainWindow, &centre);

    const int16_t newLeft = static_cast<int16_t>(centre.x - width / 2);
    int16_t newTop = static_cast<int16_t>(centre.y - height / 2);
    if (yOffset != 0)
        newTop = static_cast<int16_t>(newTop + yOffset);

    // Same size; the dialog is not yet shown, so nothing needs repainting.
    MoveWindow(dialog, newLeft, newTop, width, height, FALSE);
}

int16_t checkRadioGroup(HWND dialog, const RadioGroup& group, int16_t checkedId)
{
    for (const int16_t entry : group.ids) {
        if (entry == 0)
            continue;
        if (entry == checkedId)
            CheckDlgButton(dialog, checkedId, 1);
        else
            CheckDlgButton(dialog, entry, 0);
    }
    return checkedId;
}

// SPDX-License-Identifier: MIT
#include "ui/dialog_procedure.h"

#include "ui/dialog_placement.h"

// Routes the dialog messages to the caller's hooks, skipping any that are null. WM_CLOSE is posted
// back as an IDCANCEL command, so closing and Cancel share one exit. Under OK, store runs before
// EndDialog, while the controls can still be read.
BOOL handleDialogMessage(const DialogBehaviour& behaviour, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        centerDialog(dialog, 0);
        if (behaviour.fill)
            behaviour.fill(dialog);
        return TRUE;

    case WM_CLOSE: PostMessage(dialog, WM_COMMAND, IDCANCEL, 0); return TRUE;

    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            if (behaviour.store)
                behaviour.store(dialog);
            EndDialog(dialog, 1);
            break;
        case IDCANCEL: EndDialog(dialog, 0); break;
        default:
            if (behaviour.command)
                behaviour.command(dialog, wParam, lParam);
            break;
        }
        return TRUE;
    }
    return FALSE;
}

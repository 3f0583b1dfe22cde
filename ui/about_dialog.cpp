// SPDX-License-Identifier: MIT
// About: the product name, the release and the icon, all from the template.
#include "ui/dialog_procedure.h"
#include "ui/dialogs.h"

BOOL MABOUTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const DialogBehaviour behaviour = {nullptr, nullptr, nullptr};
    return handleDialogMessage(behaviour, dialog, message, wParam, lParam);
}

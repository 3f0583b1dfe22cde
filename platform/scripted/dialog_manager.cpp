// SPDX-License-Identifier: MIT
// The dialog manager on the scripted host: no dialog is ever shown.  The calls
// record what they were given and return a harmless value.
#include "platform/scripted/recorder.h"

using namespace scripted;

DLGPROC MakeProcInstance(DLGPROC procedure, HINSTANCE)
{
    return procedure;
}

void FreeProcInstance(DLGPROC) {}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC)
{
    if (IS_INTRESOURCE(templateName))
        record("DialogBox", instance, static_cast<unsigned>(reinterpret_cast<uintptr_t>(templateName)), owner);
    else
        record("DialogBox", instance, Text{textOf(templateName, -1)}, owner);
    return -1;  // no dialog could be made
}

void EndDialog(HWND dialog, int result)
{
    record("EndDialog", dialog, result);
}

HWND GetLastActivePopup(HWND owner)
{
    // A scripted box is answered before its call returns: none stays open.
    return owner;
}

HWND GetDlgItem(HWND dialog, int id)
{
    (void)dialog;
    (void)id;
    return 0;
}

LONG SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    record("SendDlgItemMessage", dialog, id, Hex{message}, wParam, static_cast<long>(lParam));
    return 0;
}

LONG SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPCSTR text)
{
    record("SendDlgItemMessage", dialog, id, Hex{message}, wParam, Text{textOf(text, -1)});
    return 0;
}

LONG SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPSTR buffer)
{
    record("SendDlgItemMessage", dialog, id, Hex{message}, wParam);
    if (buffer)
        buffer[0] = '\0';
    return 0;
}

void CheckDlgButton(HWND dialog, int id, UINT check)
{
    record("CheckDlgButton", dialog, id, check);
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    (void)dialog;
    (void)id;
    return 0;
}

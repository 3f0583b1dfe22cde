// About: the product name, the release and the icon, all from the template.
#include "ui/dialog_placement.h"
#include "ui/dialogs.h"

BOOL MABOUTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        centerDialog(dialog, 0);
        return TRUE;

    case WM_CLOSE:
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        return TRUE;

    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            EndDialog(dialog, 1);
            break;
        case IDCANCEL:
            EndDialog(dialog, 0);
            break;
        default:
            break;
        }
        return TRUE;
    }
    return FALSE;
}

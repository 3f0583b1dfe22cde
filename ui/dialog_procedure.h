// SPDX-License-Identifier: MIT
// The message handling every dialog has: placed over the main window and
// filled when it opens, Close acting as Cancel, OK storing what the dialog
// stores and ending it with 1, Cancel ending it with 0 and nothing else.
#pragma once

#include "platform/winapi.h"

struct DialogBehaviour {
    void (*fill)(HWND dialog);                               // after centring; may be null
    void (*store)(HWND dialog);                              // under OK; may be null
    void (*command)(HWND dialog, WPARAM id, LPARAM lParam);  // the dialog's own controls; may be null
};

// Handles WM_INITDIALOG, WM_CLOSE and WM_COMMAND (TRUE); FALSE for the rest.
BOOL handleDialogMessage(const DialogBehaviour& behaviour, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

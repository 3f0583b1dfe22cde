// SPDX-License-Identifier: MIT
// What Set Temperature and Set Humidity share: a set point picked from a list
// of two-digit values and a mode from three radio buttons.  Each dialog
// describes its own values, controls and fields.
#pragma once

#include "platform/winapi.h"

#include <cstdint>

struct SetPointDialog {
    int listId;
    int lowestValue;  // the value at index 0
    int valueCount;
    char (*setPoint)[3];     // the stored set point
    int16_t* mode;           // the stored mode
    int modeButtons[3];      // in the order they are set at opening and tested at OK
    int16_t buttonModes[3];  // the mode each of them stands for
    char (*pick)[4];         // the text picked during this opening
    bool doubleClickClosesAsOk;
};

// WM_INITDIALOG after centring: empties the pick, fills the list, selects the
// stored set point and checks the button of the stored mode.
void fillSetPointDialog(const SetPointDialog& form, HWND dialog);
// IDOK: the mode of the checked buttons (a later one overriding), and the
// pick when there is one.
void storeSetPointDialog(const SetPointDialog& form, HWND dialog);
// The list's notifications and the mode buttons' commands.
void setPointDialogCommand(const SetPointDialog& form, HWND dialog, WPARAM id, LPARAM lParam);

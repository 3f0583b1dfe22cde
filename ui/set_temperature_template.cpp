// SPDX-License-Identifier: MIT
// The dialog template SETTEMP (Set Temperature).  Rectangles are in dialog units.
// Heat, the first mode button, is a tab stop, on purpose and unlike the
// template the dialog was drawn from, which left the mode buttons out of
// the Tab order: Tab reaches the checked mode and the arrows move within the
// three, so an operator without a mouse can change the mode.  The style bit
// changes nothing drawn.
#include "ui/dialogs.h"

const DialogTemplate SETTEMP_TEMPLATE = {
    "SETTEMP",
    0x90C800C0,
    9,
    18,
    206,
    146,
    "Temperature Control",
    "Helv",
    10,
    {
        {101, "listbox", "", 25, 43, 40, 88, 0x50A10003},
        {102, "static", "Set", 34, 19, 20, 8, 0x50020000},
        {103, "static", "Temperature", 23, 30, 46, 8, 0x50020000},
        {1, "button", "OK", 143, 62, 40, 14, 0x50010000},
        {2, "button", "Cancel", 143, 92, 40, 14, 0x50010000},
        {106, "button", "Heat", 75, 42, 39, 15, 0x50030009},
        {107, "button", "Cool", 75, 70, 39, 15, 0x50000009},
        {108, "button", "Off", 75, 98, 39, 15, 0x50000009},
    },
};

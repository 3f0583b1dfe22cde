// SPDX-License-Identifier: MIT
// The dialog template SETTEMP (Set Temperature).  Rectangles are in dialog units.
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
        {106, "button", "Heat", 75, 42, 39, 15, 0x50020009},
        {107, "button", "Cool", 75, 70, 39, 15, 0x50000009},
        {108, "button", "Off", 75, 98, 39, 15, 0x50000009},
    },
};

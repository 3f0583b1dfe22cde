// SPDX-License-Identifier: MIT
// The dialog template SETHUMID (Set Humidity).  Rectangles are in dialog units.
// The three mode buttons' group begins at the static 303.  On, the first mode
// button, is a tab stop, and OK begins a group of its own that ends the
// modes' group, on purpose and unlike the template the dialog was drawn
// from, which left the mode buttons out of the Tab order: Tab reaches the
// checked mode and the arrows move within the three (not on to OK and
// Cancel), so an operator without a mouse can change the mode.  The style
// bits change nothing drawn.
#include "ui/dialogs.h"

const DialogTemplate SETHUMID_TEMPLATE = {
    "SETHUMID",
    0x90C800C0,
    9,
    18,
    206,
    146,
    "Humidity Control",
    "Helv",
    10,
    {
        {301, "listbox", "", 25, 43, 40, 88, 0x50A10003},
        {302, "static", "Set", 34, 19, 20, 8, 0x50020000},
        {303, "static", "Humidity", 23, 30, 46, 8, 0x50020000},
        {304, "button", "On", 75, 42, 50, 15, 0x50010009},
        {305, "button", "Off", 75, 70, 50, 15, 0x50000009},
        {306, "button", "Controlled", 75, 98, 50, 15, 0x50000009},
        {1, "button", "OK", 135, 63, 40, 14, 0x50030000},
        {2, "button", "Cancel", 136, 92, 40, 14, 0x50010000},
    },
};

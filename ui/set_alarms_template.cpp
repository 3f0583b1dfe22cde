// SPDX-License-Identifier: MIT
// The dialog template SETALARM (Set Alarms).  Rectangles are in dialog units.
#include "ui/dialogs.h"

// Lays out the dialog whose boxes set_alarms_dialog.cpp fills and reads by control id, so the ids
// here and the arithmetic there must change together. Zone k has its Enable box at 199 + 2k and
// its Delayed box at 200 + 2k: zone 3 uses 205 and 206. Id 214 is the audible box, while 1 and 2
// are the IDOK and IDCANCEL that handleDialogMessage acts on.
const DialogTemplate SETALARM_TEMPLATE = {
    "SETALARM",
    0x90C800C0,
    30,
    36,
    205,
    138,
    "Alarm Control",
    "Helv",
    10,
    {
        {201, "button", "Enable", 13, 59, 40, 10, 0x50010003},
        {202, "button", "Delayed", 13, 80, 40, 10, 0x50010003},
        {203, "button", "Enable", 60, 59, 40, 10, 0x50010003},
        {204, "button", "Delayed", 60, 80, 40, 10, 0x50010003},
        {205, "button", "Enable", 111, 59, 40, 10, 0x50010003},
        {206, "button", "Delayed", 111, 80, 40, 10, 0x50010003},
        {207, "button", "Enable", 157, 59, 40, 10, 0x50010003},
        {208, "button", "Delayed", 157, 80, 40, 10, 0x50010003},
        {209, "static", "Zone 1", 22, 41, 28, 8, 0x50020000},
        {210, "static", "Zone 2", 62, 41, 24, 8, 0x50020000},
        {211, "static", "Zone 3", 111, 41, 28, 8, 0x50020000},
        {212, "static", "Zone 4", 158, 42, 28, 8, 0x50020000},
        {213, "static", "Alarm Controls", 68, 16, 64, 8, 0x50020000},
        {1, "button", "OK", 10, 107, 40, 14, 0x50010000},
        {2, "button", "Cancel", 78, 107, 40, 14, 0x50010000},
        {214, "button", "Audible", 157, 109, 40, 10, 0x50010003},
    },
};

// SPDX-License-Identifier: MIT
// The dialog template MABOUT (About).  It has no caption bar, so its caption
// is not shown.  The icon control names the icon resource WARDEN1.
#include "ui/dialogs.h"

const DialogTemplate MABOUT_TEMPLATE = {
    "MABOUT",
    0x904000C0,
    126,
    23,
    103,
    185,
    "About Casa Lookout",
    "COURIER",
    10,
    {
        {402, "static", "Casa Lookout", 28, 25, 55, 15, 0x50020000},
        {1, "button", "OK", 29, 159, 40, 14, 0x50010000},
        {406, "static", "warden1", 41, 124, 14, 20, 0x50000003},
        {401, "static", "  Release 1.0   ", 17, 104, 70, 8, 0x50020000},
    },
};

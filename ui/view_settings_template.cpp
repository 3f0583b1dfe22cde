// SPDX-License-Identifier: MIT
// The dialog template SETUP (View Settings).  Rectangles are in dialog units.
// The value fields 114 to 125 start as blanks and are filled when it opens.
#include "ui/dialogs.h"

const DialogTemplate SETUP_TEMPLATE = {
    "SETUP",
    0x90C800C0,
    6,
    18,
    235,
    168,
    "View Settings",
    "HELV",
    8,
    {
        {101, "static", "Setup Information", 90, 10, 76, 9, 0x50020000},
        {102, "static", "Set Temperature:", 15, 45, 61, 8, 0x50020000},
        {103, "static", "Current temperature:", 15, 55, 71, 8, 0x50020000},
        {104, "static", "Set Humidity:", 131, 45, 46, 8, 0x50020000},
        {105, "static", "Current Humidity:", 131, 55, 58, 8, 0x50020000},
        {106, "static", "Temperature Mode:", 15, 65, 66, 10, 0x50020000},
        {107, "static", "Humidity Mode:", 131, 65, 52, 8, 0x50020000},
        {108, "static", "Alarms Enabled:", 15, 96, 56, 8, 0x50020000},
        {109, "static", "Alarms Delayed:", 15, 106, 56, 8, 0x50020000},
        {110, "static", "Alarms Tripped:", 15, 116, 53, 9, 0x50020000},
        {111, "static", "Audible Mode:", 131, 96, 50, 8, 0x50020000},
        {1, "button", "OK", 95, 142, 40, 14, 0x50010000},
        {112, "static", "External Input:", 131, 106, 50, 8, 0x50020000},
        {113, "static", "Audible Output:", 131, 116, 52, 8, 0x50020000},
        {114, "static", "   ", 91, 45, 20, 8, 0x50020002},
        {115, "static", "   ", 91, 55, 20, 8, 0x50020002},
        {116, "static", "        ", 81, 65, 30, 8, 0x50020002},
        {117, "static", "        ", 81, 96, 30, 8, 0x50020002},
        {118, "static", "        ", 81, 106, 30, 8, 0x50020002},
        {119, "static", "        ", 81, 116, 30, 8, 0x50020002},
        {120, "static", "   ", 198, 45, 20, 8, 0x50020002},
        {121, "static", "   ", 198, 55, 20, 8, 0x50020002},
        {122, "static", "        ", 188, 65, 30, 8, 0x50020002},
        {123, "static", "        ", 188, 96, 30, 8, 0x50020002},
        {124, "static", "        ", 188, 106, 30, 8, 0x50020002},
        {125, "static", "        ", 188, 116, 30, 8, 0x50020002},
    },
};

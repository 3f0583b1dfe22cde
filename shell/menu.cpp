// SPDX-License-Identifier: MIT
// The menu WARDEN1 of the main window.
#include "shell/application.h"
#include "shell/resources.h"

const MenuTemplate WARDEN1_MENU = {
    "WARDEN1",
    {
        {"Main", {{"View Log", IDM_VIEWLOG}, {"View Settings", IDM_VIEWSETTINGS}, {"Exit", IDM_EXIT}}},
        {"Settings", {{"Set Alarms", IDM_SETALARM}, {"Set Temperature", IDM_SETTEMP}, {"Set Humidity", IDM_SETHUMID}}},
        {"Help", {{"Contents", IDM_HELPINDEX}, {"About", IDM_ABOUT}}},
    },
};

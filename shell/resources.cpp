// SPDX-License-Identifier: MIT
// Everything the platform finds by name: the menu, the dialog templates, the
// string table and the icon.
#include "shell/resources.h"
#include "shell/application.h"
#include "ui/dialogs.h"

const AppResources& applicationResources()
{
    static const AppResources resources = {
        {&WARDEN1_MENU},
        {&SETALARM_TEMPLATE, &SETTEMP_TEMPLATE, &SETHUMID_TEMPLATE, &SETUP_TEMPLATE, &MABOUT_TEMPLATE},
        {
            {IDS_REGISTERFAILED, "Error registering window class"},
            {IDS_CREATEFAILED, "Window creation failed!"},
        },
        {&WARDEN1_ICON},
    };
    return resources;
}

// SPDX-License-Identifier: MIT
// Set Alarms: enable and delay each of the four zones and switch the audible
// alarm.  The boxes show the stored settings; OK writes all nine back.
#include "core/monitor_state.h"
#include "ui/dialog_placement.h"
#include "ui/dialog_procedure.h"
#include "ui/dialogs.h"

namespace {

constexpr int ZONE_COUNT = 4;
constexpr int AUDIBLE_BOX = 214;

// Zone k (1 to 4) has its Enable box at 199 + 2k and its Delayed box at 200 + 2k.
constexpr int enableBox(int zone)
{
    return 199 + 2 * zone;
}
constexpr int delayedBox(int zone)
{
    return 200 + 2 * zone;
}

void fillBoxes(HWND dialog)
{
    for (int zone = 1; zone <= ZONE_COUNT; ++zone) {
        SendDlgItemMessage(dialog, enableBox(zone), BM_SETCHECK,
                           static_cast<WPARAM>(monitorState.zoneEnabled[zone - 1]), 0);
        SendDlgItemMessage(dialog, delayedBox(zone), BM_SETCHECK,
                           static_cast<WPARAM>(monitorState.zoneDelayed[zone - 1]), 0);
    }
    SendDlgItemMessage(dialog, AUDIBLE_BOX, BM_SETCHECK, static_cast<WPARAM>(monitorState.audibleOn), 0);
}

void storeBoxes(HWND dialog)
{
    for (int zone = 1; zone <= ZONE_COUNT; ++zone) {
        monitorState.zoneEnabled[zone - 1] =
            static_cast<int16_t>(SendDlgItemMessage(dialog, enableBox(zone), BM_GETCHECK, 0, 0));
        monitorState.zoneDelayed[zone - 1] =
            static_cast<int16_t>(SendDlgItemMessage(dialog, delayedBox(zone), BM_GETCHECK, 0, 0));
    }
    monitorState.audibleOn = static_cast<int16_t>(SendDlgItemMessage(dialog, AUDIBLE_BOX, BM_GETCHECK, 0, 0));
}

// The coupling of a zone's two boxes.  Both rules look at the settings as
// stored when the dialog opened, not at the other box as it is now.
void coupleBoxes(HWND dialog, int id)
{
    for (int zone = 1; zone <= ZONE_COUNT; ++zone) {
        if (id == enableBox(zone)) {
            if (IsDlgButtonChecked(dialog, id) == 0 && monitorState.zoneDelayed[zone - 1] == 1)
                SendDlgItemMessage(dialog, delayedBox(zone), BM_SETCHECK, 0, 0);
            return;
        }
        if (id == delayedBox(zone)) {
            if (IsDlgButtonChecked(dialog, id) == 1 && monitorState.zoneEnabled[zone - 1] == 0)
                SendDlgItemMessage(dialog, enableBox(zone), BM_SETCHECK, 1, 0);
            return;
        }
    }
}

}  // namespace

BOOL SETALARMMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The audible box needs nothing beyond its own change.
    static const DialogBehaviour behaviour = {fillBoxes, storeBoxes,
                                              [](HWND box, WPARAM id, LPARAM) { coupleBoxes(box, id); }};
    return handleDialogMessage(behaviour, dialog, message, wParam, lParam);
}

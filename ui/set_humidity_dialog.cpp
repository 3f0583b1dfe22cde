// SPDX-License-Identifier: MIT
// Set Humidity: the humidity set point, picked from a list of 20 to 70, and
// the humidifier mode (On, Off, Controlled).  A double click in the list picks
// like a single one; the dialog stays open.
#include "core/monitor_state.h"
#include "ui/dialog_procedure.h"
#include "ui/dialogs.h"
#include "ui/set_point_dialog.h"

namespace {

// The text picked in the list during this opening; empty until the list is used.
char humidityPick[4];

const SetPointDialog HUMIDITY_FORM = {
    301,  // the list
    20,   // "20" at index 0
    51,   // to "70"
    &monitorState.setHumidity,
    &monitorState.humidityMode,
    {304, 305, 306},  // On, Off, Controlled
    {1, 0, 2},
    &humidityPick,
    false,
};

}  // namespace

BOOL SETHUMIDMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const DialogBehaviour behaviour = {
        [](HWND d) { fillSetPointDialog(HUMIDITY_FORM, d); },
        [](HWND d) { storeSetPointDialog(HUMIDITY_FORM, d); },
        [](HWND d, WPARAM id, LPARAM l) { setPointDialogCommand(HUMIDITY_FORM, d, id, l); },
    };
    return handleDialogMessage(behaviour, dialog, message, wParam, lParam);
}

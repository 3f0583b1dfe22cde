// SPDX-License-Identifier: MIT
// Set Temperature: the heating and cooling set point, picked from a list of
// 50 to 90, and the mode (Heat, Cool, Off).  A double click in the list picks
// the value and closes the dialog as OK.
#include "core/monitor_state.h"
#include "ui/dialog_procedure.h"
#include "ui/dialogs.h"
#include "ui/set_point_dialog.h"

namespace {

// The text picked in the list during this opening; empty until the list is used.
char temperaturePick[4];

const SetPointDialog TEMPERATURE_FORM = {
    101,  // the list
    50,   // "50" at index 0
    41,   // to "90"
    &monitorState.setTemperature,
    &monitorState.temperatureMode,
    {106, 107, 108},  // Heat, Cool, Off
    {1, 2, 0},
    &temperaturePick,
    true,
};

}  // namespace

BOOL SETTEMPMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const DialogBehaviour behaviour = {
        [](HWND d) { fillSetPointDialog(TEMPERATURE_FORM, d); },
        [](HWND d) { storeSetPointDialog(TEMPERATURE_FORM, d); },
        [](HWND d, WPARAM id, LPARAM l) { setPointDialogCommand(TEMPERATURE_FORM, d, id, l); },
    };
    return handleDialogMessage(behaviour, dialog, message, wParam, lParam);
}

// SPDX-License-Identifier: MIT
// View Settings: one page of set points, readings, modes, zones and the
// audible state, as they are when the dialog opens.  It changes nothing.
#include "core/monitor_state.h"
#include "ui/dialog_placement.h"
#include "ui/dialog_procedure.h"
#include "ui/dialogs.h"

#include <cstdio>
#include <cstring>

namespace {

// A field that maps a value to a text; a value with no text keeps the blanks.
struct FieldText {
    char text[10];
    FieldText() { std::strcpy(text, "         "); }
    void set(const char* mapped) { std::snprintf(text, sizeof text, "%s", mapped); }
};

// A digit text as stored: at most two characters, even if the field lost its terminator.
void showDigitText(HWND dialog, int id, const char* value)
{
    char text[3];
    std::snprintf(text, sizeof text, "%.2s", value);
    SetWindowText(GetDlgItem(dialog, id), text);
}

void showField(HWND dialog, int id, const FieldText& field)
{
    SetWindowText(GetDlgItem(dialog, id), field.text);
}

// Zone k's digit at the (2k + 1)th character, for each zone whose flag is 1.
FieldText zoneDigits(const int16_t (&flags)[4])
{
    FieldText field;
    for (int zone = 0; zone < 4; ++zone) {
        if (flags[zone] == 1)
            field.text[2 + 2 * zone] = static_cast<char>('1' + zone);
    }
    return field;
}

FieldText temperatureModeText()
{
    FieldText field;
    switch (monitorState.temperatureMode) {
    case 0: field.set("    off"); break;
    case 1: field.set("Heating"); break;
    case 2: field.set("Cooling"); break;
    }
    return field;
}

FieldText humidityModeText()
{
    FieldText field;
    switch (monitorState.humidityMode) {
    case 0: field.set("    off"); break;
    case 1: field.set("     on"); break;
    case 2: field.set("Control"); break;
    }
    return field;
}

FieldText audibleModeText()
{
    FieldText field;
    if (monitorState.audibleOn == 0 || monitorState.externalInput == 0)
        field.set("Silent");
    else if (monitorState.audibleOn == 1 && monitorState.externalInput == 1)
        field.set("Enabled");
    return field;
}

FieldText externalInputText()
{
    FieldText field;
    switch (monitorState.externalInput) {
    case 0: field.set("Disable"); break;
    case 1: field.set("Enabled"); break;
    }
    return field;
}

FieldText audibleOutputText()
{
    FieldText field;
    switch (monitorState.audibleOutput) {
    case 0: field.set("Ready"); break;
    case 1: field.set("Alarming"); break;
    }
    return field;
}

void fillFields(HWND dialog)
{
    showDigitText(dialog, 114, monitorState.setTemperature);
    showDigitText(dialog, 115, monitorState.currentTemperature);
    showField(dialog, 116, temperatureModeText());
    showField(dialog, 117, zoneDigits(monitorState.zoneEnabled));
    showField(dialog, 118, zoneDigits(monitorState.zoneDelayed));
    showField(dialog, 119, zoneDigits(monitorState.zoneTripped));
    showDigitText(dialog, 120, monitorState.setHumidity);
    showDigitText(dialog, 121, monitorState.currentHumidity);
    showField(dialog, 122, humidityModeText());
    showField(dialog, 123, audibleModeText());
    showField(dialog, 124, externalInputText());
    showField(dialog, 125, audibleOutputText());
}

}  // namespace

BOOL SETUPMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const DialogBehaviour behaviour = {fillFields, nullptr, nullptr};
    return handleDialogMessage(behaviour, dialog, message, wParam, lParam);
}

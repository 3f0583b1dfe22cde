// SPDX-License-Identifier: MIT
#include "ui/panel_description.h"

#include "core/monitor_state.h"
#include "platform/accessibility.h"
#include "ui/panel_model.h"

#include <string>

namespace {

// Puts the panel and the date line into words for assistive technology, one SetAccessibleItem call
// for each part. describePanel reads the shared monitorState at the moment it is called, while
// describeDateTime gets its finished line from the caller. The tests, the wording and the
// rectangles of the lamps, values and fields are written out here, so a change to the drawing has
// to be repeated in them.
RECT rectOf(int left, int top, int right, int bottom)
{
    return RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                static_cast<int16_t>(bottom)};
}

// The text as a reader says it: no padding, one blank between words.
std::string words(const char* text, size_t length = std::string::npos)
{
    std::string out;
    bool blank = false;
    // The length test comes first, so a value limited to two characters is never read beyond them.
    for (size_t i = 0; i < length && text[i] != '\0'; ++i) {
        if (text[i] == ' ') {
            blank = true;
            continue;
        }
        // A space is written only between two words, once the second one starts: " 7 " gives "7",
        // with no blank at either end.
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += text[i];
    }
    return out;
}

// Passes one part on as plain text, even when the text is empty, so a field with nothing to show
// is still reported.
void describeText(HWND window, int id, const char* name, const std::string& text, const RECT& rect)
{
    SetAccessibleItem(window, id, name, text.c_str(), &rect, AI_TEXT);
}

// The lamps: what each one shows, in the order paintPanel decides it.  A
// lamp with flags it does not draw keeps its last description.
void describeZoneLamps(HWND window)
{
    const MonitorState& s = monitorState;
    const char* const names[4] = {"Zone 1", "Zone 2", "Zone 3", "Zone 4"};
    for (int i = 0; i < 4; ++i) {
        const char* state = nullptr;
        UINT flags = AI_INDICATOR;
        // Enabled is tested first, so a disabled zone reads "disabled" even while its tripped and
        // alarm flags are 1.
        if (s.zoneEnabled[i] != 1) {
            state = "disabled";
            flags |= AI_UNAVAILABLE;
        } else if (s.zoneTripped[i] == 0) {
            state = "armed";
        } else if (s.zoneTripped[i] == 1 && s.zoneInAlarm[i] == 0) {
            state = "tripped";
        } else if (s.zoneTripped[i] == 1 && s.zoneInAlarm[i] == 1) {
            state = "in alarm";
        }
        if (!state)
            continue;
        // Lamps are 25 pixels square and 95 apart: i = 2 gives 260, 115, 285, 140.
        const RECT lamp = rectOf(70 + 95 * i, 115, 95 + 95 * i, 140);
        SetAccessibleItem(window, PART_ZONE_LAMP + i, names[i], state, &lamp, flags);
    }
}

std::string statusText()
{
    const MonitorState& s = monitorState;
    // Fire outranks the audible setting. Without fire, audibleOn and externalInput must both be 1,
    // or the text is "Audible Disabled".
    if (s.fireInput == 1)
        return "Fire Detected";
    if (s.audibleOn == 1 && s.externalInput == 1 && s.fireInput == 0)
        return "Audible Enabled";
    return "Audible Disabled";
}

std::string heatCoolText()
{
    const MonitorState& s = monitorState;
    // Cooling is drawn over Heating when both are on.
    if (s.coolingOn == 1)
        return "Cooling";
    if (s.heatingOn == 1)
        return "Heating";
    return "";
}

}  // namespace

// Reports each part again whether or not it has changed, except lamps whose flags match no state.
// The date line is not among them.
void describePanel(HWND window)
{
    const MonitorState& s = monitorState;
    describeZoneLamps(window);
    describeText(window, PART_SET_TEMPERATURE, "Set temperature", words(s.setTemperature, 2), rectOf(70, 195, 95, 220));
    describeText(window, PART_CURRENT_TEMPERATURE, "Current temperature", words(s.currentTemperature, 2),
                 rectOf(165, 195, 190, 220));
    describeText(window, PART_SET_HUMIDITY, "Set humidity", words(s.setHumidity, 2), rectOf(260, 195, 285, 220));
    describeText(window, PART_CURRENT_HUMIDITY, "Current humidity", words(s.currentHumidity, 2),
                 rectOf(355, 195, 380, 220));
    // The three fields share the row from y 246 to 270. Their right edges are exclusive, so x 130
    // and x 320 belong to none of them.
    describeText(window, PART_STATUS, "Status", statusText(), rectOf(131, 246, 320, 270));
    describeText(window, PART_HEAT_COOL, "Heating and cooling", heatCoolText(), rectOf(0, 246, 130, 270));
    describeText(window, PART_HUMIDIFIER, "Humidifier", monitorState.humidifierOn == 1 ? "Humidification" : "",
                 rectOf(321, 246, 450, 270));
}

// The line must end in a terminator, as words is given no length here.
void describeDateTime(HWND window, const char* line)
{
    describeText(window, PART_DATE_TIME, "Date and time", words(line), DATE_TIME_RECT);
}

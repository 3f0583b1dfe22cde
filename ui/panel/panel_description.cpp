// SPDX-License-Identifier: MIT
#include "ui/panel/panel_description.h"

#include "core/monitor_state.h"
#include "platform/accessibility.h"
#include "ui/panel/panel_model.h"

#include <string>

namespace {

// The text as a reader says it: no padding, one blank between words.
std::string words(const char* text, size_t length = std::string::npos)
{
    std::string out;
    bool blank = false;
    // The length is tested before the character is read, so a limit of 2 never looks at text[2].
    for (size_t i = 0; i < length && text[i] != '\0'; ++i) {
        if (text[i] == ' ') {
            blank = true;
            continue;
        }
        // A run of blanks is only remembered until another character follows, so padding at either
        // end vanishes: "  Sun  3/07 " gives "Sun 3/07".
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += text[i];
    }
    return out;
}

// Reports one part as plain text. An empty text is passed on as well, so a field that has gone
// blank is still reported.
void describeText(HWND window, int id, const char* name, const std::string& text, const RECT& rect)
{
    SetAccessibleItem(window, id, name, text.c_str(), &rect, AI_TEXT);
}

// The lamps: what each one shows, as paintPanel decides it.  A lamp with
// flags it does not draw keeps its last description.
void describeZoneLamps(HWND window)
{
    const char* const names[4] = {"Zone 1", "Zone 2", "Zone 3", "Zone 4"};
    for (int i = 0; i < 4; ++i) {
        // The same decision drawZoneLamps uses, so words and colours cannot disagree for the same
        // state.
        const ZoneLamp lamp = zoneLamp(monitorState, i);
        const char* state = lampWords(lamp);
        if (!state)
            continue;
        UINT flags = AI_INDICATOR;
        if (lamp == ZoneLamp::Disabled)
            flags |= AI_UNAVAILABLE;
        const RECT frame = lampFrame(i);
        SetAccessibleItem(window, PART_ZONE_LAMP + i, names[i], state, &frame, flags);
    }
}

std::string heatCoolText()
{
    // The model's padded text goes through words, so "Cooling " is reported as "Cooling".
    const FieldText* shown = heatCoolShown(monitorState);
    return shown ? words(shown->text) : "";
}

}  // namespace

// Reports the lamps, values and fields from monitorState as it is at the call, not from the
// screen, which is why paintPanel calls it straight after drawing. The date line is left to
// describeDateTime.
void describePanel(HWND window)
{
    const MonitorState& s = monitorState;
    describeZoneLamps(window);
    // The limit of 2 matches the two characters drawValue writes, so nothing beyond what is drawn
    // gets described.
    describeText(window, PART_SET_TEMPERATURE, "Set temperature", words(s.setTemperature, 2),
                 valueFrame(COLUMN_SET_TEMPERATURE));
    describeText(window, PART_CURRENT_TEMPERATURE, "Current temperature", words(s.currentTemperature, 2),
                 valueFrame(COLUMN_CURRENT_TEMPERATURE));
    describeText(window, PART_SET_HUMIDITY, "Set humidity", words(s.setHumidity, 2), valueFrame(COLUMN_SET_HUMIDITY));
    describeText(window, PART_CURRENT_HUMIDITY, "Current humidity", words(s.currentHumidity, 2),
                 valueFrame(COLUMN_CURRENT_HUMIDITY));
    describeStatus(window);
    describeText(window, PART_HEAT_COOL, "Heating and cooling", heatCoolText(), HEAT_COOL_FIELD);
    describeText(window, PART_HUMIDIFIER, "Humidifier", s.humidifierOn == 1 ? words(HUMIDIFICATION_TEXT.text) : "",
                 HUMIDIFIER_FIELD);
}

void describeStatus(HWND window)
{
    describeText(window, PART_STATUS, "Status", words(statusField(monitorState).text), STATUS_FIELD);
}

// Takes the line drawDateTime has just built instead of reading the clock again, so the words
// match the drawing; words closes the wide gap between date and time.
void describeDateTime(HWND window, const char* line)
{
    describeText(window, PART_DATE_TIME, "Date and time", words(line), DATE_TIME_RECT);
}

// SPDX-License-Identifier: MIT
#include "ui/panel/status_panel.h"

#include "core/monitor_state.h"
#include "ui/panel/panel_description.h"
#include "ui/panel/panel_model.h"

#include <cstring>

namespace {

// Paints the whole status panel straight from the global monitorState, taking positions, texts and
// colours from the panel model. paintPanel owns the device context and the lamp brushes for one
// pass and lends them to the drawing helpers. The fixed parts go first because their frames cover
// what lies inside them; the fields, values and lamps follow, and the description for assistive
// technology comes last.
void text(HDC dc, int x, int y, const char* s)
{
    TextOut(dc, x, y, s, static_cast<int>(std::strlen(s)));
}

void text(HDC dc, POINT at, const char* s)
{
    text(dc, at.x, at.y, s);
}

void colouredText(HDC dc, POINT at, const FieldText& field)
{
    SetTextColor(dc, field.colour);
    text(dc, at, field.text);
    // Plain text is drawn in whatever colour is current, so black is put back here; otherwise the
    // next label or value would take this field's colour.
    SetTextColor(dc, BLACK_TEXT);
}

void frame(HDC dc, const RECT& r)
{
    // Rectangle also fills the inside with the current brush, so a frame has to be drawn before
    // its contents.
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

void drawFixedParts(HDC dc)
{
    text(dc, 145, 10, "Date");
    text(dc, 275, 10, "Time");
    // This covers the date line's rectangle too, so the line has to be drawn again after a panel
    // paint.
    frame(dc, DATE_TIME_FRAME);
    text(dc, 200, 70, "Alarms");
    const char* const zoneLabels[4] = {"1", "2", "3", "4"};
    for (int i = 0; i < 4; ++i)
        text(dc, zoneLabelAt(i), zoneLabels[i]);
    for (int i = 0; i < 4; ++i)
        frame(dc, lampFrame(i));
    text(dc, 90, 155, "Temperature");
    text(dc, 299, 155, "Humidity");
    text(dc, 73, 175, "Set");
    text(dc, 155, 175, "Current");
    text(dc, 262, 175, "Set");
    text(dc, 344, 175, "Current");
    for (int i = 0; i < 4; ++i)
        frame(dc, valueFrame(i));
    MoveTo(dc, 0, FIELD_ROW_TOP);
    LineTo(dc, PANEL_WIDTH, FIELD_ROW_TOP);
    MoveTo(dc, HEAT_COOL_DIVIDER, FIELD_ROW_TOP);
    LineTo(dc, HEAT_COOL_DIVIDER, FIELD_ROW_BOTTOM);
    MoveTo(dc, HUMIDIFIER_DIVIDER, FIELD_ROW_TOP);
    LineTo(dc, HUMIDIFIER_DIVIDER, FIELD_ROW_BOTTOM);
}

void drawStatusField(HDC dc)
{
    colouredText(dc, STATUS_TEXT_AT, statusField(monitorState));
}

void drawHeatCoolField(HDC dc)
{
    const MonitorState& s = monitorState;
    if (s.heatingOn == 1)
        colouredText(dc, HEAT_COOL_TEXT_AT, HEATING_TEXT);
    // With both flags on, this text lands on the heating one at the same point; both are eight
    // characters long.
    if (s.coolingOn == 1)
        colouredText(dc, HEAT_COOL_TEXT_AT, COOLING_TEXT);
    if (s.heatingOn == 0 && s.coolingOn == 0)
        text(dc, HEAT_COOL_TEXT_AT, HEAT_COOL_BLANK);
}

void drawHumidifierField(HDC dc)
{
    if (monitorState.humidifierOn == 1)
        colouredText(dc, HUMIDIFIER_TEXT_AT, HUMIDIFICATION_TEXT);
    else
        text(dc, HUMIDIFIER_BLANK_AT, HUMIDIFIER_BLANK);
}

// Exactly two characters of each digit text, as the frames hold.
void drawValue(HDC dc, int column, const char* digits)
{
    const POINT at = valueTextAt(column);
    TextOut(dc, at.x, at.y, digits, 2);
}

void drawValues(HDC dc)
{
    const MonitorState& s = monitorState;
    drawValue(dc, COLUMN_SET_TEMPERATURE, s.setTemperature);
    drawValue(dc, COLUMN_SET_HUMIDITY, s.setHumidity);
    drawValue(dc, COLUMN_CURRENT_TEMPERATURE, s.currentTemperature);
    drawValue(dc, COLUMN_CURRENT_HUMIDITY, s.currentHumidity);
}

// One brush for each lamp colour, made and given back once a paint.
struct LampBrushes {
    HBRUSH red;
    HBRUSH green;
    HBRUSH yellow;

    HBRUSH of(ZoneLamp lamp) const
    {
        switch (lamp) {
        case ZoneLamp::Armed: return green;
        case ZoneLamp::Tripped: return yellow;
        // Red is meant for InAlarm. Disabled and NotShown would also get it, but drawZoneLamps
        // drops them before asking for a brush.
        default: return red;
        }
    }
};

void drawZoneLamps(HDC dc, const LampBrushes& brushes)
{
    for (int i = 0; i < 4; ++i) {
        const ZoneLamp lamp = zoneLamp(monitorState, i);
        if (!lampLit(lamp))
            continue;
        // The area leaves the outline intact: zone index 0 has the frame 70, 115, 95, 140 and is
        // filled over 71, 116, 94, 139.
        const RECT area = lampArea(i);
        FillRect(dc, &area, brushes.of(lamp));
    }
}

}  // namespace

void paintPanel(HWND window)
{
    const HDC dc = GetDC(window);
    LampBrushes brushes{};
    brushes.red = CreateSolidBrush(lampColour(ZoneLamp::InAlarm));
    brushes.green = CreateSolidBrush(lampColour(ZoneLamp::Armed));
    brushes.yellow = CreateSolidBrush(lampColour(ZoneLamp::Tripped));

    drawFixedParts(dc);
    drawStatusField(dc);
    drawHeatCoolField(dc);
    drawHumidifierField(dc);
    drawValues(dc);
    drawZoneLamps(dc, brushes);

    // The brushes are GDI objects made anew for each paint, so they must be deleted here, after
    // the last FillRect, or every repaint would leak three.
    DeleteObject(brushes.red);
    DeleteObject(brushes.yellow);
    DeleteObject(brushes.green);
    ReleaseDC(window, dc);
    describePanel(window);
}

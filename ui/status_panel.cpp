// SPDX-License-Identifier: MIT
#include "ui/status_panel.h"

#include "core/monitor_state.h"
#include "ui/panel_description.h"

#include <cstring>

namespace {

// Paints the monitor panel from monitorState, straight onto the window. paintPanel gets the device
// context and brushes, then calls the draw functions in turn; the fixed parts go first because
// their rectangles are filled and would cover values and lamps drawn earlier. The draw functions
// only read monitorState, and text is black unless colouredText sets another colour for one call.
constexpr COLORREF RED = 0x000000FF;
constexpr COLORREF GREEN = 0x0000FF00;
constexpr COLORREF YELLOW = 0x0000FFFF;

constexpr COLORREF RED_TEXT = 0x000000FF;
constexpr COLORREF GREEN_TEXT = 0x00199619;
constexpr COLORREF BLUE_TEXT = 0x00FF0000;
constexpr COLORREF BLACK_TEXT = 0x00000000;

// The four columns of lamps and value frames, 95 pixels apart.
constexpr int COLUMN_X[4] = {70, 165, 260, 355};

void text(HDC dc, int x, int y, const char* s)
{
    TextOut(dc, x, y, s, static_cast<int>(std::strlen(s)));
}

// Black is put back afterwards because text draws in whatever colour the context holds.
void colouredText(HDC dc, int x, int y, const char* s, COLORREF colour)
{
    SetTextColor(dc, colour);
    text(dc, x, y, s);
    SetTextColor(dc, BLACK_TEXT);
}

void drawFixedParts(HDC dc)
{
    text(dc, 145, 10, "Date");
    text(dc, 275, 10, "Time");
    Rectangle(dc, 70, 30, 380, 55);
    text(dc, 200, 70, "Alarms");
    const char* const zoneLabels[4] = {"1", "2", "3", "4"};
    for (int i = 0; i < 4; ++i)
        text(dc, COLUMN_X[i] + 12, 95, zoneLabels[i]);
    for (int i = 0; i < 4; ++i)
        Rectangle(dc, COLUMN_X[i], 115, COLUMN_X[i] + 25, 140);
    text(dc, 90, 155, "Temperature");
    text(dc, 299, 155, "Humidity");
    text(dc, 73, 175, "Set");
    text(dc, 155, 175, "Current");
    text(dc, 262, 175, "Set");
    text(dc, 344, 175, "Current");
    for (int i = 0; i < 4; ++i)
        Rectangle(dc, COLUMN_X[i], 195, COLUMN_X[i] + 25, 220);
    MoveTo(dc, 0, 245);
    LineTo(dc, 450, 245);
    MoveTo(dc, 130, 245);
    LineTo(dc, 130, 270);
    MoveTo(dc, 320, 245);
    LineTo(dc, 320, 270);
}

void drawStatusField(HDC dc)
{
    const MonitorState& s = monitorState;
    // The three messages are padded to sixteen characters because each may be drawn over an
    // earlier one.
    if (s.fireInput == 1)
        colouredText(dc, 170, 250, "Fire Detected   ", RED_TEXT);
    else if (s.audibleOn == 1 && s.externalInput == 1 && s.fireInput == 0)
        colouredText(dc, 170, 250, "Audible Enabled ", GREEN_TEXT);
    else
        colouredText(dc, 170, 250, "Audible Disabled", RED_TEXT);
}

void drawHeatCoolField(HDC dc)
{
    const MonitorState& s = monitorState;
    if (s.heatingOn == 1)
        colouredText(dc, 40, 250, "Heating ", RED_TEXT);
    // With both flags at 1, Cooling is drawn second at the same spot and is the one left showing.
    if (s.coolingOn == 1)
        colouredText(dc, 40, 250, "Cooling ", BLUE_TEXT);
    if (s.heatingOn == 0 && s.coolingOn == 0)
        text(dc, 40, 250, "        ");
}

void drawHumidifierField(HDC dc)
{
    if (monitorState.humidifierOn == 1)
        colouredText(dc, 337, 250, "Humidification ", GREEN_TEXT);
    else
        text(dc, 360, 250, "               ");
}

// Exactly two characters of each digit text, as the frames hold.
void drawValues(HDC dc)
{
    const MonitorState& s = monitorState;
    // Each value starts 4 pixels inside its frame: 74 in the column at 70, 169 in the one at 165.
    TextOut(dc, 74, 199, s.setTemperature, 2);
    TextOut(dc, 264, 199, s.setHumidity, 2);
    TextOut(dc, 169, 199, s.currentTemperature, 2);
    TextOut(dc, 359, 199, s.currentHumidity, 2);
}

void drawZoneLamps(HDC dc, HBRUSH red, HBRUSH green, HBRUSH yellow)
{
    const MonitorState& s = monitorState;
    for (int i = 0; i < 4; ++i) {
        // A zone that is not enabled keeps the empty frame that drawFixedParts has just repainted.
        if (s.zoneEnabled[i] != 1)
            continue;
        // One pixel inside the frame on each side: for i = 1 the frame runs from 165 to 190 and
        // the lamp from 166 to 189.
        const RECT lamp = {static_cast<int16_t>(71 + 95 * i), 116, static_cast<int16_t>(94 + 95 * i), 139};
        // An untripped zone is green whatever zoneInAlarm says; a tripped one is yellow while
        // zoneInAlarm is 0 and red when it is 1.
        if (s.zoneTripped[i] == 0)
            FillRect(dc, &lamp, green);
        else if (s.zoneTripped[i] == 1 && s.zoneInAlarm[i] == 0)
            FillRect(dc, &lamp, yellow);
        else if (s.zoneTripped[i] == 1 && s.zoneInAlarm[i] == 1)
            FillRect(dc, &lamp, red);
    }
}

}  // namespace

void paintPanel(HWND window)
{
    const HDC dc = GetDC(window);
    const HBRUSH red = CreateSolidBrush(RED);
    const HBRUSH green = CreateSolidBrush(GREEN);
    const HBRUSH yellow = CreateSolidBrush(YELLOW);

    drawFixedParts(dc);
    drawStatusField(dc);
    drawHeatCoolField(dc);
    drawHumidifierField(dc);
    drawValues(dc);
    drawZoneLamps(dc, red, green, yellow);

    // FillRect does not select the brush into the context, so the brushes can be deleted before
    // the context is released.
    DeleteObject(red);
    DeleteObject(yellow);
    DeleteObject(green);
    ReleaseDC(window, dc);
    describePanel(window);
}

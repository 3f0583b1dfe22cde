// SPDX-License-Identifier: MIT
// The status panel as one model: where each part stands in the main window's
// client area, and what the monitor state shows in it.  The drawing
// (status_panel.cpp), its description for assistive technology
// (panel_description.cpp), the tick's repaints and the interface unit's state
// report all take it from here.
#pragma once

#include "platform/winapi.h"

struct MonitorState;

// ---------------------------------------------------------------------------
// Where the parts stand
// ---------------------------------------------------------------------------

// The date and time frame, and the line inside it.
constexpr RECT DATE_TIME_FRAME = {70, 30, 380, 55};
constexpr RECT DATE_TIME_RECT = {71, 34, 379, 54};

// The four columns of lamps and value frames, 95 pixels apart, each frame 25
// pixels square.  The lamps are zones 1 to 4 from the left; the value frames
// hold the set and current temperature, then the set and current humidity.
constexpr int COLUMN_X[4] = {70, 165, 260, 355};
constexpr int COLUMN_WIDTH = 25;
constexpr int LAMP_ROW_TOP = 115;
constexpr int VALUE_ROW_TOP = 195;
constexpr int COLUMN_SET_TEMPERATURE = 0;
constexpr int COLUMN_CURRENT_TEMPERATURE = 1;
constexpr int COLUMN_SET_HUMIDITY = 2;
constexpr int COLUMN_CURRENT_HUMIDITY = 3;

constexpr RECT rectOf(int left, int top, int right, int bottom)
{
    return RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                static_cast<int16_t>(bottom)};
}

// The frame of a column in a row, as Rectangle draws it.
constexpr RECT columnFrame(int column, int rowTop)
{
    return rectOf(COLUMN_X[column], rowTop, COLUMN_X[column] + COLUMN_WIDTH, rowTop + COLUMN_WIDTH);
}

// What lies inside a frame, clear of its outline.
constexpr RECT insideOf(const RECT& frame)
{
    return rectOf(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1);
}

constexpr RECT lampFrame(int zone)
{
    return columnFrame(zone, LAMP_ROW_TOP);
}

// The part of a lamp that its colour fills.
constexpr RECT lampArea(int zone)
{
    return insideOf(lampFrame(zone));
}

constexpr RECT valueFrame(int column)
{
    return columnFrame(column, VALUE_ROW_TOP);
}

// Where a value's two characters and a zone's number are written.
constexpr POINT valueTextAt(int column)
{
    return POINT{static_cast<int16_t>(COLUMN_X[column] + 4), static_cast<int16_t>(VALUE_ROW_TOP + 4)};
}
constexpr POINT zoneLabelAt(int zone)
{
    return POINT{static_cast<int16_t>(COLUMN_X[zone] + 12), 95};
}

// The zone row: the four lamps' areas and what lies between them.
constexpr RECT ZONE_ROW_RECT = rectOf(lampArea(0).left, lampArea(0).top, lampArea(3).right, lampArea(3).bottom);

// The row of fields under a line across the panel, divided in three: heating
// and cooling, the status field, the humidifier.
constexpr int PANEL_WIDTH = 450;
constexpr int FIELD_ROW_TOP = 245;
constexpr int FIELD_ROW_BOTTOM = 270;
constexpr int HEAT_COOL_DIVIDER = 130;
constexpr int HUMIDIFIER_DIVIDER = 320;

// Each field as the description gives it, and as the tick repaints it.
constexpr RECT HEAT_COOL_FIELD = rectOf(0, FIELD_ROW_TOP + 1, HEAT_COOL_DIVIDER, FIELD_ROW_BOTTOM);
constexpr RECT STATUS_FIELD = rectOf(HEAT_COOL_DIVIDER + 1, FIELD_ROW_TOP + 1, HUMIDIFIER_DIVIDER, FIELD_ROW_BOTTOM);
constexpr RECT HUMIDIFIER_FIELD = rectOf(HUMIDIFIER_DIVIDER + 1, FIELD_ROW_TOP + 1, PANEL_WIDTH, FIELD_ROW_BOTTOM);
constexpr RECT HEAT_COOL_RECT = rectOf(1, FIELD_ROW_TOP + 1, HEAT_COOL_DIVIDER - 1, FIELD_ROW_BOTTOM - 1);
constexpr RECT HUMIDIFIER_RECT =
    rectOf(HUMIDIFIER_DIVIDER + 1, FIELD_ROW_TOP + 1, PANEL_WIDTH - 1, FIELD_ROW_BOTTOM - 1);
// The status field is erased whole before it is redrawn: a shorter text does
// not cover a longer one.
constexpr RECT STATUS_RECT = rectOf(HEAT_COOL_DIVIDER + 1, FIELD_ROW_TOP + 1, HUMIDIFIER_DIVIDER, FIELD_ROW_BOTTOM - 1);

// Where each field's text starts.
constexpr POINT STATUS_TEXT_AT = {170, 250};
constexpr POINT HEAT_COOL_TEXT_AT = {40, 250};
constexpr POINT HUMIDIFIER_TEXT_AT = {337, 250};
constexpr POINT HUMIDIFIER_BLANK_AT = {360, 250};

// ---------------------------------------------------------------------------
// What the state shows
// ---------------------------------------------------------------------------

// A zone's lamp.  A disabled zone's lamp is left unlit; a lamp whose flags
// show none of the other states (a tripped flag other than 0 or 1) is neither
// drawn nor described anew.
enum class ZoneLamp { Disabled, Armed, Tripped, InAlarm, NotShown };

ZoneLamp zoneLamp(const MonitorState& state, int zone);

// The same from a zone's three flags, for the interface unit's state report,
// which publishes the lamp as the panel shows it.  Inline, as the Qt host's
// link uses it without the rest of the panel.
constexpr ZoneLamp zoneLampOf(int16_t enabled, int16_t tripped, int16_t inAlarm)
{
    if (enabled != 1)
        return ZoneLamp::Disabled;
    if (tripped == 0)
        return ZoneLamp::Armed;
    if (tripped == 1 && inAlarm == 0)
        return ZoneLamp::Tripped;
    if (tripped == 1 && inAlarm == 1)
        return ZoneLamp::InAlarm;
    return ZoneLamp::NotShown;
}

// The colours the lit lamps are filled with.
constexpr COLORREF LAMP_RED = 0x000000FF;
constexpr COLORREF LAMP_GREEN = 0x0000FF00;
constexpr COLORREF LAMP_YELLOW = 0x0000FFFF;

// True for a lamp filled with a colour: armed green, tripped yellow, in
// alarm red.
bool lampLit(ZoneLamp lamp);
COLORREF lampColour(ZoneLamp lamp);
// The lamp in words: "disabled", "armed", "tripped", "in alarm"; nullptr
// for NotShown.
constexpr const char* lampWords(ZoneLamp lamp)
{
    switch (lamp) {
    case ZoneLamp::Disabled: return "disabled";
    case ZoneLamp::Armed: return "armed";
    case ZoneLamp::Tripped: return "tripped";
    case ZoneLamp::InAlarm: return "in alarm";
    case ZoneLamp::NotShown: break;
    }
    return nullptr;
}

// The colours of the fields' texts.
constexpr COLORREF RED_TEXT = 0x000000FF;
constexpr COLORREF GREEN_TEXT = 0x00199619;
constexpr COLORREF BLUE_TEXT = 0x00FF0000;
constexpr COLORREF BLACK_TEXT = 0x00000000;

// A field's text as drawn, padded to the width it covers, and its colour.
struct FieldText {
    const char* text;
    COLORREF colour;
};

// The status field: fire first, then whether the audible alarm is enabled.
FieldText statusField(const MonitorState& state);

constexpr FieldText HEATING_TEXT = {"Heating ", RED_TEXT};
constexpr FieldText COOLING_TEXT = {"Cooling ", BLUE_TEXT};
constexpr char HEAT_COOL_BLANK[] = "        ";
constexpr FieldText HUMIDIFICATION_TEXT = {"Humidification ", GREEN_TEXT};
constexpr char HUMIDIFIER_BLANK[] = "               ";

// What the heating and cooling field shows once drawn: Cooling is drawn over
// Heating when both are on; nullptr when neither is.
const FieldText* heatCoolShown(const MonitorState& state);

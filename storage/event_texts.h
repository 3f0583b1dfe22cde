// SPDX-License-Identifier: MIT
// Every event text the log receives.  Each goes whole into the monitor
// state's event text; the log keeps its first 23 characters (the padding
// beyond them is part of the text as the program has always set it).
#pragma once

#include <string_view>

// The program's start and stop.
inline constexpr char EVENT_STARTED[] = "Casa Lookout started   ";
inline constexpr char EVENT_STOPPED[] = "Casa Lookout stopped   ";

// Alarm supervision.
inline constexpr char EVENT_UNIT_ALERT[] = "Interface Unit Alert     ";
inline constexpr char EVENT_PANIC[] = "Panic Alarm Tripped      ";
inline constexpr char EVENT_FIRE_DETECTED[] = "Fire Alarm Detected      ";
inline constexpr char EVENT_FIRE_ACKNOWLEDGED[] = "Fire Alarm Acknowledged  ";
inline constexpr char EVENT_FIRE_CLEARED[] = "Fire Alarm Cleared       ";
inline constexpr const char* EVENT_ZONE_IN_ALARM[4] = {
    "Alarm Zone 1 in alarm    ",
    "Alarm Zone 2 in alarm    ",
    "Alarm Zone 3 in alarm    ",
    "Alarm Zone 4 in alarm    ",
};
inline constexpr const char* EVENT_ZONE_CLEARED[4] = {
    "Alarm Zone 1 cleared     ",
    "Alarm Zone 2 cleared     ",
    "Alarm Zone 3 cleared     ",
    "Alarm Zone 4 cleared     ",
};

// Climate control.
inline constexpr char EVENT_HEATING_STARTED[] = "Heating unit started    ";
inline constexpr char EVENT_COOLING_STARTED[] = "Cooling unit started    ";
inline constexpr char EVENT_TEMPERATURE_NORMAL[] = "Temperature normal      ";
inline constexpr char EVENT_HUMIDIFIER_ON[] = "Humidifier on            ";
inline constexpr char EVENT_HUMIDIFIER_OFF[] = "Humidifier off           ";

// The alarm an event tells of, as bits (a column of the history's plot may
// hold several): the records the plot marks and the history calls alerts.
enum AlarmKind : unsigned {
    ALARM_NONE = 0,
    ALARM_ZONE = 1,  // a zone in alarm
    ALARM_FIRE = 2,
    ALARM_PANIC = 4,
    ALARM_UNIT = 8,  // the interface unit's alert
};

// What the history's plot shows of each alarm kind: its word in a column's
// description, its entry in the legend (the legend lists the kinds in the
// order of their bits), the colour of its mark (0xRRGGBB), and the history's
// quantity whose alarm it is, by its name there (a change of it to a value
// above 0 marks it; the zones mark theirs by their in-alarm bit).  In the
// order they give way: a column with several alarms takes the first one's
// colour, and names them in this order.
struct AlarmKindShown {
    AlarmKind kind;
    const char* word;
    const char* legend;
    unsigned colour;
    const char* quantity;
};

inline constexpr AlarmKindShown ALARM_KINDS[] = {
    {ALARM_FIRE, "fire", "Fire", 0xFF5A00, "fire"},
    {ALARM_PANIC, "panic", "Panic", 0x9600AA, "panic"},
    {ALARM_ZONE, "zone alarm", "Zone alarm", 0xD20000, nullptr},
    {ALARM_UNIT, "unit not responding", "Unit not responding", 0x967800, "unit_not_responding"},
};

// Every kind's bit.
constexpr unsigned allAlarmKinds()
{
    unsigned all = 0;
    for (const AlarmKindShown& shown : ALARM_KINDS)
        all |= shown.kind;
    return all;
}

// What the plot shows of `kind`, or null for a kind not in the table.
constexpr const AlarmKindShown* alarmKindShown(unsigned kind)
{
    for (const AlarmKindShown& shown : ALARM_KINDS)
        if (shown.kind == kind)
            return &shown;
    return nullptr;
}

struct EventText {
    int code;          // its number in the history's file: never renumber one, never reuse one
    const char* text;  // as above, with its padding
    AlarmKind alarm;
};

// Every event text above: the history keeps a record by its number.
inline constexpr EventText EVENT_TEXTS[] = {
    {1, EVENT_STARTED, ALARM_NONE},           {2, EVENT_STOPPED, ALARM_NONE},
    {3, EVENT_UNIT_ALERT, ALARM_UNIT},        {4, EVENT_PANIC, ALARM_PANIC},
    {5, EVENT_FIRE_DETECTED, ALARM_FIRE},     {6, EVENT_FIRE_ACKNOWLEDGED, ALARM_NONE},
    {7, EVENT_FIRE_CLEARED, ALARM_NONE},      {8, EVENT_ZONE_IN_ALARM[0], ALARM_ZONE},
    {9, EVENT_ZONE_IN_ALARM[1], ALARM_ZONE},  {10, EVENT_ZONE_IN_ALARM[2], ALARM_ZONE},
    {11, EVENT_ZONE_IN_ALARM[3], ALARM_ZONE}, {12, EVENT_ZONE_CLEARED[0], ALARM_NONE},
    {13, EVENT_ZONE_CLEARED[1], ALARM_NONE},  {14, EVENT_ZONE_CLEARED[2], ALARM_NONE},
    {15, EVENT_ZONE_CLEARED[3], ALARM_NONE},  {16, EVENT_HEATING_STARTED, ALARM_NONE},
    {17, EVENT_COOLING_STARTED, ALARM_NONE},  {18, EVENT_TEMPERATURE_NORMAL, ALARM_NONE},
    {19, EVENT_HUMIDIFIER_ON, ALARM_NONE},    {20, EVENT_HUMIDIFIER_OFF, ALARM_NONE},
};

// Whether `text` is `known` up to blanks at the end of either.
constexpr bool sameEventText(std::string_view text, std::string_view known)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    while (!known.empty() && known.back() == ' ')
        known.remove_suffix(1);
    return text == known;
}

// The entry of `text` in EVENT_TEXTS, or null for a text outside the set.
constexpr const EventText* findEventText(std::string_view text)
{
    for (const EventText& entry : EVENT_TEXTS)
        if (sameEventText(text, entry.text))
            return &entry;
    return nullptr;
}

constexpr AlarmKind alarmKind(std::string_view text)
{
    const EventText* entry = findEventText(text);
    return entry ? entry->alarm : ALARM_NONE;
}

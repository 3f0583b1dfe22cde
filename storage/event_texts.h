// SPDX-License-Identifier: MIT
// Every event text the log receives.  Each goes whole into the monitor
// state's event text; the log keeps its first 23 characters (the padding
// beyond them is part of the text as the program has always set it).
#pragma once

// The program's start and stop.
constexpr char EVENT_STARTED[] = "Casa Lookout started   ";
constexpr char EVENT_STOPPED[] = "Casa Lookout stopped   ";

// Alarm supervision.
constexpr char EVENT_UNIT_ALERT[] = "Interface Unit Alert     ";
constexpr char EVENT_PANIC[] = "Panic Alarm Tripped      ";
constexpr char EVENT_FIRE_DETECTED[] = "Fire Alarm Detected      ";
constexpr char EVENT_FIRE_ACKNOWLEDGED[] = "Fire Alarm Acknowledged  ";
constexpr char EVENT_FIRE_CLEARED[] = "Fire Alarm Cleared       ";
constexpr const char* EVENT_ZONE_IN_ALARM[4] = {
    "Alarm Zone 1 in alarm    ",
    "Alarm Zone 2 in alarm    ",
    "Alarm Zone 3 in alarm    ",
    "Alarm Zone 4 in alarm    ",
};
constexpr const char* EVENT_ZONE_CLEARED[4] = {
    "Alarm Zone 1 cleared     ",
    "Alarm Zone 2 cleared     ",
    "Alarm Zone 3 cleared     ",
    "Alarm Zone 4 cleared     ",
};

// Climate control.
constexpr char EVENT_HEATING_STARTED[] = "Heating unit started    ";
constexpr char EVENT_COOLING_STARTED[] = "Cooling unit started    ";
constexpr char EVENT_TEMPERATURE_NORMAL[] = "Temperature normal      ";
constexpr char EVENT_HUMIDIFIER_ON[] = "Humidifier on            ";
constexpr char EVENT_HUMIDIFIER_OFF[] = "Humidifier off           ";

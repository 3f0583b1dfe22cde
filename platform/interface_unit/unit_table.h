// SPDX-License-Identifier: MIT
// Every reading and output of the interface unit, one row each: the key of
// [Interface Unit] that names its topic, what kind of value it carries, and
// the topic under sBaseTopic where the supervisor publishes its state, what
// a home dashboard is told of it, and what the house's history keeps of it.
// The settings reader, the link, the dashboard's discovery, the simulator,
// the help and the history (its quantities, what it folds, what its plot
// reads) all go by this table: a new reading is its id (interface_unit.h),
// one row here and its meaning in the core (an alarm's input in
// core/alarm_supervision.h, and the alarm it raises).
#pragma once

#include "platform/interface_unit/interface_unit.h"

#include <iterator>

// What a home dashboard is told of a reading or an output (MQTT discovery):
// its entity's name, device class and unit; none where left out.  A
// zone has two entities, "<name> tripped" and "<name> in alarm", the device
// class being the alarm's.
struct UnitAnnouncement {
    const char* name = nullptr;
    const char* deviceClass = nullptr;
    const char* unit = nullptr;
};

// What the house's history keeps of a reading or an output.
enum class HistoryKeep {
    Raw,      // every change, for ever
    Reading,  // every change for the raw window, then an hour's low, mean and high
    Output,   // the same, the mean the share of the hour it ran; an hour it stayed off has no row
};

struct UnitHistory {
    int quantity;         // its number in history.sqlite: never renumber one, never reuse one
    const char* name;     // its name there (the quantities table)
    const char* meaning;  // what its values say
    HistoryKeep keep;
    bool plotted;          // the history plot draws it
    bool alert;            // the plot marks it on its event lane when it alarms
    bool asHeard = false;  // kept as the unit reports it: a reading the core does not take in
};

enum class UnitKind {
    Number,  // rounded to a whole number within the row's `number` range
    OnOff,   // tripped or quiet: topic|field|tripped
};

// What the supervisor publishes on a reading's state topic.
enum class UnitState {
    None,      // nothing
    Digits,    // the two digits of the panel, once heard (from `digits`)
    ZoneLamp,  // the zone's lamp in words, as the panel shows it
    OnOff,     // on or off (from `flag`)
};

// What a number reading may be: the range it is taken in (the panel shows
// two digits), and whether it is a temperature, which iCelsius=1 turns from
// Celsius into Fahrenheit before anything else.
struct UnitNumber {
    int lowest = 0;
    int highest = 99;
    bool degrees = false;
};

struct UnitReadingRow {
    UnitReading id;
    const char* key;  // in [Interface Unit]: topic|field|tripped
    UnitKind kind;
    const char* topic;  // its state topic under sBaseTopic; also the simulator's topic under its own
    UnitState state;
    char (SupervisorReport::*digits)[3];  // its digits in the report, for UnitState::Digits
    int16_t SupervisorReport::*flag;      // an on/off reading's field in the report (published for UnitState::OnOff)
    const char* label;                    // what the simulator calls it
    UnitAnnouncement announced;           // what the dashboard is told, when its state is published
    UnitHistory history;
    UnitNumber number = {};  // for UnitKind::Number
};

struct UnitOutputRow {
    UnitOutput id;
    const char* key;        // in [Interface Unit]: topic|on|off
    const char* retainKey;  // 1: its commands are retained
    const char* topic;      // its state topic under sBaseTopic; the simulator listens on topic/set
    const char* label;      // what the simulator calls it
    UnitAnnouncement announced;
    UnitHistory history;
};

namespace unit_rows {

constexpr UnitReadingRow number(UnitReading id, const char* key, const char* topic, char (SupervisorReport::*digits)[3],
                                const char* label, UnitAnnouncement announced, UnitHistory history, UnitNumber number)
{
    return {id, key, UnitKind::Number, topic, UnitState::Digits, digits, nullptr, label, announced, history, number};
}

constexpr UnitReadingRow zone(UnitReading id, const char* key, const char* topic, const char* label,
                              UnitAnnouncement announced, UnitHistory history)
{
    return {id, key, UnitKind::OnOff, topic, UnitState::ZoneLamp, nullptr, nullptr, label, announced, history};
}

constexpr UnitReadingRow onOff(UnitReading id, const char* key, const char* topic, int16_t SupervisorReport::*flag,
                               const char* label, UnitAnnouncement announced, UnitHistory history)
{
    return {id, key, UnitKind::OnOff, topic, UnitState::OnOff, nullptr, flag, label, announced, history};
}

// An on/off reading the report carries but nothing is published of.
constexpr UnitReadingRow unpublishedOnOff(UnitReading id, const char* key, const char* topic,
                                          int16_t SupervisorReport::*flag, const char* label, UnitHistory history)
{
    return {id, key, UnitKind::OnOff, topic, UnitState::None, nullptr, flag, label, {}, history};
}

constexpr const char* ZONE_MEANING = "bit 0 enabled, bit 1 tripped, bit 2 in alarm";

}  // namespace unit_rows

// The readings, in the order of their ids.
inline constexpr UnitReadingRow UNIT_READINGS[] = {
    unit_rows::number(UNIT_TEMPERATURE, "sTemperature", "temperature", &SupervisorReport::temperature,
                      "Temperature (F)", {"Temperature", "temperature", "\u00b0F"},
                      {1, "temperature", "the current temperature in degrees; none while not heard",
                       HistoryKeep::Reading, true, false},
                      {0, 99, true}),
    unit_rows::number(UNIT_HUMIDITY, "sHumidity", "humidity", &SupervisorReport::humidity, "Humidity (%)",
                      {"Humidity", "humidity", "%"},
                      {2, "humidity", "the current relative humidity in percent; none while not heard",
                       HistoryKeep::Reading, true, false},
                      {0, 99, false}),
    unit_rows::zone(UNIT_ZONE1, "sZone1", "zone1", "Zone 1 tripped", {"Zone 1", "safety"},
                    {12, "zone1", unit_rows::ZONE_MEANING, HistoryKeep::Raw, false, true}),
    unit_rows::zone(UNIT_ZONE2, "sZone2", "zone2", "Zone 2 tripped", {"Zone 2", "safety"},
                    {13, "zone2", unit_rows::ZONE_MEANING, HistoryKeep::Raw, false, true}),
    unit_rows::zone(UNIT_ZONE3, "sZone3", "zone3", "Zone 3 tripped", {"Zone 3", "safety"},
                    {14, "zone3", unit_rows::ZONE_MEANING, HistoryKeep::Raw, false, true}),
    unit_rows::zone(UNIT_ZONE4, "sZone4", "zone4", "Zone 4 tripped", {"Zone 4", "safety"},
                    {15, "zone4", unit_rows::ZONE_MEANING, HistoryKeep::Raw, false, true}),
    unit_rows::unpublishedOnOff(UNIT_EXTERNAL_INPUT, "sExternalInput", "external", &SupervisorReport::externalInput,
                                "External input",
                                {18, "external_input", "the external input", HistoryKeep::Raw, false, false}),
    unit_rows::onOff(UNIT_FIRE, "sFire", "fire", &SupervisorReport::fireInput, "Fire", {"Fire", "smoke"},
                     {16, "fire", "the fire input: 0 quiet, 1 fire", HistoryKeep::Raw, false, true}),
    unit_rows::onOff(UNIT_PANIC, "sPanic", "panic", &SupervisorReport::panicInput, "Panic", {"Panic", "safety"},
                     {17, "panic", "the panic input: 0 quiet, 1 panic", HistoryKeep::Raw, false, true}),
};

// The outputs, in the order of their ids.
inline constexpr UnitOutputRow UNIT_OUTPUTS[] = {
    {UNIT_HEATING,
     "sHeating",
     "iHeatingRetain",
     "heating",
     "Heating",
     {"Heating", "running"},
     {7, "heating", "the heating output: 0 off, 1 running", HistoryKeep::Output, true, false}},
    {UNIT_COOLING,
     "sCooling",
     "iCoolingRetain",
     "cooling",
     "Cooling",
     {"Cooling", "running"},
     {8, "cooling", "the cooling output: 0 off, 1 running", HistoryKeep::Output, true, false}},
    {UNIT_HUMIDIFIER,
     "sHumidifier",
     "iHumidifierRetain",
     "humidifier",
     "Humidifier",
     {"Humidifier", "running"},
     {9, "humidifier", "the humidifier output: 0 off, 1 running", HistoryKeep::Output, true, false}},
    {UNIT_AUDIBLE,
     "sAudible",
     "iAudibleRetain",
     "audible",
     "Audible alarm",
     {"Audible alarm sounding", "sound"},
     {10, "audible_output", "the audible alarm output: 0 ready, 1 alarming", HistoryKeep::Output, false, false}},
};

namespace unit_rows {

constexpr bool inIdOrder()
{
    for (int i = 0; i < UNIT_READING_COUNT; ++i)
        if (UNIT_READINGS[i].id != i)
            return false;
    for (int i = 0; i < UNIT_OUTPUT_COUNT; ++i)
        if (UNIT_OUTPUTS[i].id != i)
            return false;
    return true;
}

static_assert(std::size(UNIT_READINGS) == UNIT_READING_COUNT, "one row for every reading");
static_assert(std::size(UNIT_OUTPUTS) == UNIT_OUTPUT_COUNT, "one row for every output");
static_assert(inIdOrder(), "the rows stand in the order of their ids");

}  // namespace unit_rows

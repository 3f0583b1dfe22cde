// SPDX-License-Identifier: MIT
// Every reading and output of the interface unit, one row each: the key of
// [Interface Unit] that names its topic, what kind of value it carries, and
// the topic under sBaseTopic where the supervisor publishes its state, and
// what a home dashboard is told of it.  The settings reader, the link, the
// dashboard's discovery, the simulator and the help all go by this table: a
// new reading is its id (interface_unit.h), one row here and its meaning in
// the core (core/monitoring_cycle.cpp, and the alarm it raises).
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

enum class UnitKind {
    Number,  // rounded to a whole number that fits the panel's two digits
    OnOff,   // tripped or quiet: topic|field|tripped
};

// What the supervisor publishes on a reading's state topic.
enum class UnitState {
    None,      // nothing
    Digits,    // the two digits of the panel, once heard (from `digits`)
    ZoneLamp,  // the zone's lamp in words, as the panel shows it
    OnOff,     // on or off (from `flag`)
};

struct UnitReadingRow {
    UnitReading id;
    const char* key;  // in [Interface Unit]: topic|field|tripped
    UnitKind kind;
    const char* topic;  // its state topic under sBaseTopic; also the simulator's topic under its own
    UnitState state;
    char (SupervisorReport::*digits)[3];  // for UnitState::Digits
    int16_t SupervisorReport::*flag;      // for UnitState::OnOff
    const char* label;                    // what the simulator calls it
    UnitAnnouncement announced;           // what the dashboard is told, when its state is published
};

struct UnitOutputRow {
    UnitOutput id;
    const char* key;        // in [Interface Unit]: topic|on|off
    const char* retainKey;  // 1: its commands are retained
    const char* topic;      // its state topic under sBaseTopic; the simulator listens on topic/set
    const char* label;      // what the simulator calls it
    UnitAnnouncement announced;
};

namespace unit_rows {

constexpr UnitReadingRow number(UnitReading id, const char* key, const char* topic, char (SupervisorReport::*digits)[3],
                                const char* label, UnitAnnouncement announced)
{
    return {id, key, UnitKind::Number, topic, UnitState::Digits, digits, nullptr, label, announced};
}

constexpr UnitReadingRow zone(UnitReading id, const char* key, const char* topic, const char* label,
                              UnitAnnouncement announced)
{
    return {id, key, UnitKind::OnOff, topic, UnitState::ZoneLamp, nullptr, nullptr, label, announced};
}

// With no flag of the report, nothing is published for it.
constexpr UnitReadingRow onOff(UnitReading id, const char* key, const char* topic, int16_t SupervisorReport::*flag,
                               const char* label, UnitAnnouncement announced)
{
    const UnitState state = flag ? UnitState::OnOff : UnitState::None;
    return {id, key, UnitKind::OnOff, topic, state, nullptr, flag, label, announced};
}

}  // namespace unit_rows

// The readings, in the order of their ids.
inline constexpr UnitReadingRow UNIT_READINGS[] = {
    unit_rows::number(UNIT_TEMPERATURE, "sTemperature", "temperature", &SupervisorReport::temperature,
                      "Temperature (F)", {"Temperature", "temperature", "\u00b0F"}),
    unit_rows::number(UNIT_HUMIDITY, "sHumidity", "humidity", &SupervisorReport::humidity, "Humidity (%)",
                      {"Humidity", "humidity", "%"}),
    unit_rows::zone(UNIT_ZONE1, "sZone1", "zone1", "Zone 1 tripped", {"Zone 1", "safety"}),
    unit_rows::zone(UNIT_ZONE2, "sZone2", "zone2", "Zone 2 tripped", {"Zone 2", "safety"}),
    unit_rows::zone(UNIT_ZONE3, "sZone3", "zone3", "Zone 3 tripped", {"Zone 3", "safety"}),
    unit_rows::zone(UNIT_ZONE4, "sZone4", "zone4", "Zone 4 tripped", {"Zone 4", "safety"}),
    unit_rows::onOff(UNIT_EXTERNAL_INPUT, "sExternalInput", "external", nullptr, "External input", {}),
    unit_rows::onOff(UNIT_FIRE, "sFire", "fire", &SupervisorReport::fireInput, "Fire", {"Fire", "smoke"}),
    unit_rows::onOff(UNIT_PANIC, "sPanic", "panic", &SupervisorReport::panicInput, "Panic", {"Panic", "safety"}),
};

// The outputs, in the order of their ids.
inline constexpr UnitOutputRow UNIT_OUTPUTS[] = {
    {UNIT_HEATING, "sHeating", "iHeatingRetain", "heating", "Heating", {"Heating", "running"}},
    {UNIT_COOLING, "sCooling", "iCoolingRetain", "cooling", "Cooling", {"Cooling", "running"}},
    {UNIT_HUMIDIFIER, "sHumidifier", "iHumidifierRetain", "humidifier", "Humidifier", {"Humidifier", "running"}},
    {UNIT_AUDIBLE, "sAudible", "iAudibleRetain", "audible", "Audible alarm", {"Audible alarm sounding", "sound"}},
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

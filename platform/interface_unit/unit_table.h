// SPDX-License-Identifier: MIT
// Every reading and output of the interface unit, one row each: the key of
// [Interface Unit] that names its topic, what kind of value it carries, and
// the topic under sBaseTopic where the supervisor publishes its state.  The
// settings reader, the link, the simulator and the help all go by this
// table: a new reading is its id (interface_unit.h), one row here and its
// meaning in the core (core/monitoring_cycle.cpp, and the alarm it raises).
#pragma once

#include "platform/interface_unit/interface_unit.h"

#include <iterator>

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
};

struct UnitOutputRow {
    UnitOutput id;
    const char* key;        // in [Interface Unit]: topic|on|off
    const char* retainKey;  // 1: its commands are retained
    const char* topic;      // its state topic under sBaseTopic; the simulator listens on topic/set
    const char* label;      // what the simulator calls it
};

namespace unit_rows {

constexpr UnitReadingRow number(UnitReading id, const char* key, const char* topic, char (SupervisorReport::*digits)[3],
                                const char* label)
{
    return {id, key, UnitKind::Number, topic, UnitState::Digits, digits, nullptr, label};
}

constexpr UnitReadingRow zone(UnitReading id, const char* key, const char* topic, const char* label)
{
    return {id, key, UnitKind::OnOff, topic, UnitState::ZoneLamp, nullptr, nullptr, label};
}

// With no flag of the report, nothing is published for it.
constexpr UnitReadingRow onOff(UnitReading id, const char* key, const char* topic, int16_t SupervisorReport::*flag,
                               const char* label)
{
    return {id, key, UnitKind::OnOff, topic, flag ? UnitState::OnOff : UnitState::None, nullptr, flag, label};
}

}  // namespace unit_rows

// The readings, in the order of their ids.
inline constexpr UnitReadingRow UNIT_READINGS[] = {
    unit_rows::number(UNIT_TEMPERATURE, "sTemperature", "temperature", &SupervisorReport::temperature,
                      "Temperature (F)"),
    unit_rows::number(UNIT_HUMIDITY, "sHumidity", "humidity", &SupervisorReport::humidity, "Humidity (%)"),
    unit_rows::zone(UNIT_ZONE1, "sZone1", "zone1", "Zone 1 tripped"),
    unit_rows::zone(UNIT_ZONE2, "sZone2", "zone2", "Zone 2 tripped"),
    unit_rows::zone(UNIT_ZONE3, "sZone3", "zone3", "Zone 3 tripped"),
    unit_rows::zone(UNIT_ZONE4, "sZone4", "zone4", "Zone 4 tripped"),
    unit_rows::onOff(UNIT_EXTERNAL_INPUT, "sExternalInput", "external", nullptr, "External input"),
    unit_rows::onOff(UNIT_FIRE, "sFire", "fire", &SupervisorReport::fireInput, "Fire"),
    unit_rows::onOff(UNIT_PANIC, "sPanic", "panic", &SupervisorReport::panicInput, "Panic"),
};

// The outputs, in the order of their ids.
inline constexpr UnitOutputRow UNIT_OUTPUTS[] = {
    {UNIT_HEATING, "sHeating", "iHeatingRetain", "heating", "Heating"},
    {UNIT_COOLING, "sCooling", "iCoolingRetain", "cooling", "Cooling"},
    {UNIT_HUMIDIFIER, "sHumidifier", "iHumidifierRetain", "humidifier", "Humidifier"},
    {UNIT_AUDIBLE, "sAudible", "iAudibleRetain", "audible", "Audible alarm"},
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

// SPDX-License-Identifier: MIT
// What the history keeps of the house: one number per quantity, kept as a
// change whenever it changes.  The readings and outputs of the interface
// unit are the unit's table's (platform/interface_unit/unit_table.h: their
// numbers, names and what is kept of them); the settings, the modes and the
// history's own quantities are below.  The numbers are the database's own
// (the quantity table names them): never renumber one.
#pragma once

#include "platform/interface_unit/unit_table.h"
#include "storage/event_texts.h"

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace history {

enum Quantity : int {
    TEMPERATURE = UNIT_READINGS[UNIT_TEMPERATURE].history.quantity,  // the reading; none while not heard
    HUMIDITY = UNIT_READINGS[UNIT_HUMIDITY].history.quantity,
    SET_TEMPERATURE = 3,
    TEMPERATURE_MODE = 4,  // 0 off, 1 heat, 2 cool
    SET_HUMIDITY = 5,
    HUMIDITY_MODE = 6,                                      // 0 off, 1 on, 2 controlled
    HEATING = UNIT_OUTPUTS[UNIT_HEATING].history.quantity,  // the outputs: 0 off, 1 running
    COOLING = UNIT_OUTPUTS[UNIT_COOLING].history.quantity,
    HUMIDIFIER = UNIT_OUTPUTS[UNIT_HUMIDIFIER].history.quantity,
    AUDIBLE_OUTPUT = UNIT_OUTPUTS[UNIT_AUDIBLE].history.quantity,
    AUDIBLE_SWITCH = 11,                                 // the operator's audible-alarm switch
    ZONE1 = UNIT_READINGS[UNIT_ZONE1].history.quantity,  // a zone: see zoneState
    ZONE2 = UNIT_READINGS[UNIT_ZONE2].history.quantity,
    ZONE3 = UNIT_READINGS[UNIT_ZONE3].history.quantity,
    ZONE4 = UNIT_READINGS[UNIT_ZONE4].history.quantity,
    FIRE = UNIT_READINGS[UNIT_FIRE].history.quantity,
    PANIC = UNIT_READINGS[UNIT_PANIC].history.quantity,
    EXTERNAL_INPUT = UNIT_READINGS[UNIT_EXTERNAL_INPUT].history.quantity,
    UNIT_NOT_RESPONDING = 19,
    UNIT_LINKED = 20,  // 1 readings from a linked unit, 0 the fixed readings
    RUNNING = 21,      // 1 the supervisor runs, 0 it stopped (or was killed: at its last commit)
    CLOCK_BACK = 22,   // the clock went back by this many seconds
};

// The quantities that are not a reading or an output of the unit.
inline constexpr UnitHistory OWN_QUANTITIES[] = {
    {SET_TEMPERATURE, "set_temperature", "the temperature set point", HistoryKeep::Raw, true, false},
    {TEMPERATURE_MODE, "temperature_mode", "0 off, 1 heat, 2 cool", HistoryKeep::Raw, false, false},
    {SET_HUMIDITY, "set_humidity", "the humidity set point", HistoryKeep::Raw, true, false},
    {HUMIDITY_MODE, "humidity_mode", "0 off, 1 on, 2 controlled", HistoryKeep::Raw, false, false},
    {AUDIBLE_SWITCH, "audible_switch", "the operator's audible-alarm switch: 0 off, 1 on", HistoryKeep::Raw, false,
     false},
    {UNIT_NOT_RESPONDING, "unit_not_responding", "0 the interface unit responds, 1 it does not", HistoryKeep::Raw,
     false, true},
    {UNIT_LINKED, "unit_linked", "1 readings from a linked interface unit, 0 the fixed readings", HistoryKeep::Raw,
     false, false},
    {RUNNING, "running", "1 the supervisor runs, 0 it stopped (a killed run: at its last commit)", HistoryKeep::Raw,
     true, false},
    {CLOCK_BACK, "clock_back", "the clock went back by this many seconds", HistoryKeep::Raw, false, false},
};

// What the history keeps of quantity `q`; a quantity of 0 for a number it
// has none of.  By value, so that the checks below stay constant
// expressions under every compiler option (the sanitizers' builds do not take
// a comparison of a table row's address for one).
constexpr UnitHistory quantityEntry(int q)
{
    for (const UnitReadingRow& row : UNIT_READINGS)
        if (row.history.quantity == q)
            return row.history;
    for (const UnitOutputRow& row : UNIT_OUTPUTS)
        if (row.history.quantity == q)
            return row.history;
    for (const UnitHistory& own : OWN_QUANTITIES)
        if (own.quantity == q)
            return own;
    return UnitHistory{0, nullptr, nullptr, HistoryKeep::Raw, false, false};
}

constexpr bool knownQuantity(int q)
{
    return q != 0 && quantityEntry(q).quantity == q;
}

// What the history keeps of quantity `q`, or null for a number it has none of.
inline const UnitHistory* quantityInfo(int q)
{
    for (const UnitReadingRow& row : UNIT_READINGS)
        if (row.history.quantity == q)
            return &row.history;
    for (const UnitOutputRow& row : UNIT_OUTPUTS)
        if (row.history.quantity == q)
            return &row.history;
    for (const UnitHistory& own : OWN_QUANTITIES)
        if (own.quantity == q)
            return &own;
    return nullptr;
}

constexpr int lastQuantity()
{
    int last = 0;
    for (int q = 1; knownQuantity(q); ++q)
        last = q;
    return last;
}

constexpr int FIRST_QUANTITY = TEMPERATURE;
constexpr int LAST_QUANTITY = lastQuantity();
constexpr int QUANTITY_SLOTS = LAST_QUANTITY + 1;

constexpr int quantitiesKept()
{
    return static_cast<int>(std::size(UNIT_READINGS) + std::size(UNIT_OUTPUTS) + std::size(OWN_QUANTITIES));
}
static_assert(FIRST_QUANTITY == 1 && quantitiesKept() == LAST_QUANTITY,
              "the quantities are numbered 1, 2, 3 and on, each number once");

// A zone's state as one number: bit 0 enabled (armed), bit 1 tripped,
// bit 2 in alarm.  0 disabled and quiet, 1 armed, 3 armed and tripped,
// 7 in alarm, 2 tripped while disabled.
inline int zoneState(int enabled, int tripped, int inAlarm)
{
    return (enabled ? 1 : 0) | (tripped ? 2 : 0) | (inAlarm ? 4 : 0);
}

// The quantities a tick looks at (RUNNING and CLOCK_BACK are the store's own).
constexpr bool observed(int q)
{
    return knownQuantity(q) && q != RUNNING && q != CLOCK_BACK;
}

// Quantities that are folded into hourly rows once older than the raw
// window; the others change seldom and keep their raw changes for ever.
constexpr bool folded(int q)
{
    return knownQuantity(q) && quantityEntry(q).keep != HistoryKeep::Raw;
}

// A folded output: its hours keep the share it ran, and an hour it stayed
// off has no row.
constexpr bool foldedAsOutput(int q)
{
    return knownQuantity(q) && quantityEntry(q).keep == HistoryKeep::Output;
}

// A folded reading: its hours are summed as each hour ends (the writer's
// summaries of the raw window), its raw changes kept until they leave it.
constexpr bool foldedAsReading(int q)
{
    return folded(q) && !foldedAsOutput(q);
}

// Quantities the plot draws.
constexpr bool plotted(int q)
{
    return knownQuantity(q) && quantityEntry(q).plotted;
}

// Quantities the plot marks on its event lane when they alarm.
constexpr bool marked(int q)
{
    return knownQuantity(q) && quantityEntry(q).alert;
}

// The alarm kind a change of quantity `q` to a value above 0 tells of (each
// kind names its quantity in ALARM_KINDS), or 0; the zones tell theirs by
// their in-alarm bit instead.
constexpr unsigned alarmOf(int q)
{
    if (!knownQuantity(q))
        return 0;
    const std::string_view name = quantityEntry(q).name;
    for (const AlarmKindShown& shown : ALARM_KINDS)
        if (shown.quantity && name == shown.quantity)
            return shown.kind;
    return 0;
}

constexpr bool isZone(int q)
{
    return q >= ZONE1 && q <= ZONE4;
}

constexpr bool alarmsNamedRight()
{
    for (int q = FIRST_QUANTITY; q <= LAST_QUANTITY; ++q)
        if (marked(q) != (isZone(q) || alarmOf(q) != 0))
            return false;
    for (const AlarmKindShown& shown : ALARM_KINDS) {
        bool found = shown.quantity == nullptr;
        for (int q = FIRST_QUANTITY; q <= LAST_QUANTITY; ++q)
            found = found || alarmOf(q) == shown.kind;
        if (!found)
            return false;
    }
    return true;
}
static_assert(alarmsNamedRight(), "each alert but a zone's is the alarm of the one kind that names its quantity");

constexpr bool foldedAndPlotted(int q)
{
    return folded(q) && plotted(q);
}

// The quantities `pick` takes, in the order of their numbers.
template <std::size_t N> constexpr std::array<int, N> quantitiesWhere(bool (*pick)(int))
{
    std::array<int, N> found{};
    std::size_t n = 0;
    for (int q = FIRST_QUANTITY; q <= LAST_QUANTITY; ++q)
        if (pick(q) && n < N)
            found[n++] = q;
    return found;
}

constexpr std::size_t countWhere(bool (*pick)(int))
{
    std::size_t n = 0;
    for (int q = FIRST_QUANTITY; q <= LAST_QUANTITY; ++q)
        n += pick(q) ? 1 : 0;
    return n;
}

const char* quantityName(int q);
const char* quantityMeaning(int q);

// The quantities `pick` takes, as an SQL list: "(1, 2, 7)".
inline std::string quantityList(bool (*pick)(int))
{
    std::string list;
    for (int q = FIRST_QUANTITY; q <= LAST_QUANTITY; ++q)
        if (pick(q))
            list += (list.empty() ? "(" : ", ") + std::to_string(q);
    return list.empty() ? "(NULL)" : list + ")";
}

// What a reading not heard holds in a HouseState.
constexpr int NOT_HEARD = INT32_MIN;

// The house as one tick sees it: a value per quantity, NOT_HEARD for a
// reading not heard.  Plain numbers, so that a quiet tick's comparison with
// the last one is a comparison of a few bytes.
struct HouseState {
    std::array<int, QUANTITY_SLOTS> value{};
    void set(int q, std::optional<int> v) { value[q] = v ? *v : NOT_HEARD; }
    std::optional<int> get(int q) const { return value[q] == NOT_HEARD ? std::nullopt : std::optional<int>(value[q]); }
    bool operator==(const HouseState&) const = default;
};

}  // namespace history

// SPDX-License-Identifier: MIT
// What the history keeps of the house: one number per quantity, kept as a
// change whenever it changes.  The numbers are the database's own (the
// quantity table names them): never renumber one.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace history {

enum Quantity : int {
    TEMPERATURE = 1,  // the reading; none while not heard
    HUMIDITY = 2,
    SET_TEMPERATURE = 3,
    TEMPERATURE_MODE = 4,  // 0 off, 1 heat, 2 cool
    SET_HUMIDITY = 5,
    HUMIDITY_MODE = 6,  // 0 off, 1 on, 2 controlled
    HEATING = 7,        // the outputs: 0 off, 1 running
    COOLING = 8,
    HUMIDIFIER = 9,
    AUDIBLE_OUTPUT = 10,
    AUDIBLE_SWITCH = 11,  // the operator's audible-alarm switch
    ZONE1 = 12,           // a zone: see zoneState
    ZONE2 = 13,
    ZONE3 = 14,
    ZONE4 = 15,
    FIRE = 16,
    PANIC = 17,
    EXTERNAL_INPUT = 18,
    UNIT_NOT_RESPONDING = 19,
    UNIT_LINKED = 20,  // 1 readings from a linked unit, 0 the fixed readings
    RUNNING = 21,      // 1 the supervisor runs, 0 it stopped (or was killed: at its last commit)
    CLOCK_BACK = 22,   // the clock went back by this many seconds
    FIRST_QUANTITY = TEMPERATURE,
    LAST_QUANTITY = CLOCK_BACK,
};

constexpr int QUANTITY_SLOTS = LAST_QUANTITY + 1;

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
    return q >= TEMPERATURE && q <= UNIT_LINKED;
}

// Quantities that are folded into hourly rows once older than the raw
// window; the others change seldom and keep their raw changes for ever.
constexpr bool folded(int q)
{
    return q == TEMPERATURE || q == HUMIDITY || q == HEATING || q == COOLING || q == HUMIDIFIER || q == AUDIBLE_OUTPUT;
}

// A folded output: its hours keep the share it ran, and an hour it stayed
// off has no row.
constexpr bool foldedAsOutput(int q)
{
    return folded(q) && q != TEMPERATURE && q != HUMIDITY;
}

// Quantities the plot draws: the readings, their set points, the outputs
// and the runs.
constexpr bool plotted(int q)
{
    return q == TEMPERATURE || q == SET_TEMPERATURE || q == HUMIDITY || q == SET_HUMIDITY || q == HEATING ||
           q == COOLING || q == HUMIDIFIER || q == RUNNING;
}

// Quantities the plot marks on its event lane when they alarm.
constexpr bool marked(int q)
{
    return (q >= ZONE1 && q <= ZONE4) || q == FIRE || q == PANIC || q == UNIT_NOT_RESPONDING;
}

constexpr bool foldedAndPlotted(int q)
{
    return folded(q) && plotted(q);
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

// SPDX-License-Identifier: MIT
#include "history/quantities.h"

namespace history {

namespace {

// Gives each quantity number its name and its meaning in words, from one constant table that both
// lookups share. The number itself is the index, so the rows must stand in the order of the
// Quantity values. fillQuantities writes these texts into the database, where the named views join
// them to the rows.
struct Named {
    const char* name;
    const char* meaning;
};

// Row 0 is blank because the numbers begin at 1. A row left out at the end would hold null
// pointers, not empty strings.
constexpr Named NAMES[QUANTITY_SLOTS] = {
    {"", ""},
    {"temperature", "the current temperature in degrees; none while not heard"},
    {"humidity", "the current relative humidity in percent; none while not heard"},
    {"set_temperature", "the temperature set point"},
    {"temperature_mode", "0 off, 1 heat, 2 cool"},
    {"set_humidity", "the humidity set point"},
    {"humidity_mode", "0 off, 1 on, 2 controlled"},
    {"heating", "the heating output: 0 off, 1 running"},
    {"cooling", "the cooling output: 0 off, 1 running"},
    {"humidifier", "the humidifier output: 0 off, 1 running"},
    {"audible_output", "the audible alarm output: 0 ready, 1 alarming"},
    {"audible_switch", "the operator's audible-alarm switch: 0 off, 1 on"},
    {"zone1", "bit 0 enabled, bit 1 tripped, bit 2 in alarm"},
    {"zone2", "bit 0 enabled, bit 1 tripped, bit 2 in alarm"},
    {"zone3", "bit 0 enabled, bit 1 tripped, bit 2 in alarm"},
    {"zone4", "bit 0 enabled, bit 1 tripped, bit 2 in alarm"},
    {"fire", "the fire input: 0 quiet, 1 fire"},
    {"panic", "the panic input: 0 quiet, 1 panic"},
    {"external_input", "the external input"},
    {"unit_not_responding", "0 the interface unit responds, 1 it does not"},
    {"unit_linked", "1 readings from a linked interface unit, 0 the fixed readings"},
    {"running", "1 the supervisor runs, 0 it stopped (a killed run: at its last commit)"},
    {"clock_back", "the clock went back by this many seconds"},
};

}  // namespace

const char* quantityName(int q)
{
    // A number outside 1 to 22 gives an empty string and never reaches the table.
    return q >= FIRST_QUANTITY && q <= LAST_QUANTITY ? NAMES[q].name : "";
}

const char* quantityMeaning(int q)
{
    return q >= FIRST_QUANTITY && q <= LAST_QUANTITY ? NAMES[q].meaning : "";
}

}  // namespace history

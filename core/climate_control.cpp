// SPDX-License-Identifier: MIT
#include "core/climate_control.h"

#include "core/monitor_state.h"
#include "storage/event_log.h"
#include "storage/event_texts.h"

namespace {

// Switches heating, cooling and the humidifier once per tick from the readings, set points and
// modes in monitorState. Heating and cooling wait for a shared tick count to reach 30, while the
// humidifier has no delay. Temperature is decided first because humidity mode 2 looks at
// heatingOn. Both halves end by comparing the outputs with the tick's snapshot, so a change is
// repainted and logged and a steady state is not.
void countTemperatureDemand(bool tooWarm, bool tooCold)
{
    MonitorState& s = monitorState;
    if (tooWarm && s.temperatureMode == 2)
        countTick(s.temperatureCount);
    if (tooCold && s.temperatureMode == 2)
        s.temperatureCount = 0;
    // Inside the band neither flag is set and the count holds. With a set point of 68 in heat
    // mode, 66 counts up, 67 to 69 keep the count and so the heating, and 70 resets it.
    if (tooCold && s.temperatureMode == 1)
        countTick(s.temperatureCount);
    if (tooWarm && s.temperatureMode == 1)
        s.temperatureCount = 0;
}

void decideUnits()
{
    MonitorState& s = monitorState;
    switch (s.temperatureMode) {
    case 1:
        if (s.temperatureCount >= 30) {
            s.heatingOn = 1;
            s.coolingOn = 0;
        } else {
            s.heatingOn = 0;
            s.coolingOn = 0;
        }
        break;
    case 2:
        if (s.temperatureCount >= 30) {
            s.coolingOn = 1;
            s.heatingOn = 0;
        } else {
            s.coolingOn = 0;
            s.heatingOn = 0;
        }
        break;
    case 0:
        s.temperatureCount = 0;
        s.coolingOn = 0;
        s.heatingOn = 0;
        break;
    default: break;  // a mode from a hand-edited file: count and units stay as they are
    }
}

void recordUnits(HWND window, const TickSnapshot& snapshot)
{
    const MonitorState& s = monitorState;
    if (s.coolingOn != snapshot.coolingOn || s.heatingOn != snapshot.heatingOn) {
        InvalidateRect(window, &HEAT_COOL_RECT, TRUE);
        // A direct change from heating to cooling logs the cooling start alone; the normal record
        // needs both units off.
        if (s.heatingOn == 1)
            logText(window, EVENT_HEATING_STARTED);
        else if (s.coolingOn == 1)
            logText(window, EVENT_COOLING_STARTED);
        else
            logText(window, EVENT_TEMPERATURE_NORMAL);
    }
}

// Later steps override earlier ones, so the last test, which forces the unit off, must stay last.
// With a set point of 50, 48 is too dry and 52 too humid; from 49 to 51 the humidifier keeps its
// state unless that last test applies.
void decideHumidifier(bool tooDry, bool tooHumid)
{
    MonitorState& s = monitorState;
    if (tooDry && s.humidityMode == 1)
        s.humidifierOn = 1;
    if (tooHumid)
        s.humidifierOn = 0;
    if (tooDry && s.humidityMode == 2 && s.heatingOn == 1)
        s.humidifierOn = 1;
    if (tooDry && s.humidityMode == 2 && s.heatingOn == 0)
        s.humidifierOn = 0;
    if (s.humidityMode == 0 || s.temperatureMode == 2)
        s.humidifierOn = 0;
}

void recordHumidifier(HWND window, const TickSnapshot& snapshot)
{
    if (monitorState.humidifierOn != snapshot.humidifierOn) {
        InvalidateRect(window, &HUMIDIFIER_RECT, TRUE);
        logText(window, monitorState.humidifierOn == 0 ? EVENT_HUMIDIFIER_OFF : EVENT_HUMIDIFIER_ON);
    }
}

}  // namespace

void controlClimate(HWND window, const TickSnapshot& snapshot)
{
    // Temperature: a band of one unit either side of the set point.
    const int setPoint = decimalValue(monitorState.setTemperature);
    // An unheard "--" parses as 0, which would pass for too cold against 68; hence the
    // readingHeard test below.
    const int reading = decimalValue(monitorState.currentTemperature);
    const bool tooWarm = reading > setPoint + 1;
    const bool tooCold = reading < setPoint - 1;
    // A reading the interface unit has not sent yet starts and stops nothing.
    if (readingHeard(monitorState.currentTemperature)) {
        countTemperatureDemand(tooWarm, tooCold);
        decideUnits();
    }
    recordUnits(window, snapshot);

    // Humidity: the same band around its set point.
    const int setHumidity = decimalValue(monitorState.setHumidity);
    const int humidity = decimalValue(monitorState.currentHumidity);
    const bool tooDry = humidity < setHumidity - 1;
    const bool tooHumid = humidity > setHumidity + 1;
    if (readingHeard(monitorState.currentHumidity))
        decideHumidifier(tooDry, tooHumid);
    recordHumidifier(window, snapshot);
}

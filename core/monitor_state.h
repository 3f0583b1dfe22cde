// SPDX-License-Identifier: MIT
// The one record of everything the monitoring core knows about the house:
// settings, readings, derived outputs, counters, latches and the next event.
#pragma once

#include <cstdint>

struct MonitorState {
    // Settings (settings file; Set Temperature, Set Humidity, Set Alarms dialogs)
    char setTemperature[3];   // digit text, "68" by default
    int16_t temperatureMode;  // 0 off, 1 heat, 2 cool
    char setHumidity[3];      // digit text, "50" by default
    int16_t humidityMode;     // 0 off, 1 on, 2 controlled
    int16_t zoneEnabled[4];   // flag per zone
    int16_t zoneDelayed[4];   // flag per zone
    int16_t audibleOn;        // the operator's audible-alarm switch

    // Readings (written only by the interface-unit poll)
    char currentTemperature[3];
    char currentHumidity[3];
    int16_t zoneTripped[4];
    int16_t externalInput;
    int16_t panicInput;
    int16_t fireInput;
    int16_t unitNotResponding;

    // Derived outputs
    int16_t zoneInAlarm[4];
    int16_t audibleOutput;  // 0 ready, 1 alarming
    int16_t heatingOn;
    int16_t coolingOn;
    int16_t humidifierOn;

    // Counters (count up to 32,767 and stay there)
    int16_t zoneDelayCount[4];
    int16_t temperatureCount;

    // Latches of alarm supervision (what it has recorded of each alarm is set
    // back at every start: clearAlarmRecords below)
    int16_t unitFailureHandled;
    int16_t firePromptShown;
    int16_t firePromptOpen;  // the fire message box is on the screen now
    int16_t fireAcknowledged;
    int16_t fireLogState;  // 0 nothing logged, 1 detected logged, 2 acknowledged logged
    int16_t panicLatched;

    // The text of the next event: 23 to 25 characters and the terminator.
    char eventText[26];
};

// What a temperature or humidity reading holds until the interface unit has
// sent it: the panel shows it as it is, climate control decides nothing on it.
constexpr char UNHEARD_READING[] = "--";
bool readingHeard(const char* reading);

// The program-wide instance; every field is 0 and every text empty at start.
extern MonitorState monitorState;

// Sets back what alarm supervision has recorded of each alarm, as a start
// does before the settings are read: an alarm still on at this start is
// recorded again.
inline void clearAlarmRecords(MonitorState& s)
{
    s.fireLogState = 0;
    s.panicLatched = 0;
    s.unitFailureHandled = 0;
}

// Counts one more tick on a counter; a counter at 32,767 stays there.
inline void countTick(int16_t& counter)
{
    if (counter < INT16_MAX)
        ++counter;
}

// Copies an event text, whole with its blanks, into eventText.
void setEventText(const char* text);

// The standard decimal text-to-integer rule: leading blanks and tabs skipped,
// an optional sign, digits up to the first non-digit; no digits gives 0.
int16_t decimalValue(const char* text);

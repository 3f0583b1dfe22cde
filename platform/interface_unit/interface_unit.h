// SPDX-License-Identifier: MIT
// The interface unit: the house's sensors and switches reached over an MQTT
// broker.  The monitoring core opens the link at start, takes the latest
// readings in every poll, hands the supervisor's state over after every
// evaluation and closes the link at stop.  Without a broker host in the
// settings there is no link, and the poll gives its fixed readings.
//
// The Qt host keeps a real link (link/interface_unit_link.cpp); the scripted
// host one that tests fill by hand (scripted/scripted_interface_unit.h).
#pragma once

#include "platform/interface_unit/dashboard.h"
#include "platform/winapi.h"

#include <cstdint>
#include <string>

// The readings in the order the poll takes them.
enum UnitReading {
    UNIT_TEMPERATURE,
    UNIT_HUMIDITY,
    UNIT_ZONE1,
    UNIT_ZONE2,
    UNIT_ZONE3,
    UNIT_ZONE4,
    UNIT_EXTERNAL_INPUT,
    UNIT_FIRE,
    UNIT_PANIC,
    UNIT_READING_COUNT
};

// The four outputs the supervisor switches.
enum UnitOutput { UNIT_HEATING, UNIT_COOLING, UNIT_HUMIDIFIER, UNIT_AUDIBLE, UNIT_OUTPUT_COUNT };

// Where one reading comes from.  An empty topic: the reading is not
// connected.  With a field, the payload is a JSON object and the value is
// taken from that member.  For on/off readings, `match` is the value that
// means tripped (empty: 1, on, true count as tripped; 0, off, false as quiet).
// For the unit's availability, `match` is the online value ("online") and
// `otherMatch` the offline value ("offline").
struct UnitSource {
    std::string topic;
    std::string field;
    std::string match;
    std::string otherMatch;
};

// Where one output goes: its command topic and the payloads for on and off.
struct UnitTarget {
    std::string topic;
    std::string onPayload;
    std::string offPayload;
    bool retain = false;
};

struct InterfaceUnitSettings {
    std::string host;  // empty: no link, the fixed readings
    int port = 1883;
    std::string clientId;
    std::string user;
    std::string passwordFile;  // a file of the user's own; never the password itself
    bool tls = false;
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    int offlineLimit = 30;  // seconds the broker may be unreachable
    int readingLimit = 0;   // seconds without any reading; 0: no limit
    bool celsius = false;   // temperatures arrive in Celsius
    bool mqtt311 = false;   // a broker that refuses MQTT 5 may be spoken to in 3.1.1
    std::string baseTopic;  // where the supervisor publishes its own state
    UnitSource readings[UNIT_READING_COUNT];
    UnitSource availability;
    UnitTarget outputs[UNIT_OUTPUT_COUNT];
    DashboardSettings dashboard;  // discovery and remote control (platform/interface_unit/dashboard.h)
};

// What the link has heard so far.  A reading never heard has its "heard"
// flag 0 and its value 0.
struct InterfaceUnitReadings {
    int16_t value[UNIT_READING_COUNT];
    int16_t heard[UNIT_READING_COUNT];
    int16_t unitNotResponding;
};

// The supervisor's state after an evaluation, as the link publishes it.
struct SupervisorReport {
    int16_t zoneEnabled[4];
    int16_t zoneTripped[4];
    int16_t zoneInAlarm[4];
    int16_t fireInput;
    int16_t panicInput;
    int16_t output[UNIT_OUTPUT_COUNT];  // heating, cooling, humidifier, audible output
    char temperature[3];
    char humidity[3];
    // The settings and the rest a dashboard shows.
    int16_t zoneDelayed[4];
    int16_t audibleOn;
    int16_t unitNotResponding;
    char setTemperature[3];
    int16_t temperatureMode;
    char setHumidity[3];
    int16_t humidityMode;
    // What the core's alarm rule says, for those who show it: any alarm
    // (a zone, fire or panic), each zone guarding (a trip of it leads to its
    // alarm, at once or after its delay) and each zone's delay running.
    int16_t houseInAlarm;
    int16_t zoneGuarding[4];
    int16_t zoneCounting[4];
    int16_t externalInput;  // what the panel's status field shows beside the fire

    bool operator==(const SupervisorReport&) const = default;
};

// A zone of the report in words, as its lamp shows it: "disabled", "armed",
// "tripped" or "in alarm"; nullptr for flags no lamp shows.
constexpr const char* zoneWords(const SupervisorReport& report, int zone)
{
    if (report.zoneEnabled[zone] != 1)
        return "disabled";
    if (report.zoneTripped[zone] == 0)
        return "armed";
    if (report.zoneTripped[zone] == 1 && report.zoneInAlarm[zone] == 0)
        return "tripped";
    if (report.zoneTripped[zone] == 1 && report.zoneInAlarm[zone] == 1)
        return "in alarm";
    return nullptr;
}

// Starts the link when the settings name a broker host; message boxes it
// shows (a password file others can read, a refused login) are owned by
// `owner`.  Opening again replaces the earlier link.
void openInterfaceUnit(HWND owner, const InterfaceUnitSettings& settings);
// False when there is no link: the poll then gives the fixed readings.
bool takeInterfaceUnitReadings(InterfaceUnitReadings* readings);
// The outputs and the state after an evaluation; sent when they change.
void reportSupervisorState(const SupervisorReport& report);
// Says the supervisor goes offline and leaves the broker; the readings heard
// stay as they were.
void closeInterfaceUnit();

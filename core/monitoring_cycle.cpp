// SPDX-License-Identifier: MIT
#include "core/monitoring_cycle.h"

#include "core/alarm_supervision.h"
#include "core/climate_control.h"
#include "core/history_hook.h"
#include "core/monitor_state.h"
#include "core/remote_control.h"
#include "core/tick_snapshot.h"
#include "platform/interface_unit/interface_unit.h"
#include "platform/interface_unit/interface_unit_settings.h"
#include "platform/interface_unit/unit_table.h"
#include "storage/event_log.h"
#include "storage/settings_file.h"
#include "ui/panel/date_time_line.h"
#include "ui/panel/panel_description.h"
#include "ui/panel/status_panel.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {
// Whether the last poll took its readings from a linked interface unit.
bool lastPollLinked = false;
InterfaceUnitReadings lastUnit{};
}  // namespace

void startMonitoring(HWND window)
{
    beginMonitoringRun();
    historyStarted(window);
    readIntlSettings();
    loadSettings(window);
    logEvent(window);  // the start record
    openInterfaceUnit(window, readInterfaceUnitSettings());
    pollInterfaceUnit();
    paintPanel(window);
}

void monitorTick(HWND window)
{
    beginTickLog();
    drawDateTime(window);
    pollInterfaceUnit();
    showNewReadings(window);
    // The fire box switches the audible alarm off when it is confirmed.
    const int16_t audibleBefore = monitorState.audibleOn;
    evaluateReadings(window);
    if (monitorState.audibleOn != audibleBefore) {
        InvalidateRect(window, &STATUS_RECT, TRUE);
        describeStatus(window);
    }
    reportToInterfaceUnit();
    historyTicked(window);
    remoteControlTicked();
    endTickLog(window);
}

void evaluateReadings(HWND window)
{
    // This evaluation's own snapshot: a tick nested inside one of its message
    // boxes takes its own and leaves this one as it was.
    TickSnapshot snapshot;
    for (int zone = 0; zone < 4; ++zone)
        snapshot.zoneInAlarm[zone] = monitorState.zoneInAlarm[zone];
    snapshot.coolingOn = monitorState.coolingOn;
    snapshot.heatingOn = monitorState.heatingOn;
    snapshot.humidifierOn = monitorState.humidifierOn;

    superviseAlarms(window, snapshot);
    controlClimate(window, snapshot);
}

bool readingsLinked()
{
    return lastPollLinked;
}

const InterfaceUnitReadings& lastUnitReadings()
{
    return lastUnit;
}

namespace {

// What a linked poll changed on the panel, repainted by the tick.
bool digitsChanged[2] = {false, false};
bool zonesChanged = false;
bool statusChanged = false;  // the fire input or the external input

// A temperature or humidity as the panel's two characters: "--" until heard.
void copyDigitReading(char* field, const InterfaceUnitReadings& unit, UnitReading reading)
{
    char text[3];
    if (unit.heard[reading] && unit.value[reading] >= 0 && unit.value[reading] <= 99)
        std::snprintf(text, sizeof text, "%02d", unit.value[reading] % 100);
    else
        std::strcpy(text, UNHEARD_READING);
    if (std::strcmp(field, text) != 0) {
        std::strcpy(field, text);
        digitsChanged[reading == UNIT_TEMPERATURE ? 0 : 1] = true;
    }
}

void copyFlagReading(int16_t& field, const InterfaceUnitReadings& unit, UnitReading reading)
{
    if (unit.heard[reading])
        field = unit.value[reading] == 1 ? 1 : 0;
}

}  // namespace

// Without a link the interface unit is stood for by a fixed set of readings.
// With one, the latest values heard are taken in the same order, and what has
// not been heard is left quiet.
void pollInterfaceUnit()
{
    InterfaceUnitReadings unit;
    lastPollLinked = takeInterfaceUnitReadings(&unit);
    lastUnit = lastPollLinked ? unit : InterfaceUnitReadings{};
    if (lastPollLinked) {
        copyDigitReading(monitorState.currentTemperature, unit, UNIT_TEMPERATURE);
        copyDigitReading(monitorState.currentHumidity, unit, UNIT_HUMIDITY);
        for (int zone = 0; zone < 4; ++zone) {
            const int16_t before = monitorState.zoneTripped[zone];
            copyFlagReading(monitorState.zoneTripped[zone], unit, static_cast<UnitReading>(UNIT_ZONE1 + zone));
            zonesChanged = zonesChanged || monitorState.zoneTripped[zone] != before;
        }
        const int16_t externalBefore = monitorState.externalInput;
        if (unit.heard[UNIT_EXTERNAL_INPUT])
            copyFlagReading(monitorState.externalInput, unit, UNIT_EXTERNAL_INPUT);
        else
            monitorState.externalInput = 1;
        statusChanged = statusChanged || monitorState.externalInput != externalBefore;
        for (const AlarmInput& input : ALARM_INPUTS) {
            int16_t& field = monitorState.*input.field;
            const int16_t before = field;
            copyFlagReading(field, unit, input.reading);
            statusChanged = statusChanged || (input.onStatusField && field != before);
        }
        monitorState.unitNotResponding = unit.unitNotResponding == 1 ? 1 : 0;
        return;
    }
    std::strcpy(monitorState.currentTemperature, "70");
    std::strcpy(monitorState.currentHumidity, "40");
    monitorState.zoneTripped[1] = 1;
    monitorState.zoneTripped[3] = 1;
    monitorState.externalInput = 1;
    for (const AlarmInput& input : ALARM_INPUTS)
        monitorState.*input.field = 0;
    monitorState.unitNotResponding = 0;
}

// The fixed readings never change; readings from a linked unit are repainted
// where they changed: the two reading frames, the zone lamps and the status
// field.
void showNewReadings(HWND window)
{
    static constexpr RECT digitFrames[2] = {insideOf(valueFrame(COLUMN_CURRENT_TEMPERATURE)),
                                            insideOf(valueFrame(COLUMN_CURRENT_HUMIDITY))};
    for (int i = 0; i < 2; ++i) {
        if (digitsChanged[i])
            InvalidateRect(window, &digitFrames[i], TRUE);
        digitsChanged[i] = false;
    }
    if (zonesChanged)
        InvalidateRect(window, &ZONE_ROW_RECT, TRUE);
    zonesChanged = false;
    if (statusChanged) {
        InvalidateRect(window, &STATUS_RECT, TRUE);
        describeStatus(window);
    }
    statusChanged = false;
}

namespace {

// Every field the report carries as the monitor state has it, each beside
// its place in the report: `pair(state's field, report's field)`.  The report
// is made of them, and a console of the service takes them back from it.
template <typename State, typename Report, typename Pair> void eachReportedField(State& s, Report& report, Pair pair)
{
    pair(s.currentTemperature, report.temperature);
    pair(s.currentHumidity, report.humidity);
    pair(s.setTemperature, report.setTemperature);
    pair(s.setHumidity, report.setHumidity);
    pair(s.temperatureMode, report.temperatureMode);
    pair(s.humidityMode, report.humidityMode);
    for (int zone = 0; zone < 4; ++zone) {
        pair(s.zoneEnabled[zone], report.zoneEnabled[zone]);
        pair(s.zoneDelayed[zone], report.zoneDelayed[zone]);
        pair(s.zoneTripped[zone], report.zoneTripped[zone]);
        pair(s.zoneInAlarm[zone], report.zoneInAlarm[zone]);
    }
    for (const AlarmInput& input : ALARM_INPUTS)
        pair(s.*input.field, report.*UNIT_READINGS[input.reading].flag);
    pair(s.externalInput, report.externalInput);
    pair(s.heatingOn, report.output[UNIT_HEATING]);
    pair(s.coolingOn, report.output[UNIT_COOLING]);
    pair(s.humidifierOn, report.output[UNIT_HUMIDIFIER]);
    pair(s.audibleOutput, report.output[UNIT_AUDIBLE]);
    pair(s.audibleOn, report.audibleOn);
    pair(s.unitNotResponding, report.unitNotResponding);
}

}  // namespace

SupervisorReport reportedState()
{
    SupervisorReport report{};
    eachReportedField(monitorState, report, [](const auto& field, auto& reported) {
        if constexpr (std::is_same_v<std::decay_t<decltype(reported)>, int16_t>)
            reported = field;
        else
            std::memcpy(reported, field, 2);
    });
    return report;
}

SupervisorReport supervisorReport()
{
    const MonitorState& s = monitorState;
    SupervisorReport report = reportedState();
    report.houseInAlarm = houseInAlarm(s) ? 1 : 0;
    for (int zone = 0; zone < 4; ++zone) {
        report.zoneGuarding[zone] = zoneGuarding(s, zone) ? 1 : 0;
        report.zoneCounting[zone] = zoneCounting(s, zone) ? 1 : 0;
    }
    return report;
}

bool takeReportedState(const SupervisorReport& report)
{
    MonitorState& s = monitorState;
    const MonitorState before = s;
    eachReportedField(s, report, [](auto& field, const auto& reported) {
        if constexpr (std::is_same_v<std::decay_t<decltype(reported)>, int16_t>) {
            field = reported;
        } else {
            std::memcpy(field, reported, 2);
            field[2] = '\0';
        }
    });
    return std::memcmp(&before, &s, sizeof s) != 0;
}

void reportToInterfaceUnit()
{
    reportSupervisorState(supervisorReport());
}

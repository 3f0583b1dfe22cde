#include "core/monitoring_cycle.h"

#include "core/alarm_supervision.h"
#include "core/climate_control.h"
#include "core/monitor_state.h"
#include "storage/event_log.h"
#include "storage/settings_file.h"
#include "ui/date_time_line.h"
#include "ui/status_panel.h"

#include <cstring>

void startMonitoring(HWND window)
{
    readIntlSettings();
    loadSettings(window);
    logEvent(window);  // the start record
    pollInterfaceUnit();
    paintPanel(window);
}

void monitorTick(HWND window)
{
    drawDateTime(window);
    pollInterfaceUnit();
    evaluateReadings(window);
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

namespace {
bool stopped = false;
}

void stopMonitoring(HWND window)
{
    stopped = true;
    saveSettings();
    logEvent(window);  // the stop record
}

bool monitoringStopped()
{
    return stopped;
}

// The interface unit is stood for by a fixed set of readings.
void pollInterfaceUnit()
{
    std::strcpy(monitorState.currentTemperature, "70");
    std::strcpy(monitorState.currentHumidity, "40");
    monitorState.zoneTripped[1] = 1;
    monitorState.zoneTripped[3] = 1;
    monitorState.externalInput = 1;
    monitorState.fireInput = 0;
    monitorState.panicInput = 0;
    monitorState.unitNotResponding = 0;
}

// SPDX-License-Identifier: MIT
#include "core/alarm_supervision.h"

#include "core/monitor_state.h"
#include "core/monitoring_stop.h"  // on the interface unit's failure
#include "platform/alerts.h"
#include "platform/prompts.h"  // the boxes that wait for the operator
#include "storage/event_log.h"
#include "storage/event_texts.h"
#include "storage/settings_file.h"

namespace {

void threeBeeps()
{
    MessageBeep(0);
    MessageBeep(0);
    MessageBeep(0);
}

void superviseUnitFailure(HWND window)
{
    MonitorState& s = monitorState;
    if (s.unitNotResponding == 1 && s.unitFailureHandled == 0) {
        s.unitFailureHandled = 1;
        threeBeeps();
        // Told to the desktop while the box waits for the operator: the
        // program ends as soon as the box is answered.
        RaiseAlert(ALERT_INTERFACE_UNIT, EVENT_UNIT_ALERT);
        MessageBox(window, " The Interface Unit is not responding !   Program terminating. ", " Interface Unit ",
                   MB_OK | MB_ICONHAND | MB_ASKS_OPERATOR | MB_ENDS_RUN);
        logText(window, EVENT_UNIT_ALERT);
        stopMonitoring(window);
        PostMessage(window, WM_QUIT, 0, 0);
    }
}

void promptFire(HWND window)
{
    MonitorState& s = monitorState;
    if (s.fireInput == 1 && s.firePromptShown == 0) {
        s.firePromptShown = 1;
        s.firePromptOpen = 1;
        const int result = MessageBox(window, "A Fire Alarm has been detected !", "Fire Alarm Detection",
                                      MB_OK | MB_ICONHAND | MB_ASKS_OPERATOR);
        s.firePromptOpen = 0;
        if (result == IDOK) {
            s.fireAcknowledged = 1;
            s.audibleOn = 0;
            keepSettings();  // the alarm's sound, silenced, stays so after any end
        }
    }
}

void supervisePanic(HWND window)
{
    MonitorState& s = monitorState;
    if (s.panicInput == 0)
        s.panicLatched = 0;
    if (s.panicInput == 1 && s.panicLatched == 0) {
        threeBeeps();
        s.panicLatched = 1;
        logText(window, EVENT_PANIC);
        RaiseAlert(ALERT_PANIC, EVENT_PANIC);
        MessageBox(window, " Panic Alarm Tripped !", " Panic Alarm ", MB_OK | MB_ICONEXCLAMATION | MB_ASKS_OPERATOR);
    }
}

// A count grows only while its zone is both tripped and delayed. A single tick without either sets
// it back to 0, so short trips do not add up.
void countZoneDelays()
{
    MonitorState& s = monitorState;
    for (int zone = 0; zone < 4; ++zone) {
        if (s.zoneTripped[zone] == 1 && s.zoneDelayed[zone] == 1)
            countTick(s.zoneDelayCount[zone]);
        else
            s.zoneDelayCount[zone] = 0;
    }
}

// An enabled zone without a delay alarms as soon as it is tripped.
bool alarmsAtOnce(const MonitorState& s, int zone)
{
    return s.zoneEnabled[zone] == 1 && s.zoneDelayed[zone] == 0;
}

void decideZoneAlarms()
{
    MonitorState& s = monitorState;
    for (int zone = 0; zone < 4; ++zone) {
        const bool undelayedTrip = s.zoneTripped[zone] == 1 && alarmsAtOnce(s, zone);
        const bool delayOver = s.zoneDelayCount[zone] >= 30;
        s.zoneInAlarm[zone] = (undelayedTrip || delayOver) ? 1 : 0;
    }
}

void decideAudibleOutput()
{
    MonitorState& s = monitorState;
    s.audibleOutput = (s.externalInput == 1 && houseInAlarm(s)) ? 1 : 0;
}

// The rectangle covers the whole row, so the first zone that differs is enough.
void repaintZoneRow(HWND window, const TickSnapshot& snapshot)
{
    for (int zone = 0; zone < 4; ++zone) {
        if (monitorState.zoneInAlarm[zone] != snapshot.zoneInAlarm[zone]) {
            InvalidateRect(window, &ZONE_ROW_RECT, TRUE);
            return;
        }
    }
}

// Every fire runs the same course, whenever its box was confirmed: detected,
// acknowledged, cleared; an unacknowledged fire that ends is cleared too, and
// once it has ended the next fire gets its box again.
void recordFire(HWND window)
{
    // fireLogState tells how far the log has come: 0 nothing, 1 detected, 2 acknowledged. It lets
    // a fire that lasts many ticks write each record once, while the beeps repeat every tick until
    // it is acknowledged.
    MonitorState& s = monitorState;
    if (s.fireInput == 1 && s.fireAcknowledged == 0) {
        threeBeeps();
        if (s.fireLogState == 0) {
            logText(window, EVENT_FIRE_DETECTED);
            RaiseAlert(ALERT_FIRE, EVENT_FIRE_DETECTED);
            s.fireLogState = 1;
        }
    } else if (s.fireAcknowledged == 1 && (s.fireInput == 1 || s.fireInput == 0)) {
        // Reached when the box was confirmed before any tick had logged the fire, as when
        // promptFire() gets its answer in the fire's first tick. The detected record is made up
        // for here, so it still precedes the acknowledged one.
        if (s.fireLogState == 0) {
            logText(window, EVENT_FIRE_DETECTED);
            RaiseAlert(ALERT_FIRE, EVENT_FIRE_DETECTED);
            s.fireLogState = 1;
        }
        if (s.fireLogState == 1) {
            logText(window, EVENT_FIRE_ACKNOWLEDGED);
            s.fireLogState = 2;
        }
        // If the fire is already over when it is acknowledged, all the records still due are
        // written in this one pass.
        if (s.fireInput == 0 && s.fireLogState == 2) {
            logText(window, EVENT_FIRE_CLEARED);
            ClearAlert(ALERT_FIRE);
            s.fireAcknowledged = 0;
            s.fireLogState = 0;
        }
    } else if (s.fireInput == 0 && s.fireAcknowledged == 0 && s.firePromptOpen == 0 && s.fireLogState == 1) {
        // An open box holds this record back, since its answer may still acknowledge the fire and
        // take the branch above.
        logText(window, EVENT_FIRE_CLEARED);
        ClearAlert(ALERT_FIRE);
        s.fireLogState = 0;
    }
    // Ready for the next fire, but never while the box is still on the screen.
    if (s.fireInput == 0 && s.firePromptOpen == 0)
        s.firePromptShown = 0;
}

void recordZones(HWND window, const TickSnapshot& snapshot)
{
    for (int zone = 0; zone < 4; ++zone) {
        if (monitorState.zoneInAlarm[zone] != snapshot.zoneInAlarm[zone]) {
            const bool inAlarm = monitorState.zoneInAlarm[zone] == 1;
            logText(window, inAlarm ? EVENT_ZONE_IN_ALARM[zone] : EVENT_ZONE_CLEARED[zone]);
            if (inAlarm)
                RaiseAlert(ALERT_ZONE + zone, EVENT_ZONE_IN_ALARM[zone]);
            else
                ClearAlert(ALERT_ZONE + zone);
        }
    }
}

}  // namespace

bool houseInAlarm(const MonitorState& s)
{
    bool anyZoneInAlarm = false;
    for (int zone = 0; zone < 4; ++zone)
        if (s.zoneInAlarm[zone] == 1)
            anyZoneInAlarm = true;
    return anyZoneInAlarm || s.panicInput == 1 || s.fireInput == 1;
}

bool zoneGuarding(const MonitorState& s, int zone)
{
    // A delayed zone alarms after its delay whether it is enabled or not.
    return alarmsAtOnce(s, zone) || s.zoneDelayed[zone] == 1;
}

bool zoneCounting(const MonitorState& s, int zone)
{
    return s.zoneDelayCount[zone] > 0 && s.zoneInAlarm[zone] == 0;
}

// The order carries the data: delays are counted, then zones decided, then the audible output.
// Repainting and recording come after, because they compare the new zone states with the snapshot.
// An open box holds up the steps that follow it until it is answered.
void superviseAlarms(HWND window, const TickSnapshot& snapshot)
{
    superviseUnitFailure(window);
    promptFire(window);
    supervisePanic(window);
    countZoneDelays();
    decideZoneAlarms();
    decideAudibleOutput();
    repaintZoneRow(window, snapshot);
    recordFire(window);
    recordZones(window, snapshot);
}

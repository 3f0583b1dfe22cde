// SPDX-License-Identifier: MIT
#include "core/remote_control.h"

#include "core/monitor_state.h"
#include "core/monitoring_cycle.h"
#include "storage/event_log.h"
#include "storage/settings_file.h"

#include <cstdio>
#include <cstring>
#include <deque>

namespace {

std::deque<RemoteCommand> pending;
int holds = 0;
int dialogsOpen[3] = {0, 0, 0};  // by kind: alarms, temperature, humidity

bool setFlag(int16_t& field, int16_t value)
{
    if (value < 0 || field == value)
        return false;
    field = value;
    return true;
}

bool setPoint(char (&field)[3], int16_t value)
{
    if (value < 0)
        return false;
    char text[3];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    if (std::strcmp(field, text) == 0)
        return false;
    std::memcpy(field, text, sizeof text);
    return true;
}

// True when the command changed a setting.
bool change(const RemoteCommand& command)
{
    MonitorState& s = monitorState;
    bool changed = false;
    switch (command.kind) {
    case REMOTE_ALARMS:
        for (int zone = 0; zone < 4; ++zone) {
            changed = setFlag(s.zoneEnabled[zone], command.zoneEnabled[zone]) || changed;
            changed = setFlag(s.zoneDelayed[zone], command.zoneDelayed[zone]) || changed;
        }
        changed = setFlag(s.audibleOn, command.audibleOn) || changed;
        break;
    case REMOTE_TEMPERATURE:
        changed = setPoint(s.setTemperature, command.setPoint);
        changed = setFlag(s.temperatureMode, command.mode) || changed;
        break;
    case REMOTE_HUMIDITY:
        changed = setPoint(s.setHumidity, command.setPoint);
        changed = setFlag(s.humidityMode, command.mode) || changed;
        break;
    default: break;
    }
    return changed;
}

void apply(HWND window, const RemoteCommand& command)
{
    switch (command.kind) {
    case REMOTE_CODE_REFUSED: logText(window, REMOTE_CODE_REFUSED_TEXT); return;
    case REMOTE_LOCKED_OUT: logText(window, REMOTE_CODE_LOCKED_TEXT); return;
    default: break;
    }
    // A command that asks for what is set already changes nothing and is
    // not logged: a dashboard repeating itself cannot fill the log.
    if (!change(command))
        return;
    const char* const texts[3] = {ALARMS_SET_REMOTELY, THERMOSTAT_SET_REMOTELY, HUMIDITY_SET_REMOTELY};
    // A console's dialog logs nothing, as the window's own dialog.
    if (!command.fromConsole)
        logText(window, texts[command.kind]);
    InvalidateRect(window, nullptr, TRUE);
    // As a confirmed dialog: on disk at once, and again at the stop.
    if (!monitoringStopped())
        keepSettings();
}

bool dialogOpenFor(RemoteCommandKind kind)
{
    return kind <= REMOTE_HUMIDITY && dialogsOpen[kind] > 0;
}

}  // namespace

void applyRemoteCommands(HWND window)
{
    RemoteCommand command;
    while (takeRemoteCommand(&command))
        pending.push_back(command);
    if (monitoringStopped()) {
        pending.clear();
        return;
    }
    if (holds > 0 || !IsWindow(window))
        return;
    // In the order they came, but one waiting for its dialog does not keep
    // the others back.
    for (auto it = pending.begin(); it != pending.end();) {
        if (dialogOpenFor(it->kind)) {
            ++it;
            continue;
        }
        const RemoteCommand next = *it;
        it = pending.erase(it);
        ++holds;  // a record's message box runs the loop: commands arriving there wait
        apply(window, next);
        --holds;
        // A record's message box may have run the loop, and the stop may
        // have begun there.
        if (monitoringStopped()) {
            pending.clear();
            return;
        }
        it = pending.begin();
    }
}

void holdRemoteCommands(bool hold)
{
    holds += hold ? 1 : -1;
    if (holds < 0)
        holds = 0;
}

void settingsDialogOpened(RemoteCommandKind dialog)
{
    if (dialog <= REMOTE_HUMIDITY)
        ++dialogsOpen[dialog];
}

void settingsDialogClosed(HWND window, RemoteCommandKind dialog)
{
    if (dialog <= REMOTE_HUMIDITY && dialogsOpen[dialog] > 0)
        --dialogsOpen[dialog];
    applyRemoteCommands(window);
}

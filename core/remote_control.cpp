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

// A minute of ticks: the longest a dashboard's change goes without its record.
constexpr int RECORD_TICKS = 60;
// Refusals waiting while a box is open; the code's lock-out keeps them few.
constexpr std::size_t MOST_REFUSALS_WAITING = 64;

// In the order they came, with at most one command of each kind of settings:
// a newer one is folded into the one waiting, so that a flood of commands
// behind an open box costs no more than one of each.
std::deque<RemoteCommand> pending;
int holds = 0;
int dialogsOpen[3] = {0, 0, 0};  // by kind: alarms, temperature, humidity

// By kind of settings: whether a command of the kind was applied since the
// last tick (at most one is, the newest), the ticks since its last record,
// and whether a change since that record is still without one.
struct KindPace {
    bool appliedThisTick = false;
    int ticksSinceRecord = RECORD_TICKS;
    bool unrecorded = false;
};
KindPace pace[3];

void addPending(const RemoteCommand& command)
{
    if (remoteCommandChangesSettings(command.kind)) {
        for (RemoteCommand& waiting : pending)
            if (waiting.kind == command.kind && waiting.fromConsole == command.fromConsole) {
                foldRemoteCommand(waiting, command);
                return;
            }
        pending.push_back(command);
        return;
    }
    std::size_t refusals = 0;
    for (const RemoteCommand& waiting : pending)
        refusals += remoteCommandChangesSettings(waiting.kind) ? 0 : 1;
    if (refusals < MOST_REFUSALS_WAITING)
        pending.push_back(command);
}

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

const char* const SET_REMOTELY[3] = {ALARMS_SET_REMOTELY, THERMOSTAT_SET_REMOTELY, HUMIDITY_SET_REMOTELY};

void record(HWND window, RemoteCommandKind kind)
{
    pace[kind].unrecorded = false;
    pace[kind].ticksSinceRecord = 0;
    logText(window, SET_REMOTELY[kind]);
    // As a confirmed dialog: on disk, and again at the stop.
    if (!monitoringStopped())
        keepSettings();
}

void apply(HWND window, const RemoteCommand& command)
{
    switch (command.kind) {
    case REMOTE_CODE_REFUSED: logText(window, REMOTE_CODE_REFUSED_TEXT); return;
    case REMOTE_LOCKED_OUT: logText(window, REMOTE_CODE_LOCKED_TEXT); return;
    default: break;
    }
    KindPace& kind = pace[command.kind];
    kind.appliedThisTick = true;
    // A command that asks for what is set already changes nothing and is
    // not logged: a dashboard repeating itself cannot fill the log.
    if (!change(command))
        return;
    InvalidateRect(window, nullptr, TRUE);
    // A console's dialog logs nothing, as the window's own dialog, and is on
    // disk at once as that one is.
    if (command.fromConsole) {
        if (!monitoringStopped())
            keepSettings();
        return;
    }
    // The first change in a minute is recorded and on disk at once; those
    // after it within the minute take effect at once too, and get one
    // record and one write together when the minute is over (or at the
    // stop), so that no flood of commands can push the log's earlier
    // records out of both its generations.
    kind.unrecorded = true;
    if (kind.ticksSinceRecord >= RECORD_TICKS)
        record(window, command.kind);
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
        addPending(command);
    if (monitoringStopped()) {
        pending.clear();
        return;
    }
    if (holds > 0 || !IsWindow(window))
        return;
    // The records of changes a minute has passed over.
    for (int kind = REMOTE_ALARMS; kind <= REMOTE_HUMIDITY; ++kind) {
        if (!pace[kind].unrecorded || pace[kind].ticksSinceRecord < RECORD_TICKS)
            continue;
        ++holds;
        record(window, static_cast<RemoteCommandKind>(kind));
        --holds;
        if (monitoringStopped()) {
            pending.clear();
            return;
        }
    }
    // In the order they came, but one waiting for its dialog, or for the
    // next tick, does not keep the others back.
    for (auto it = pending.begin(); it != pending.end();) {
        if (dialogOpenFor(it->kind) || (remoteCommandChangesSettings(it->kind) && pace[it->kind].appliedThisTick)) {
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

void remoteControlTicked()
{
    for (KindPace& kind : pace) {
        kind.appliedThisTick = false;
        if (kind.ticksSinceRecord < RECORD_TICKS)
            ++kind.ticksSinceRecord;
    }
}

void recordRemoteChanges(HWND window)
{
    for (int kind = REMOTE_ALARMS; kind <= REMOTE_HUMIDITY; ++kind)
        if (pace[kind].unrecorded)
            record(window, static_cast<RemoteCommandKind>(kind));
}

void beginRemoteControl()
{
    pending.clear();
    for (KindPace& kind : pace)
        kind = KindPace{};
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

int remoteCommandsPending()
{
    return static_cast<int>(pending.size());
}

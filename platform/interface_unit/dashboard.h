// SPDX-License-Identifier: MIT
// The home's dashboard on the interface unit's broker: what the supervisor
// announces to it (MQTT discovery) and the settings a dashboard may change
// from there.  The link checks every command and its code; the core applies
// what was accepted on its own loop, between ticks, and never while the
// dialog of the same settings is open.
#pragma once

#include "platform/winapi.h"

#include <cstdint>
#include <string>

struct DashboardSettings {
    bool discovery = false;       // announce the entities (on by default with a broker)
    std::string discoveryPrefix;  // "homeassistant" by default
    bool remoteControl = false;   // commands from the dashboard are taken
    std::string codeFile;         // a file of the user's own holding the code
    bool codeToArm = false;       // arming and set points need the code too
    // The node id of the discovery topics: the install's own (install_id.h),
    // never the client id, so that no topic gives the client id away.
    std::string nodeId;
};

// The set points a dashboard may give: the lists of the Set Temperature and
// Set Humidity dialogs.  A stored value outside them is no target it can show.
struct SetPointRange {
    int16_t lowest;
    int16_t highest;
};
constexpr SetPointRange TEMPERATURE_SET_POINTS{50, 90};
constexpr SetPointRange HUMIDITY_SET_POINTS{20, 70};

// The modes as a dashboard names them, by their numbers (0, 1, 2): for the
// state published and the commands taken alike.
inline constexpr const char* TEMPERATURE_MODE_NAMES[3] = {"off", "heat", "cool"};
inline constexpr const char* HUMIDITY_MODE_NAMES[3] = {"off", "on", "controlled"};

// What one accepted command changes, or what the core is to log about a
// refused one.  -1 leaves a value as it is.
enum RemoteCommandKind {
    REMOTE_ALARMS,        // zone enable and delay flags, the audible alarm setting
    REMOTE_TEMPERATURE,   // the temperature set point and mode
    REMOTE_HUMIDITY,      // the humidity set point and mode
    REMOTE_CODE_REFUSED,  // a command that needed the code came with a wrong one or none
    REMOTE_LOCKED_OUT,    // too many wrong codes: coded commands are refused for a while
};

struct RemoteCommand {
    RemoteCommandKind kind = REMOTE_ALARMS;
    int16_t zoneEnabled[4] = {-1, -1, -1, -1};
    int16_t zoneDelayed[4] = {-1, -1, -1, -1};
    int16_t audibleOn = -1;
    int16_t setPoint = -1;  // within TEMPERATURE_SET_POINTS or HUMIDITY_SET_POINTS
    int16_t mode = -1;      // temperature: 0 off, 1 heat, 2 cool; humidity: 0 off, 1 on, 2 controlled
    // A console's dialog confirmed with OK, not the dashboard: applied as the
    // window's own dialog applies it, with no record of its own.
    bool fromConsole = false;
};

// Folds a newer command of the same settings into an earlier one: what the
// newer one sets wins, what it leaves (-1) stays as the earlier one set it.
// Applying the fold does what applying the two in turn does.
inline void foldRemoteCommand(RemoteCommand& earlier, const RemoteCommand& newer)
{
    auto fold = [](int16_t& into, int16_t value) {
        if (value >= 0)
            into = value;
    };
    for (int zone = 0; zone < 4; ++zone) {
        fold(earlier.zoneEnabled[zone], newer.zoneEnabled[zone]);
        fold(earlier.zoneDelayed[zone], newer.zoneDelayed[zone]);
    }
    fold(earlier.audibleOn, newer.audibleOn);
    fold(earlier.setPoint, newer.setPoint);
    fold(earlier.mode, newer.mode);
}

// True for the commands that change settings (and so may be folded).
inline bool remoteCommandChangesSettings(RemoteCommandKind kind)
{
    return kind <= REMOTE_HUMIDITY;
}

// Posted to the link's owner window when a command is waiting.
constexpr UINT WM_REMOTE_COMMAND = WM_USER + 0x200;

// The next command the link accepted, in the order they came; false when none waits.
bool takeRemoteCommand(RemoteCommand* command);
// A console's OK, queued with the dashboard's commands for the window `owner`.
void queueConsoleCommand(HWND owner, const RemoteCommand& command);

// SPDX-License-Identifier: MIT
// Settings changed from the home's dashboard: the commands the interface
// unit's link accepted, applied as the dialogs' OK applies them, on the
// program's own loop between ticks.  A command waits while the dialog of the
// same settings is open, so that neither undoes the other, and nothing is
// applied once the stop has begun.
#pragma once

#include "platform/interface_unit/dashboard.h"
#include "platform/winapi.h"

// Takes the commands the link has accepted and applies those that can be
// applied now, the newest of each kind at most once a tick: each that
// changes something repaints the panel and is recorded, at most once a
// minute for each kind.  Called when the link says a command waits, after each tick and
// when a settings dialog closes.
void applyRemoteCommands(HWND window);
// Each tick (at its end): a kind of settings may take its next command, and
// a minute of ticks since a kind's last record lets the next one be written.
void remoteControlTicked();
// At the stop, before its own steps: the records of changes that waited for
// their minute.
void recordRemoteChanges(HWND window);
// A new run: no command waiting, every kind free to be recorded.
void beginRemoteControl();
// Around a tick: commands wait until it is over (a tick's message box runs
// the loop).
void holdRemoteCommands(bool hold);
// Around a settings dialog: Set Alarms (REMOTE_ALARMS), Set Temperature
// (REMOTE_TEMPERATURE) or Set Humidity (REMOTE_HUMIDITY).
void settingsDialogOpened(RemoteCommandKind dialog);
void settingsDialogClosed(HWND window, RemoteCommandKind dialog);

// What tests see: the commands the core holds, waiting to be applied.
int remoteCommandsPending();

// The records of the dashboard's commands.
constexpr char ALARMS_SET_REMOTELY[] = "Alarms set remotely      ";
constexpr char THERMOSTAT_SET_REMOTELY[] = "Thermostat set remotely  ";
constexpr char HUMIDITY_SET_REMOTELY[] = "Humidity set remotely    ";
constexpr char REMOTE_CODE_REFUSED_TEXT[] = "Remote code refused      ";
constexpr char REMOTE_CODE_LOCKED_TEXT[] = "Remote code locked out   ";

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
// applied now: each that changes something logs its record and repaints the
// panel.  Called when the link says a command waits, after each tick and
// when a settings dialog closes.
void applyRemoteCommands(HWND window);
// Around a tick: commands wait until it is over (a tick's message box runs
// the loop).
void holdRemoteCommands(bool hold);
// Around a settings dialog: Set Alarms (REMOTE_ALARMS), Set Temperature
// (REMOTE_TEMPERATURE) or Set Humidity (REMOTE_HUMIDITY).
void settingsDialogOpened(RemoteCommandKind dialog);
void settingsDialogClosed(HWND window, RemoteCommandKind dialog);

// The records of the dashboard's commands.
constexpr char ALARMS_SET_REMOTELY[] = "Alarms set remotely      ";
constexpr char THERMOSTAT_SET_REMOTELY[] = "Thermostat set remotely  ";
constexpr char HUMIDITY_SET_REMOTELY[] = "Humidity set remotely    ";
constexpr char REMOTE_CODE_REFUSED_TEXT[] = "Remote code refused      ";
constexpr char REMOTE_CODE_LOCKED_TEXT[] = "Remote code locked out   ";

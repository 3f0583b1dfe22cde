// SPDX-License-Identifier: MIT
// The five dialogs: their procedures and templates.
#pragma once

#include "platform/resources.h"
#include "platform/winapi.h"

// Declares the message procedures and templates of the dialogs, so that code opening one needs
// only this header.
BOOL SETALARMMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SETTEMPMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SETHUMIDMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SETUPMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL MABOUTMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// A const object at namespace scope is private to its source file unless declared extern, so the
// defining file needs to see these lines too.
extern const DialogTemplate SETALARM_TEMPLATE;
extern const DialogTemplate SETTEMP_TEMPLATE;
extern const DialogTemplate SETHUMID_TEMPLATE;
extern const DialogTemplate SETUP_TEMPLATE;
extern const DialogTemplate MABOUT_TEMPLATE;

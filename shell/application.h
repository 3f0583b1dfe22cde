// SPDX-License-Identifier: MIT
// The program-wide handles and the main window of the application shell.
#pragma once

#include "platform/winapi.h"

constexpr UINT MONITOR_TIMER_ID = 1000;

extern HINSTANCE appInstance;
extern HWND mainWindow;
extern char mainClassName[20];
extern char messageBuffer[128];

int registerMainClass();
void unregisterMainClass();
LRESULT WNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Menu command ids of the menu WARDEN1.
constexpr UINT IDM_VIEWLOG = 1050;
constexpr UINT IDM_VIEWSETTINGS = 1100;
constexpr UINT IDM_EXIT = 1150;
constexpr UINT IDM_SETALARM = 2050;
constexpr UINT IDM_SETTEMP = 2100;
constexpr UINT IDM_SETHUMID = 2150;
constexpr UINT IDM_HELPINDEX = 3050;
constexpr UINT IDM_ABOUT = 3100;

// String table ids.
constexpr UINT IDS_REGISTERFAILED = 1;
constexpr UINT IDS_CREATEFAILED = 2;

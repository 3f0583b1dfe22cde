// SPDX-License-Identifier: MIT
// The entry point: one copy only, the main window class and window, the
// monitoring timer and the message loop.
#include "platform/program.h"
#include "shell/application.h"

#include <cstdint>
#include <cstring>

// Runs the window program from class registration to the end of its message loop. The instance and
// class name are set first, because registration and window creation both read them. From then on
// the work happens in WNDPROC, reached through dispatched messages, until WM_QUIT ends the loop
// and supplies the exit code.
HINSTANCE appInstance = 0;
HWND mainWindow = 0;
char mainClassName[20];
char messageBuffer[128];

int registerMainClass()
{
    WNDCLASS windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WNDPROC;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = appInstance;
    windowClass.hIcon = LoadIcon(appInstance, "WARDEN1");
    windowClass.hCursor = LoadCursor(0, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    // The same string names the class and the menu, so it must match the name in WARDEN1_MENU.
    windowClass.lpszMenuName = mainClassName;
    windowClass.lpszClassName = mainClassName;
    return RegisterClass(&windowClass) ? 0 : -1;
}

void unregisterMainClass()
{
    UnregisterClass(mainClassName, appInstance);
}

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR /*commandLine*/, int showCommand)
{
    std::strcpy(mainClassName, "WARDEN1");
    appInstance = instance;

    if (previousInstance != 0) {
        MessageBox(0, " Casa Lookout is already running!", " Casa Lookout ", MB_ICONEXCLAMATION);
        return 0;
    }

    if (registerMainClass() == -1) {
        LoadString(appInstance, IDS_REGISTERFAILED, messageBuffer, sizeof messageBuffer);
        MessageBox(0, messageBuffer, nullptr, MB_ICONEXCLAMATION);
        return -1;
    }

    const LONG baseUnits = GetDialogBaseUnits();
    const int bx = LOWORD(baseUnits);
    const int by = HIWORD(baseUnits);
    // Position and size are in dialog units, quarters of the base width and eighths of the base
    // height: a base of 8 by 16 gives a window at 192, 160 measuring 448 by 308.
    const int x = bx * 96 / 4;
    const int y = by * 80 / 8;
    const int width = bx * 224 / 4;
    const int height = by * 154 / 8;

    // WM_CREATE reaches WNDPROC before this call returns, so monitoring starts while mainWindow is
    // still 0.
    mainWindow = CreateWindow(mainClassName, "Casa Lookout",
                              WS_OVERLAPPED | WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                              x, y, width, height, 0, 0, appInstance, nullptr);
    if (mainWindow == 0) {
        LoadString(appInstance, IDS_CREATEFAILED, messageBuffer, sizeof messageBuffer);
        MessageBox(0, messageBuffer, nullptr, MB_ICONEXCLAMATION);
        return 2;
    }

    ShowWindow(mainWindow, showCommand);

    // Retry asks for the one-second timer again; Cancel ends the program before any message is
    // dispatched.
    while (SetTimer(mainWindow, MONITOR_TIMER_ID, 1000, nullptr) == 0) {
        if (MessageBox(mainWindow, " There are too many timers running!", " Casa Lookout ",
                       MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
            return 0;
    }

    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }

    unregisterMainClass();
    // Keeps the low 16 bits as a signed value, so 65535 becomes -1.
    return static_cast<int16_t>(msg.wParam);
}

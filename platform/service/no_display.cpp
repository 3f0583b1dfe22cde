// SPDX-License-Identifier: MIT
// What has nothing to do without a display: painting draws nowhere (the
// panel is the consoles' to show), the menu's dialogs and programs are the
// consoles', a beep has no loudspeaker, and a desktop notification no
// desktop.  The records, the settings and the publishes are the program's
// own and go on as ever.
#include "platform/accessibility.h"
#include "platform/alerts.h"
#include "platform/console.h"
#include "platform/diagnostics.h"
#include "platform/winapi.h"

namespace {
constexpr HDC SERVICE_DC = 1;
constexpr UINT EXEC_FILE_NOT_FOUND = 2;
}  // namespace

void InvalidateRect(HWND /*window*/, const RECT* /*rect*/, BOOL /*erase*/) {}

HDC BeginPaint(HWND /*window*/, PAINTSTRUCT* paint)
{
    if (paint)
        *paint = PAINTSTRUCT{SERVICE_DC, FALSE, {0, 0, 0, 0}, FALSE, FALSE, {}};
    return SERVICE_DC;
}

void EndPaint(HWND /*window*/, const PAINTSTRUCT* /*paint*/) {}

HDC GetDC(HWND /*window*/)
{
    return SERVICE_DC;
}

int ReleaseDC(HWND /*window*/, HDC /*dc*/)
{
    return 1;
}

HBRUSH CreateSolidBrush(COLORREF /*colour*/)
{
    return 1;
}

BOOL DeleteObject(HGDIOBJ /*object*/)
{
    return TRUE;
}

COLORREF SetTextColor(HDC /*dc*/, COLORREF /*colour*/)
{
    return RGB(0, 0, 0);
}

BOOL TextOut(HDC /*dc*/, int /*x*/, int /*y*/, LPCSTR /*text*/, int /*count*/)
{
    return TRUE;
}

BOOL Rectangle(HDC /*dc*/, int /*left*/, int /*top*/, int /*right*/, int /*bottom*/)
{
    return TRUE;
}

int FillRect(HDC /*dc*/, const RECT* /*rect*/, HBRUSH /*brush*/)
{
    return 1;
}

DWORD MoveTo(HDC /*dc*/, int /*x*/, int /*y*/)
{
    return 0;
}

BOOL LineTo(HDC /*dc*/, int /*x*/, int /*y*/)
{
    return TRUE;
}

int DrawText(HDC /*dc*/, LPCSTR /*text*/, int /*count*/, RECT* /*rect*/, UINT /*format*/)
{
    return 0;
}

int liveDeviceContextCount()
{
    return 0;
}

int liveBrushCount()
{
    return 0;
}

void SetAccessibleItem(HWND /*window*/, int /*id*/, LPCSTR /*name*/, LPCSTR /*text*/, const RECT* /*rect*/,
                       UINT /*flags*/)
{}

// No menu reaches the service: its dialogs open in a console.
DLGPROC MakeProcInstance(DLGPROC procedure, HINSTANCE /*instance*/)
{
    return procedure;
}

void FreeProcInstance(DLGPROC /*procedure*/) {}

int DialogBox(HINSTANCE /*instance*/, LPCSTR /*templateName*/, HWND /*owner*/, DLGPROC /*procedure*/)
{
    return -1;
}

void EndDialog(HWND /*dialog*/, int /*result*/) {}

HWND GetLastActivePopup(HWND owner)
{
    // A box of the service is answered or made a prompt before its call
    // returns: none stays open over the window.
    return owner;
}

HWND GetDlgItem(HWND /*dialog*/, int /*id*/)
{
    return 0;
}

LONG SendDlgItemMessage(HWND /*dialog*/, int /*id*/, UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    return 0;
}

LONG SendDlgItemMessage(HWND /*dialog*/, int /*id*/, UINT /*message*/, WPARAM /*wParam*/, LPCSTR /*text*/)
{
    return 0;
}

LONG SendDlgItemMessage(HWND /*dialog*/, int /*id*/, UINT /*message*/, WPARAM /*wParam*/, LPSTR buffer)
{
    if (buffer)
        buffer[0] = '\0';
    return 0;
}

void CheckDlgButton(HWND /*dialog*/, int /*id*/, UINT /*check*/) {}

UINT IsDlgButtonChecked(HWND /*dialog*/, int /*id*/)
{
    return 0;
}

UINT WinExec(LPCSTR /*commandLine*/, UINT /*showCommand*/)
{
    return EXEC_FILE_NOT_FOUND;
}

BOOL WinHelp(HWND /*window*/, LPCSTR /*helpFile*/, UINT /*command*/, DWORD /*data*/)
{
    return FALSE;
}

void MessageBeep(UINT /*type*/) {}

void RaiseAlert(int /*alertId*/, LPCSTR /*text*/) {}

void ClearAlert(int /*alertId*/) {}

// The service is what consoles attach to, never a console itself.
bool consoleOfService()
{
    return false;
}

bool takeServiceView(ServiceView* /*view*/)
{
    return false;
}

void applyInService(const RemoteCommand& /*command*/) {}

void answerServicePrompt(int /*id*/) {}

void closePromptBox() {}

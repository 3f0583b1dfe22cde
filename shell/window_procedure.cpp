// SPDX-License-Identifier: MIT
// The main window procedure: the monitoring cycle's start, ticks and stop,
// the panel's painting, the win.ini conventions and the menu commands.
#include "core/console_view.h"
#include "core/monitoring_cycle.h"
#include "core/remote_control.h"
#include "platform/console.h"
#include "shell/application.h"
#include "storage/event_log.h"
#include "storage/settings_file.h"
#include "ui/dialogs.h"
#include "ui/panel/date_time_line.h"
#include "ui/panel/status_panel.h"

namespace {

// Returns the dialog's result: 1 when the operator confirmed it with OK.
int runDialog(HWND window, LPCSTR templateName, DLGPROC procedure)
{
    DLGPROC procedureInstance = MakeProcInstance(procedure, appInstance);
    const int result = DialogBox(appInstance, templateName, window, procedureInstance);
    FreeProcInstance(procedureInstance);
    return result;
}

// A settings dialog confirmed: its settings are on disk at once.  The
// dashboard's commands for the same settings wait until it is closed, so
// that its OK neither undoes them nor is undone.
void runSettingsDialog(HWND window, LPCSTR templateName, DLGPROC procedure, RemoteCommandKind settings)
{
    // A console's OK is the service's: it keeps the settings there.
    if (consoleOfService()) {
        if (runDialog(window, templateName, procedure) == 1)
            consoleDialogConfirmed(settings);
        return;
    }
    settingsDialogOpened(settings);
    if (runDialog(window, templateName, procedure) == 1 && !monitoringStopped())
        keepSettings();
    settingsDialogClosed(window, settings);
}

void closeSequence(HWND window)
{
    // Once an Exit or a unit failure has begun the stop, that path ends the
    // program: a close arriving meanwhile must not save and log a second time.
    if (window != mainWindow || monitoringStopped())
        return;
    KillTimer(window, MONITOR_TIMER_ID);
    DestroyWindow(window);
    // A console closes alone: the service watches on.
    if (!consoleOfService())
        stopMonitoring(0);
    PostQuitMessage(0);
    mainWindow = 0;
}

void exitSequence(HWND window)
{
    // The stop has begun already and its path is ending the program.
    if (monitoringStopped())
        return;
    if (consoleOfService()) {
        if (MessageBox(window,
                       "This window closes; the Casa Lookout service keeps watching the house.\n\n"
                       "The service is stopped with: systemctl --user stop casa-lookout.service",
                       "Casa Lookout Exit", MB_OKCANCEL | MB_ICONASTERISK) == IDOK)
            PostMessage(window, WM_QUIT, 0, 0);
        return;
    }
    if (MessageBox(window, "Are you sure you wish to exit Casa Lookout ?", "Casa Lookout Exit",
                   MB_YESNO | MB_ICONHAND) == IDYES) {
        stopMonitoring(window);
        PostMessage(window, WM_QUIT, 0, 0);
    }
}

// Returns false for a command id that is not on the menu.
bool runCommand(HWND window, WPARAM command)
{
    switch (command) {
    case IDM_VIEWLOG: WinExec("Notepad logfile.dat", SW_SHOW); return true;
    case IDM_VIEWSETTINGS: runDialog(window, "SETUP", SETUPMSGPROC); return true;
    case IDM_EXIT: exitSequence(window); return true;
    case IDM_SETALARM: runSettingsDialog(window, "SETALARM", SETALARMMSGPROC, REMOTE_ALARMS); return true;
    case IDM_SETTEMP: runSettingsDialog(window, "SETTEMP", SETTEMPMSGPROC, REMOTE_TEMPERATURE); return true;
    case IDM_SETHUMID: runSettingsDialog(window, "SETHUMID", SETHUMIDMSGPROC, REMOTE_HUMIDITY); return true;
    case IDM_HELPINDEX: WinHelp(window, "CLOOKOUT.HLP", HELP_INDEX, 0); return true;
    case IDM_ABOUT: runDialog(window, "MABOUT", MABOUTMSGPROC); return true;
    default: return false;
    }
}

}  // namespace

LRESULT WNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (consoleOfService())
            startConsole(window);
        else
            startMonitoring(window);
        return 0;
    case WM_DESTROY: KillTimer(window, MONITOR_TIMER_ID); return 0;
    case WM_MOVE:
    case WM_SIZE: return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        paintPanel(window);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE: closeSequence(window); return 0;
    case WM_ENDSESSION:
        // The session ends or the program is told to stop: keep the run's
        // settings and log the stop before the platform ends the program,
        // unless an Exit or a unit failure has already stopped monitoring.
        if (wParam && !monitoringStopped() && !consoleOfService())
            stopMonitoring(window);
        if (wParam)
            writeHeldRecords();  // a log message left open is never answered
        return 0;
    case WM_WININICHANGE:
        readIntlSettings();
        // The tick draws over the previous line; a new format may be narrower.
        eraseDateTimeLine(window);
        drawDateTime(window);
        return 0;
    case WM_COMMAND:
        if (runCommand(window, wParam))
            return 0;
        break;
    case WM_TIMER:
        if (consoleOfService()) {
            consoleTick(window);
            return 0;
        }
        holdRemoteCommands(true);
        monitorTick(window);
        holdRemoteCommands(false);
        applyRemoteCommands(window);
        return 0;
    case WM_REMOTE_COMMAND: applyRemoteCommands(window); return 0;
    default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

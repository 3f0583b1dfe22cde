// SPDX-License-Identifier: MIT
#include "core/console_view.h"

#include "core/monitor_state.h"
#include "core/monitoring_cycle.h"
#include "core/monitoring_stop.h"
#include "platform/console.h"
#include "platform/prompts.h"
#include "ui/panel/date_time_line.h"
#include "ui/panel/panel_description.h"
#include "ui/panel/status_panel.h"

namespace {

// Mirrors a house that the service monitors. Each timer tick takes the service's view, copies its
// report into monitorState for the panel to draw, and then shows any prompt; confirmed dialogs
// travel the other way as commands. Ticks keep arriving while a message box is open, so promptOpen
// and goneTold are set before their boxes to stop a nested tick from opening a second one.
ServiceView shown;
bool goneTold = false;
int promptOpen = 0;  // the service's prompt this console's box shows

// The service's prompt as the same box; its OK answers it there.  A box
// answered elsewhere closes here.
void showPrompt(HWND window, const ServiceView& view)
{
    // If box 7 is open and the view now names 0 or 8, only the closing happens here; prompt 8 gets
    // its box on a later tick, once the outer call has cleared promptOpen.
    if (promptOpen != 0 && view.promptId != promptOpen) {
        closePromptBox();
        return;
    }
    if (view.promptId == 0 || promptOpen != 0)
        return;
    promptOpen = view.promptId;
    MessageBox(window, view.promptText.c_str(), view.promptCaption.c_str(),
               (view.promptStyle & MB_ICONMASK) | MB_OK | MB_ASKS_OPERATOR);
    // Nested ticks never change promptOpen while it is set, so it still names the prompt this box
    // was opened for.
    answerServicePrompt(promptOpen);
    promptOpen = 0;
}

}  // namespace

void startConsole(HWND window)
{
    // Nothing of this window's has stopped: its close and its dialogs work.
    beginMonitoringRun();
    readIntlSettings();
    takeServiceView(&shown);
    takeReportedState(shown.house);
    paintPanel(window);
}

void consoleTick(HWND window)
{
    drawDateTime(window);
    ServiceView view;
    if (!takeServiceView(&view)) {
        if (!goneTold) {
            goneTold = true;
            MessageBox(window,
                       "The Casa Lookout service has stopped: this window no longer shows the house, and nothing "
                       "watches it until the service is started again.",
                       "Casa Lookout", MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
    shown = view;
    if (takeReportedState(view.house)) {
        InvalidateRect(window, nullptr, TRUE);
        describeStatus(window);
    }
    // Comes last because the box holds this call until it is answered; the panel's new state is
    // already taken in.
    showPrompt(window, view);
}

// Sends the values found in monitorState, which the next report taken overwrites, so a new setting
// lasts only once the service reports it back.
void consoleDialogConfirmed(RemoteCommandKind settings)
{
    const MonitorState& s = monitorState;
    RemoteCommand command;
    command.kind = settings;
    command.fromConsole = true;
    switch (settings) {
    case REMOTE_ALARMS:
        for (int zone = 0; zone < 4; ++zone) {
            command.zoneEnabled[zone] = s.zoneEnabled[zone];
            command.zoneDelayed[zone] = s.zoneDelayed[zone];
        }
        command.audibleOn = s.audibleOn;
        break;
    case REMOTE_TEMPERATURE:
        command.setPoint = decimalValue(s.setTemperature);
        command.mode = s.temperatureMode;
        break;
    case REMOTE_HUMIDITY:
        command.setPoint = decimalValue(s.setHumidity);
        command.mode = s.humidityMode;
        break;
    default: return;
    }
    applyInService(command);
}

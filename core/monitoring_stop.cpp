// SPDX-License-Identifier: MIT
#include "core/monitoring_stop.h"

#include "core/history_hook.h"
#include "core/remote_control.h"
#include "platform/interface_unit/interface_unit.h"
#include "storage/event_log.h"
#include "storage/settings_file.h"

namespace {
// Set once the stop sequence of this run has begun.
bool stopped = false;
}  // namespace

void beginMonitoringRun()
{
    stopped = false;
    beginRemoteControl();
}

void stopMonitoring(HWND window)
{
    stopped = true;
    recordRemoteChanges(window);
    saveSettings(window);
    logEvent(window);  // the stop record
    closeInterfaceUnit();
    historyStopped();
}

bool monitoringStopped()
{
    return stopped;
}

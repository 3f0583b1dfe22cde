// SPDX-License-Identifier: MIT
// The scripted host's interface unit (platform/interface_unit/scripted/scripted_interface_unit.h).
#include "platform/interface_unit/scripted/scripted_interface_unit.h"

namespace {

// Stands in for the interface unit with one in-memory record: tests put readings into it, the
// supervisor's calls copy them out and append reports, and tests then look at what was kept.
// Reports are dropped while there is no link, so scripting readings or opening with a host has to
// come first.
struct ScriptedUnit {
    bool scripted = false;  // a test said what the unit has heard
    bool opened = false;    // the settings named a broker
    bool closed = false;
    InterfaceUnitReadings readings{};
    InterfaceUnitSettings settings;
    std::vector<SupervisorReport> reports;
};

ScriptedUnit& unit()
{
    static ScriptedUnit instance;
    return instance;
}

bool linked()
{
    return unit().scripted || unit().opened;
}

}  // namespace

void openInterfaceUnit(HWND, const InterfaceUnitSettings& settings)
{
    unit().settings = settings;
    unit().opened = !settings.host.empty();
    unit().closed = false;
}

bool takeInterfaceUnitReadings(InterfaceUnitReadings* readings)
{
    // Without a link the caller's readings stay untouched; with a host named but nothing scripted,
    // it gets value-initialised ones.
    if (!linked())
        return false;
    *readings = unit().readings;
    return true;
}

void reportSupervisorState(const SupervisorReport& report)
{
    if (linked())
        unit().reports.push_back(report);
}

void closeInterfaceUnit()
{
    unit().closed = true;
}

namespace scripted {

void linkInterfaceUnit(const InterfaceUnitReadings& readings)
{
    unit().scripted = true;
    unit().readings = readings;
}

const std::vector<SupervisorReport>& supervisorReports()
{
    return unit().reports;
}

const InterfaceUnitSettings& openedInterfaceUnit()
{
    return unit().settings;
}

bool interfaceUnitClosed()
{
    return unit().closed;
}

void forgetInterfaceUnit()
{
    // Unlinks as well, and empties the vector that references from supervisorReports() still point
    // to.
    unit() = ScriptedUnit();
}

}  // namespace scripted

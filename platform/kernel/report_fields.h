// SPDX-License-Identifier: MIT
// The supervisor's report whole, each field by a name of its own, as the
// service tells its consoles: the fields of the unit's readings and outputs
// by their rows' names (the unit's table), the settings and the alarm rule's
// by theirs here.  A reading's or an output's new field follows its row; a
// field of another kind is named here, or the report's test says it is left
// out.
#pragma once

#include "platform/interface_unit/interface_unit.h"

#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <string>

// Each field of the report with its name: a number (`number`) or the two
// digits of the panel (`digits`, three bytes), the other nullptr.
using ReportFieldVisit = std::function<void(const std::string& name, int16_t* number, char* digits)>;
void eachReportField(SupervisorReport& report, const ReportFieldVisit& visit);

// The report as one map by name: numbers as int, digits as two characters.
QVariantMap reportByName(const SupervisorReport& report);
// The report made from such a map; a field it does not name is 0 (digits "--").
SupervisorReport reportFromNames(const QVariantMap& fields);

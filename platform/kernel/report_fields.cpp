// SPDX-License-Identifier: MIT
#include "platform/kernel/report_fields.h"

#include "platform/interface_unit/unit_table.h"

#include <QString>

namespace {

// The zones' flags, four each: named zone1_enabled ... zone4_counting.
struct ZoneFlags {
    const char* name;
    // A pointer to a member array of four, so the table names the field and the report is supplied
    // at the call.
    int16_t (SupervisorReport::*field)[4];
};

constexpr ZoneFlags ZONE_FLAGS[] = {
    {"enabled", &SupervisorReport::zoneEnabled},   {"delayed", &SupervisorReport::zoneDelayed},
    {"tripped", &SupervisorReport::zoneTripped},   {"in_alarm", &SupervisorReport::zoneInAlarm},
    {"guarding", &SupervisorReport::zoneGuarding}, {"counting", &SupervisorReport::zoneCounting},
};

}  // namespace

// Both conversions below walk this one list, so a field is written and read under the same name.
// The visitor gets pointers into the report itself and may change it.
void eachReportField(SupervisorReport& report, const ReportFieldVisit& visit)
{
    for (const UnitReadingRow& row : UNIT_READINGS) {
        // A row's member pointer may be null, and such a field is not visited.
        if (row.digits)
            visit(row.history.name, nullptr, report.*row.digits);
        if (row.flag)
            visit(row.history.name, &(report.*row.flag), nullptr);
    }
    for (const UnitOutputRow& row : UNIT_OUTPUTS)
        visit(row.history.name, &report.output[row.id], nullptr);
    // Names count zones from 1 and the arrays from 0, so "zone1_enabled" is zoneEnabled[0].
    for (const ZoneFlags& flags : ZONE_FLAGS)
        for (int zone = 0; zone < 4; ++zone)
            visit("zone" + std::to_string(zone + 1) + "_" + flags.name, &(report.*flags.field)[zone], nullptr);
    visit("set_temperature", nullptr, report.setTemperature);
    visit("temperature_mode", &report.temperatureMode, nullptr);
    visit("set_humidity", nullptr, report.setHumidity);
    visit("humidity_mode", &report.humidityMode, nullptr);
    visit("audible_on", &report.audibleOn, nullptr);
    visit("unit_not_responding", &report.unitNotResponding, nullptr);
    visit("house_in_alarm", &report.houseInAlarm, nullptr);
}

QVariantMap reportByName(const SupervisorReport& report)
{
    // The walk needs a report it may write to, so the const one is copied first.
    SupervisorReport copy = report;
    QVariantMap fields;
    eachReportField(copy, [&fields](const std::string& name, int16_t* number, char* digits) {
        const QString key = QString::fromStdString(name);
        if (number)
            fields.insert(key, int(*number));
        else
            fields.insert(key, QString::fromLatin1(digits, 2));
    });
    return fields;
}

SupervisorReport reportFromNames(const QVariantMap& fields)
{
    SupervisorReport report{};
    eachReportField(report, [&fields](const std::string& name, int16_t* number, char* digits) {
        // A name not in the map gives an invalid QVariant, which reads as 0 for a number and as
        // empty text for digits.
        const QVariant value = fields.value(QString::fromStdString(name));
        if (number) {
            *number = static_cast<int16_t>(value.toInt());
            return;
        }
        const QByteArray text = value.toString().toLatin1();
        // Missing characters are filled with dashes: "7" becomes "7-", and text beyond two
        // characters is dropped.
        digits[0] = text.size() > 0 ? text[0] : '-';
        digits[1] = text.size() > 1 ? text[1] : '-';
        digits[2] = '\0';
    });
    return report;
}

// SPDX-License-Identifier: MIT
#include "platform/interface_unit/link/unit_payload.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <cmath>

// Turns a raw payload into a 16-bit reading in two steps: payloadValue() extracts the text, then
// numberReading() or flagReading() interprets it. Each step returns false on a refusal, with
// *reason filled in and its result left unwritten, so a caller must test the return before using
// the output. No state is kept between calls.
bool payloadValue(const QByteArray& payload, const std::string& field, QString* value, QString* reason)
{
    if (payload.size() > LONGEST_UNIT_PAYLOAD) {
        *reason = QStringLiteral("a payload of %1 bytes, more than %2")
                      .arg(QString::number(payload.size()), QString::number(LONGEST_UNIT_PAYLOAD));
        return false;
    }
    if (field.empty()) {
        *value = QString::fromUtf8(payload).trimmed();
        return true;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        *reason = QStringLiteral("not a JSON object");
        return false;
    }
    QJsonValue member = document.object();
    // Descends one object per dotted part, so a key that itself contains a dot cannot be reached.
    for (const QString& name : QString::fromStdString(field).split('.')) {
        if (!member.isObject() || !member.toObject().contains(name)) {
            *reason = QStringLiteral("no field \"%1\"").arg(QString::fromStdString(field));
            return false;
        }
        member = member.toObject().value(name);
    }
    // Null, an array or an object has no text and is refused. A JSON 1.0 becomes "1", which
    // flagReading() knows.
    if (member.isBool())
        *value = member.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (member.isDouble())
        *value = QString::number(member.toDouble(), 'g', 15);
    else if (member.isString())
        *value = member.toString().trimmed();
    else {
        *reason =
            QStringLiteral("the field \"%1\" is no number, text or true/false").arg(QString::fromStdString(field));
        return false;
    }
    return true;
}

bool numberReading(const QString& value, const UnitNumber& range, bool celsius, int16_t* reading, QString* reason)
{
    bool ok = false;
    double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        *reason = QStringLiteral("not a number");
        return false;
    }
    if (celsius && range.degrees)
        number = number * 9.0 / 5.0 + 32.0;
    // The range applies after conversion and rounding, so a temperature row's limits are in
    // Fahrenheit: 21.5 Celsius gives 70.7, then 71. With a highest of 100, 100.4 passes and 100.5
    // does not.
    const double rounded = std::round(number);
    if (rounded < range.lowest || rounded > range.highest) {
        *reason = QStringLiteral("%1 is outside %2 to %3").arg(rounded).arg(range.lowest).arg(range.highest);
        return false;
    }
    *reading = static_cast<int16_t>(rounded);
    return true;
}

bool flagReading(const QString& value, const std::string& tripped, int16_t* reading, QString* reason)
{
    // Nothing is refused here: even empty or garbled text reads as 0.
    if (!tripped.empty()) {
        *reading = value.compare(QString::fromStdString(tripped), Qt::CaseInsensitive) == 0 ? 1 : 0;
        return true;
    }
    static const QStringList on = {"1", "on", "true", "open", "tripped"};
    static const QStringList off = {"0", "off", "false", "closed", "clear"};
    // The whole text must match, so a plain "1.0" is in neither list and is refused.
    if (on.contains(value, Qt::CaseInsensitive)) {
        *reading = 1;
        return true;
    }
    if (off.contains(value, Qt::CaseInsensitive)) {
        *reading = 0;
        return true;
    }
    *reason = QStringLiteral("neither on nor off");
    return false;
}

QString payloadExcerpt(const QByteArray& payload)
{
    return printableText(payload, 40);
}

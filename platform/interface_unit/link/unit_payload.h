// SPDX-License-Identifier: MIT
// What an interface-unit payload says: a plain value, or one member of a JSON
// object as home-automation bridges send; turned into a reading the panel can
// show.  Anything that does not fit is refused with a reason.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/interface_unit/mqtt/printable_text.h"
#include "platform/interface_unit/unit_table.h"

#include <cstdint>
#include <string>

// Payloads longer than this are not looked at.
constexpr int LONGEST_UNIT_PAYLOAD = 4096;

// The value text: the payload itself (blanks around it removed), or with a
// field ("contact", or "a.b" for a member of a member) that member of a JSON
// object; true/false, numbers and strings give their text.
bool payloadValue(const QByteArray& payload, const std::string& field, QString* value, QString* reason);

// A number reading rounded to a whole number within its row's range; with
// `celsius`, a temperature is turned into Fahrenheit first.
bool numberReading(const QString& value, const UnitNumber& number, bool celsius, int16_t* reading, QString* reason);

// An on/off reading: with `tripped` given, that value (case ignored) means
// tripped and any other quiet; without, 1/on/true/open mean tripped and
// 0/off/false/closed quiet.
bool flagReading(const QString& value, const std::string& tripped, int16_t* reading, QString* reason);

// A short, printable excerpt of a payload for a line on stderr.
QString payloadExcerpt(const QByteArray& payload);

// SPDX-License-Identifier: MIT
// The plot's times in the date line's conventions: the order and separator
// of the date and the clock's form from the intl section of win.ini in the
// program's settings folder, as the supervisor's date line reads them.
#pragma once

#include <QString>

#include <cstdint>

struct TimeConventions {
    int dateOrder = 0;       // 0 month day year, 1 day month year, 2 year month day
    int clockMode = 0;       // 0 twelve hours with a suffix, 1 twenty-four hours
    QString dateSeparator = QStringLiteral("/");
    QString timeSeparator = QStringLiteral(":");
    QString amSuffix = QStringLiteral("AM");
    QString pmSuffix = QStringLiteral("PM");

    // From $XDG_CONFIG_HOME/casa-lookout/win.ini; the defaults where it says nothing.
    static TimeConventions fromWinIni();

    QString date(std::int64_t t) const;         // 12/25/26
    QString clock(std::int64_t t, bool seconds) const;  // 7:05 PM or 19:05
    QString dateAndClock(std::int64_t t) const;
};

// A time as ISO 8601 in local time with its offset: 2026-12-25T19:05:00+01:00.
QString isoLocal(std::int64_t t);

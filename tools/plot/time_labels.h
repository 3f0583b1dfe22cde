// SPDX-License-Identifier: MIT
// The plot's times in the conventions of the main window's date line: the
// order of day, month and year and their separator, the 12- or 24-hour clock
// and its separator and suffixes, all from win.ini's [intl] in the settings
// folder, read with the same keys and defaults.
#pragma once

#include <cstdint>
#include <string>

namespace plot {

struct IntlFormat {
    int dateOrder = 0;  // 0 month day year, 1 day month year, 2 year month day
    int clockMode = 0;  // 0 the 12-hour clock, 1 the 24-hour clock
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
    std::string amSuffix = "AM";
    std::string pmSuffix = "PM";
};

// win.ini's [intl] as the date line reads it.
IntlFormat readIntlFormat();

// Local times of UTC seconds.
std::string formatDate(std::int64_t t, const IntlFormat& format);                // 12/25/26
std::string formatTime(std::int64_t t, const IntlFormat& format, bool seconds);  // 2:05 PM, 14:05:09
std::string formatDateTime(std::int64_t t, const IntlFormat& format);            // Thu 12/25/26 2:05:09 PM

// ISO 8601 local time with its offset from UTC: 2026-12-25T14:05:09+01:00.
std::string isoLocal(std::int64_t t);

}  // namespace plot

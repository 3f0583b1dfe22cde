// SPDX-License-Identifier: MIT
#include "tools/plot/time_labels.h"

#include "platform/profile_batch.h"
#include "platform/winapi.h"

#include <cstdio>
#include <ctime>

namespace plot {

namespace {

// Turns time stamps, in seconds since the epoch, into local text for the plot. The date and time
// formatters follow the order, clock mode, separators and suffixes that readIntlFormat takes from
// the [intl] profile settings, and the caller passes that format in on each call. The ISO form
// needs no format and carries its offset from UTC instead. Every formatter breaks the time down
// through localOf, so all of them follow the process's time zone.
const char* const WEEKDAY_NAMES[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::tm localOf(std::int64_t t)
{
    const std::time_t seconds = static_cast<std::time_t>(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

}  // namespace

IntlFormat readIntlFormat()
{
    IntlFormat format;
    char buffer[8];
    BeginProfileBatch("win.ini");
    format.dateOrder = static_cast<int>(GetProfileInt("intl", "iDate", 0));
    format.clockMode = static_cast<int>(GetProfileInt("intl", "iTime", 0));
    // The date line's buffers: one character for each separator, four for
    // each suffix.
    GetProfileString("intl", "sDate", "/", buffer, 2);
    // Copied out before the next read, which overwrites the same buffer.
    format.dateSeparator = buffer;
    GetProfileString("intl", "sTime", ":", buffer, 2);
    format.timeSeparator = buffer;
    GetProfileString("intl", "s1159", "AM", buffer, 5);
    format.amSuffix = buffer;
    GetProfileString("intl", "s2359", "PM", buffer, 5);
    format.pmSuffix = buffer;
    EndProfileBatch("win.ini");
    return format;
}

std::string formatDate(std::int64_t t, const IntlFormat& format)
{
    const std::tm local = localOf(t);
    // Month, day, year is the order for any dateOrder but 1 or 2. With "/", 5 March 2024 gives
    // 3/05/24, order 1 gives 5/03/24 and order 2 gives 24/03/05; the first number is not padded.
    int first = local.tm_mon + 1, second = local.tm_mday, third = local.tm_year % 100;
    if (format.dateOrder == 1) {
        first = local.tm_mday;
        second = local.tm_mon + 1;
    } else if (format.dateOrder == 2) {
        first = local.tm_year % 100;
        second = local.tm_mon + 1;
        third = local.tm_mday;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d%s%02d%s%02d", first, format.dateSeparator.c_str(), second,
                  format.dateSeparator.c_str(), third);
    return text;
}

std::string formatTime(std::int64_t t, const IntlFormat& format, bool seconds)
{
    const std::tm local = localOf(t);
    const char* sep = format.timeSeparator.c_str();
    char text[64];
    if (format.clockMode == 1) {
        if (seconds)
            std::snprintf(text, sizeof text, "%02d%s%02d%s%02d", local.tm_hour, sep, local.tm_min, sep, local.tm_sec);
        else
            std::snprintf(text, sizeof text, "%02d%s%02d", local.tm_hour, sep, local.tm_min);
    } else {
        // Hours 0 and 12 both show as 12, so 00:05 is 12:05 AM and 13:05 is 1:05 PM.
        const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
        const char* suffix = local.tm_hour < 12 ? format.amSuffix.c_str() : format.pmSuffix.c_str();
        if (seconds)
            std::snprintf(text, sizeof text, "%d%s%02d%s%02d %s", hour, sep, local.tm_min, sep, local.tm_sec, suffix);
        else
            std::snprintf(text, sizeof text, "%d%s%02d %s", hour, sep, local.tm_min, suffix);
    }
    return text;
}

std::string formatDateTime(std::int64_t t, const IntlFormat& format)
{
    const std::tm local = localOf(t);
    return std::string(WEEKDAY_NAMES[local.tm_wday % 7]) + " " + formatDate(t, format) + " " +
           formatTime(t, format, true);
}

std::string isoLocal(std::int64_t t)
{
    const std::tm local = localOf(t);
    const long offset = local.tm_gmtoff;
    // The sign is taken off before dividing and written from offset itself, so -12600 seconds
    // becomes 210 minutes and prints -03:30, and an offset under an hour keeps its minus.
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
    return text;
}

}  // namespace plot

// SPDX-License-Identifier: MIT
#include "platform/clock.h"

#include <utility>

// Gives local time from a replaceable source, or from the system clock while none is set; passing
// an empty function to setClockSource brings the system clock back.
static std::function<std::tm()>& clockSource()
{
    static std::function<std::tm()> source;
    return source;
}

std::tm localNow()
{
    if (clockSource())
        return clockSource()();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void setClockSource(std::function<std::tm()> source)
{
    clockSource() = std::move(source);
}

std::tm makeLocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    // mktime rewrites what it is given, so it gets a copy: 30 February keeps its day and month
    // here, with the weekday of the March date it normalises to.
    std::tm normalised = local;
    std::mktime(&normalised);  // fills in the weekday
    local.tm_wday = normalised.tm_wday;
    local.tm_yday = normalised.tm_yday;
    return local;
}

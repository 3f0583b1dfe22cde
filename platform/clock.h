// SPDX-License-Identifier: MIT
// The clock, as local date and time.
#pragma once

#include <ctime>
#include <functional>

// The local date and time now, broken down as the C library does.
std::tm localNow();

// Tests fix or drive the clock; an empty function returns to the real clock.
void setClockSource(std::function<std::tm()> source);

// A local date and time from its parts (month 1 to 12), weekday filled in.
std::tm makeLocalTime(int year, int month, int day, int hour, int minute, int second);

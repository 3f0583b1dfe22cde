// SPDX-License-Identifier: MIT
#include "ui/panel/date_time_line.h"

#include "platform/clock.h"
#include "platform/profile_batch.h"
#include "ui/panel/panel_description.h"

#include <cstdio>
#include <cstring>

// Builds the date and time as one line of text and draws it in its panel rectangle, following the
// conventions held in intlSettings. readIntlSettings fills that shared record from win.ini and
// drawDateTime passes it to the formatter on each call, so newly read settings show from the next
// draw. Until the first reading the record is all zero: month first, 12-hour, with empty
// separators and suffixes.
IntlSettings intlSettings;

namespace {

const char* const WEEKDAY_NAMES[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The % operator keeps the sign of its left operand, so the base is added and the sum reduced
// again: modulo(-1, 7) gives -1 + 7 = 6, still a valid index.
int modulo(int value, int base)
{
    return ((value % base) + base) % base;
}

}  // namespace

void readIntlSettings()
{
    BeginProfileBatch("win.ini");  // one reading of win.ini for the six values
    intlSettings.dateOrder = static_cast<int16_t>(GetProfileInt("intl", "iDate", 0));
    intlSettings.clockMode = static_cast<int16_t>(GetProfileInt("intl", "iTime", 0));
    // A size of 2 leaves room for one character and the terminator, so a longer separator is cut
    // to its first character.
    GetProfileString("intl", "sDate", "/", intlSettings.dateSeparator, 2);
    GetProfileString("intl", "sTime", ":", intlSettings.timeSeparator, 2);
    GetProfileString("intl", "s1159", "AM", intlSettings.amSuffix, 5);
    GetProfileString("intl", "s2359", "PM", intlSettings.pmSuffix, 5);
    EndProfileBatch("win.ini");
}

void formatDateTimeLine(const std::tm& now, const IntlSettings& settings, char* line)
{
    const int month = now.tm_mon + 1;
    const int day = now.tm_mday;
    // tm_year counts from 1900, so 1999 arrives as 99 and 2005 as 105, which gives 5 and prints as
    // 05.
    const int year = modulo(now.tm_year, 100);
    int first = month, second = day, third = year;
    if (settings.dateOrder == 1) {
        first = day;
        second = month;
        third = year;
    } else if (settings.dateOrder == 2) {
        first = year;
        second = month;
        third = day;
    }

    const int length =
        std::snprintf(line, DATE_TIME_BUFFER, "  %s  %d%s%02d%s%02d    ", WEEKDAY_NAMES[modulo(now.tm_wday, 7)], first,
                      settings.dateSeparator, second, settings.dateSeparator, third);
    // snprintf returns the length it wanted, not what it wrote. For a cut date that is 60 or more,
    // and line + length would lie outside the buffer.
    if (length < 0 || length >= DATE_TIME_BUFFER)
        return;
    char* time = line + length;
    const int room = DATE_TIME_BUFFER - length;
    if (settings.clockMode == 1) {
        std::snprintf(time, room, "        %02d%s%02d%s%02d ", now.tm_hour, settings.timeSeparator, now.tm_min,
                      settings.timeSeparator, now.tm_sec);
    } else {
        // Hours 0 and 12 both show as 12: 0 is 12 with the AM suffix, 12 is 12 with PM, and 13
        // becomes 1.
        const int hour = now.tm_hour % 12 == 0 ? 12 : now.tm_hour % 12;
        const char* suffix = now.tm_hour < 12 ? settings.amSuffix : settings.pmSuffix;
        std::snprintf(time, room, "        %d%s%02d%s%02d %s ", hour, settings.timeSeparator, now.tm_min,
                      settings.timeSeparator, now.tm_sec, suffix);
    }
}

void drawDateTime(HWND window)
{
    const std::tm now = localNow();
    const HDC dc = GetDC(window);
    char line[DATE_TIME_BUFFER];
    formatDateTimeLine(now, intlSettings, line);
    RECT rect = DATE_TIME_RECT;
    DrawText(dc, line, -1, &rect, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
    ReleaseDC(window, dc);
    describeDateTime(window, line);
}

void eraseDateTimeLine(HWND window)
{
    const HDC dc = GetDC(window);
    const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT rect = DATE_TIME_RECT;
    FillRect(dc, &rect, white);
    DeleteObject(white);
    ReleaseDC(window, dc);
}

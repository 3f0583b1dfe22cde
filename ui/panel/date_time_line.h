// SPDX-License-Identifier: MIT
// The date and time line, in the user's win.ini conventions.
#pragma once

#include "platform/winapi.h"
#include "ui/panel/panel_model.h"  // DATE_TIME_RECT

#include <cstdint>
#include <ctime>

struct IntlSettings {
    int16_t dateOrder;  // 1 day-month-year, 2 year-month-day, else month-day-year
    int16_t clockMode;  // 1 24-hour clock, else 12-hour with a suffix
    char dateSeparator[2];
    char timeSeparator[2];
    char amSuffix[5];
    char pmSuffix[5];
};

extern IntlSettings intlSettings;

constexpr int DATE_TIME_BUFFER = 60;

void readIntlSettings();
void drawDateTime(HWND window);
// Clears the line's rectangle to the white inside of its frame, so that a
// line in new conventions leaves nothing of a wider one behind it.
void eraseDateTimeLine(HWND window);
// Builds the line for a local date and time into a buffer of DATE_TIME_BUFFER.
void formatDateTimeLine(const std::tm& now, const IntlSettings& settings, char* line);

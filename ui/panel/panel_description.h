// SPDX-License-Identifier: MIT
// The status panel and the date line in words, for assistive technology:
// each part of the drawing is described when it is drawn.
#pragma once

#include "platform/winapi.h"

// The parts, as SetAccessibleItem knows them.
constexpr int PART_DATE_TIME = 1;
constexpr int PART_ZONE_LAMP = 10;  // zone i is PART_ZONE_LAMP + i
constexpr int PART_SET_TEMPERATURE = 20;
constexpr int PART_CURRENT_TEMPERATURE = 21;
constexpr int PART_SET_HUMIDITY = 22;
constexpr int PART_CURRENT_HUMIDITY = 23;
constexpr int PART_STATUS = 30;
constexpr int PART_HEAT_COOL = 31;
constexpr int PART_HUMIDIFIER = 32;

// Describes the panel as paintPanel has just drawn it.
void describePanel(HWND window);
// Describes the status field as it is now: the tick tells a change of it at
// once, whether or not the window is painted.
void describeStatus(HWND window);
// Describes the date and time line just drawn.
void describeDateTime(HWND window, const char* line);

// SPDX-License-Identifier: MIT
// The status panel's layout: where each part stands in the main window's
// client area.  The drawing and its description both take it from here.
#pragma once

#include "platform/winapi.h"

// The date and time line, inside its frame.
constexpr RECT DATE_TIME_RECT = {71, 34, 379, 54};

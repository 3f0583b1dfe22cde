// SPDX-License-Identifier: MIT
#pragma once

#include "platform/winapi.h"

// Draws the whole status panel into the window.
void paintPanel(HWND window);

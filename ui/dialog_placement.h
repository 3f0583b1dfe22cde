// SPDX-License-Identifier: MIT
// What the five dialogs share: placement over the main window and radio groups.
#pragma once

#include "platform/winapi.h"

#include <cstdint>

// Three button identifiers of one dialog; an entry of 0 is empty.
struct RadioGroup {
    int16_t ids[3];
};

void centerDialog(HWND dialog, int16_t yOffset);
int16_t checkRadioGroup(HWND dialog, const RadioGroup& group, int16_t checkedId);

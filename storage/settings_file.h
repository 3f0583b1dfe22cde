// The settings profile clookout.ini, section " Configuration".
#pragma once

#include "platform/winapi.h"

void loadSettings(HWND window);
void saveSettings();

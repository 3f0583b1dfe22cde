// SPDX-License-Identifier: MIT
// The program's resources, gathered for the platform.
#pragma once

#include "platform/resources.h"

extern const MenuTemplate WARDEN1_MENU;
extern const IconTemplate WARDEN1_ICON;

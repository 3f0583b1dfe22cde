// SPDX-License-Identifier: MIT
// Counts that tests read to show that nothing the drawing calls hand out leaks.
#pragma once

int liveDeviceContextCount();
int liveBrushCount();

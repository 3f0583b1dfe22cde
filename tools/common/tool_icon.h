// SPDX-License-Identifier: MIT
// The program's icon, for the windows of its tools: the same picture as the
// desktop entry's, so that the log viewer and the help viewer are known as
// Casa Lookout's in the task bar and the window switcher.
#pragma once

#include <QIcon>

QIcon casaLookoutIcon();

// SPDX-License-Identifier: MIT
// clookout-history's run: the window on the file given (history.sqlite of the
// working folder when none is), or a clear answer why it cannot be opened.
#pragma once

#include <QStringList>

int runHistoryProgram(const QStringList& arguments);

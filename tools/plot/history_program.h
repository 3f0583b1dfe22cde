// SPDX-License-Identifier: MIT
// The history program: clookout-history [FILE].
#pragma once

#include <QStringList>

// Opens the history named by the argument after the program name
// (history.sqlite of the working folder without one) and runs until the
// window is closed.  A history that cannot be opened is told in a message
// box, and the result is then 1.  A QApplication must exist.
int runHistoryProgram(const QStringList& arguments);

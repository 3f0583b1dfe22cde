// SPDX-License-Identifier: MIT
// The help viewer program: clookout-help PATH.
#pragma once

#include <QStringList>

// Opens the help file named by the one argument after the program name on its
// index and runs until the window is closed.  A missing argument or a help
// file that cannot be read or holds no topic is told in a message box, and
// the result is then 1.  A QApplication must exist.
int runHelpProgram(const QStringList& arguments);

// SPDX-License-Identifier: MIT
// The viewer program: clookout-viewer PATH.
#pragma once

#include <QStringList>

// Opens the file named by the one argument after the program name and runs
// until the window is closed.  A missing argument or a file that cannot be
// read is told in a message box, and the result is then 1.  A QApplication
// must exist.
int runViewerProgram(const QStringList& arguments);

// SPDX-License-Identifier: MIT
// What the tools' programs share: their main and how they fail.
#pragma once

#include "platform/command_line.h"

#include <QString>
#include <QStringList>

// A tool's whole main: answers --help, --version and refused arguments at
// once, then chooses the display (no display: NO_DISPLAY_EXIT), makes the
// QApplication and runs `run` with the program's name and the file names
// given.  Qt sees only the program name, so that a file
// name after "--" that looks like one of Qt's own options (-style, -reverse,
// ...) stays a file name.
int runTool(const commandline::Program& program, int argc, char** argv, int (*run)(const QStringList& arguments));

// Tells a failure on standard error, as "PROGRAM: message", and in a message
// box with the caption given; returns the exit code 1.
int toolFailure(const char* program, const QString& caption, const QString& message);

// SPDX-License-Identifier: MIT
// Program start on the Qt host: the entry point of the program.
#pragma once

#include "platform/winapi.h"

// The program's entry point, defined by the shell.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// Who answers the messages of the start (those before the program's message
// loop asks for its first message).
enum class StartMode {
    Attended,    // the operator, on the screen
    Unattended,  // nobody: a box with only an OK button is printed on stderr
                 // and answered with OK; the interface unit names its broker
                 // there
};

// Runs WinMain the way the platform starts a program: takes the one-copy lock
// to give the previous-instance handle, hands on the show command, watches
// win.ini and the stop signals, and returns WinMain's exit code.  A second
// copy first asks the running one to come to the front.  When no lock can be
// had at all, it says so and returns 1 without running WinMain.  A
// QApplication must exist.
int runProgram(int showCommand = SW_SHOWNORMAL, StartMode mode = StartMode::Attended);

// SPDX-License-Identifier: MIT
// Program start on the Qt host: the entry point of the program.
#pragma once

#include "platform/winapi.h"

#include <string>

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

// The window program's start, from the program's main(): the display chosen
// before the toolkit starts (3 when there is none, said plainly), then
// QApplication and runProgram.
int runDesktopProgram(int argc, char** argv, StartMode mode);

// `clookout --service ...`: the service's own program (clookout-service,
// beside the tools) takes over this process with the other arguments, so
// that the service manager's main process stays the same.  Returns only when
// it cannot be started (1, said plainly).
int startServiceProgram(int argc, char** argv);

// The service's start, from its main(): the folder of its log and history
// when none is given ($XDG_STATE_HOME/casa-lookout, "" without a home), then
// QCoreApplication and the supervisor with no display.
std::string defaultServiceFolder();
int runServiceHost(int argc, char** argv, const std::string& folder);

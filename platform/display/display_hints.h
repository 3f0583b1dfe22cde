// SPDX-License-Identifier: MIT
// What each program says to do where there is no display, one place for
// each: the no-display message and the program's --help share them.
#pragma once

#include <cstring>

// The command that monitors the house where there is no display: the
// program on a virtual display of its own, the first start's messages
// answered.  The manual page and the README name it too.
#define LOOKOUT_MONITOR_COMMAND "xvfb-run -a clookout --unattended-start"
// What watches the house with no display at all, for good: the service
// (casa-lookout.service runs it).
#define LOOKOUT_SERVICE_COMMAND "clookout --service"

namespace display {

// After "PROGRAM: no display to open its window on (...)."; a tool the
// program opens says where it is opened, as it is not on the PATH.
inline const char* noDisplayHint(const char* programName)
{
    if (std::strcmp(programName, "clookout") == 0)
        return "Casa Lookout's window opens in a desktop session.  Where there is no display\n"
               "the house is watched by the service, with no display at all:\n"
               "    " LOOKOUT_SERVICE_COMMAND "\n"
               "(or for good: systemctl --user enable --now casa-lookout.service), or by the\n"
               "window on a virtual display of its own:\n"
               "    " LOOKOUT_MONITOR_COMMAND "\n"
               "('make run' in its source folder does the same when there is no display).\n";
    if (std::strcmp(programName, "clookout-history") == 0)
        return "The house's history is drawn in a desktop session: choose House History in\n"
               "the desktop menu's entry of Casa Lookout, or start 'casa-lookout --history'.\n";
    if (std::strcmp(programName, "clookout-viewer") == 0)
        return "The log viewer opens in a desktop session, from Casa Lookout's Main, View Log.\n";
    if (std::strcmp(programName, "clookout-help") == 0)
        return "The help viewer opens in a desktop session, from Casa Lookout's Help, Contents.\n";
    if (std::strcmp(programName, "clookout-simulator") == 0)
        return "The simulated interface unit opens in a desktop session: 'make demo' in Casa\n"
               "Lookout's source folder starts it beside the program.\n";
    return "Start it in a desktop session.\n";
}

}  // namespace display

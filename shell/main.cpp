// SPDX-License-Identifier: MIT
// Casa Lookout's entry point: the command line, then the service (with no
// display) or the window on the desktop.  What the platform does to start
// either stays behind its calls.
#include "history/supervisor.h"
#include "platform/command_line.h"
#include "platform/display/display_hints.h"
#include "platform/program.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const UNATTENDED_START = "--unattended-start";
const char* const SERVICE = "--service";

// --help and --version are answered before the toolkit starts: no display,
// no one-copy lock, no file is read or written.
// Its usage names both of its forms, the window's and the service's, as its
// manual page does; the second line stands under the first.
const commandline::Program PROGRAM = {
    "clookout",
    "[--help | --version | --unattended-start]\n"
    "       clookout --service [FOLDER]",
    "Casa Lookout, a desktop supervisor for a house: it watches the alarm zones,\n"
    "the fire and panic alarms, holds the temperature and humidity set points\n"
    "and logs every event.  Started without arguments it opens its window.\n"
    "\n"
    "  --help              show this help and end\n"
    "  --version           show the version and end\n"
    "  --unattended-start  for a start that nobody watches (make run without a\n"
    "                      display runs it on a virtual one): the messages of the\n"
    "                      start that have only an OK button, such as the first\n"
    "                      start's \"File Error\" for a missing LOGFILE.DAT or\n"
    "                      clookout.ini, are printed on the standard error and\n"
    "                      answered with OK, as the operator would answer them, and\n"
    "                      the broker of a configured interface unit is named there;\n"
    "                      later messages (an alarm, a full log) open and wait as\n"
    "                      always\n"
    "  --service [FOLDER]  watch the house as a service, with no display at all\n"
    "                      (casa-lookout.service runs it so): the log and the\n"
    "                      history in FOLDER, by default the launcher's\n"
    "                      $XDG_STATE_HOME/casa-lookout; a window started while it\n"
    "                      runs is its console ('clookout --service --help')\n"
    "\n"
    "It needs a display.  On a Wayland desktop it runs on X through Xwayland when\n"
    "that is there, on Wayland itself otherwise (QT_QPA_PLATFORM chooses for it).\n"
    "Where there is none (over ssh, from a service) it says so and ends with exit\n"
    "code 3.  What watches the house there is the service, with no display at all:\n"
    "    " LOOKOUT_SERVICE_COMMAND "\n"
    "or the window on a virtual display of its own:\n"
    "    " LOOKOUT_MONITOR_COMMAND "\n"
    "('make run' in its source folder does the same when there is no display).\n"
    "\n"
    "Files:\n"
    "  LOGFILE.DAT, LOGFILE.BAK  the event log and its previous generation, in the\n"
    "                            folder the program is started in; started from the\n"
    "                            desktop menu (the casa-lookout launcher), that is\n"
    "                            $XDG_STATE_HOME/casa-lookout/ (~/.local/state/casa-lookout/)\n"
    "  history.sqlite            the house's history beside the log (with its -wal and\n"
    "                            -shm files); clookout-history draws it\n"
    "  clookout.ini, win.ini     the settings and the date and time conventions, in\n"
    "                            $XDG_CONFIG_HOME/casa-lookout/ (~/.config/casa-lookout/)\n",
    0,
    {UNATTENDED_START},
};

bool asksForService(int argc, char** argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], SERVICE) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (asksForService(argc, argv))
        return startServiceProgram(argc, argv);
    std::vector<std::string> flags;
    const int answered = commandline::answer(PROGRAM, argc, argv, nullptr, &flags);
    if (answered >= 0)
        return answered;
    // The house's history beside the log (history.sqlite).
    history::installHistory();
    return runDesktopProgram(argc, argv, flags.empty() ? StartMode::Attended : StartMode::Unattended);
}

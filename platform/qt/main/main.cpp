// SPDX-License-Identifier: MIT
// Casa Lookout on the desktop.
#include "history/supervisor.h"
#include "platform/command_line.h"
#include "platform/program.h"

#include <QApplication>

namespace {

// --help and --version are answered before QApplication exists: no display,
// no one-copy lock, no file is read or written.
const commandline::Program PROGRAM = {
    "clookout",
    "[--help | --version]",
    "Casa Lookout, a desktop supervisor for a house: it watches the alarm zones,\n"
    "the fire and panic alarms, holds the temperature and humidity set points\n"
    "and logs every event.  Started without arguments it opens its window.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Files:\n"
    "  LOGFILE.DAT, LOGFILE.BAK  the event log and its previous generation, in the\n"
    "                            folder the program is started in; started from the\n"
    "                            desktop menu (the casa-lookout launcher), that is\n"
    "                            $XDG_STATE_HOME/casa-lookout/ (~/.local/state/casa-lookout/)\n"
    "  clookout.ini, win.ini     the settings and the date and time conventions, in\n"
    "                            $XDG_CONFIG_HOME/casa-lookout/ (~/.config/casa-lookout/)\n",
    0,
};

}  // namespace

int main(int argc, char** argv)
{
    const int answered = commandline::answer(PROGRAM, argc, argv);
    if (answered >= 0)
        return answered;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Casa Lookout"));
    // The house's history beside the log (history.sqlite).
    history::installHistory();
    return runProgram(SW_SHOWNORMAL);
}

// SPDX-License-Identifier: MIT
// Casa Lookout as a service: the whole supervisor with no display at all.
// `clookout --service` hands its arguments on to this program.
#include "history/supervisor.h"
#include "platform/command_line.h"
#include "platform/program.h"

#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Answers the service's command line or, when that leaves something to run, installs the history
// and hands over to runServiceHost, whose result becomes the exit code. An answer of zero or more
// ends the program first, so asking for help installs no history. The folder comes from the first
// file argument, or from defaultServiceFolder() when there is none.
const commandline::Program PROGRAM = {
    "clookout --service",
    "[FOLDER]",
    "Casa Lookout as a service: the supervisor watches the house with no\n"
    "display, for a service manager (casa-lookout.service) or a terminal.  Every\n"
    "record, setting, history row and publish is the window program's own.\n"
    "\n"
    "  FOLDER  where LOGFILE.DAT and history.sqlite are kept; by default the\n"
    "          desktop launcher's $XDG_STATE_HOME/casa-lookout\n"
    "          (~/.local/state/casa-lookout)\n"
    "\n"
    "Boxes that only inform are said on the standard error and answered with OK;\n"
    "a fire or a panic becomes a prompt, said there, shown in every window\n"
    "started meanwhile (its console) and published for the dashboard, and the\n"
    "first OK answers it.  The unit's failure is said and published too, and\n"
    "ends the run.  SIGTERM and SIGINT stop it in order.  Exit codes: 0 stopped,\n"
    "1 no folder or lock, 69 the interface unit did not respond, 75 another copy\n"
    "watches the house.\n",
    1,
};

// Joins text only: with /home/u as the working directory, "logs" becomes "/home/u/logs", while
// dots and links stay unresolved.
std::string absolute(const std::string& folder)
{
    if (folder.empty() || folder[0] == '/')
        return folder;
    char here[PATH_MAX];
    // When the working directory is gone or its path does not fit the buffer, the folder stays
    // relative as given.
    if (!::getcwd(here, sizeof here))
        return folder;
    return std::string(here) + "/" + folder;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    const int answered = commandline::answer(PROGRAM, argc, argv, &files);
    if (answered >= 0)
        return answered;
    // The house's history beside the log (history.sqlite).
    history::installHistory();
    return runServiceHost(argc, argv, files.empty() ? defaultServiceFolder() : absolute(files.front()));
}

// SPDX-License-Identifier: MIT
// clookout-history [FILE]: the house's history (history.sqlite) as a plot.
#include "tools/common/tool_program.h"
#include "tools/history/history_program.h"

namespace {

// Starts the history plot from the command line. main hands a constant description, the arguments
// and runHistoryProgram to runTool, and whatever runTool returns becomes the exit status, so the
// plotting work begins in the function passed as the last argument.
const commandline::Program PROGRAM = {
    "clookout-history",
    "[--help | --version] [FILE]",
    "Shows the house's history as a plot: temperature and humidity with their set\n"
    "points, the heating, cooling and humidifier as bands, alarms on an event lane.\n"
    "FILE is the history Casa Lookout keeps beside its log (history.sqlite of the\n"
    "working folder when none is given); it is only read.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n",
    1,
};

}  // namespace

int main(int argc, char** argv)
{
    return runTool(PROGRAM, argc, argv, runHistoryProgram);
}

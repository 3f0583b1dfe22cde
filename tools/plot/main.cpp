// SPDX-License-Identifier: MIT
// clookout-history [FILE]: the house's history as a plot, read-only.
#include "tools/common/tool_program.h"
#include "tools/plot/history_program.h"

namespace {

// Adjacent string literals are joined with nothing between them, so each line of the help carries
// its own newline.
const commandline::Program PROGRAM = {
    "clookout-history",
    "[--help | --version] [FILE]",
    "Shows Casa Lookout's history (history.sqlite of the working folder, or\n"
    "FILE) as a plot of temperature and humidity with their set points, the\n"
    "heating, cooling and humidifier, and the alarms; read-only, while the\n"
    "program writes it.  The log viewer's File menu opens it too.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n",
    1,
};

}  // namespace

int main(int argc, char** argv)
{
    // runTool() is handed the description and the function to run, and what it returns is the exit
    // status.
    return runTool(PROGRAM, argc, argv, runHistoryProgram);
}

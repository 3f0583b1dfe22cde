// SPDX-License-Identifier: MIT
// clookout-viewer PATH: a small read-only text viewer for the event log.
#include "tools/common/tool_program.h"
#include "tools/viewer/viewer_program.h"

namespace {

const commandline::Program PROGRAM = {
    "clookout-viewer",
    "[--help | --version] FILE",
    "Shows one text file, read-only: Casa Lookout's View Log opens the event log\n"
    "LOGFILE.DAT of the program's working folder with it.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n",
    1,
};

}  // namespace

int main(int argc, char** argv)
{
    return runTool(PROGRAM, argc, argv, runViewerProgram);
}

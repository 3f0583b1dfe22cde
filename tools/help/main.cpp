// SPDX-License-Identifier: MIT
// clookout-help PATH: a small help viewer, opened on the help file's contents.
#include "tools/common/tool_program.h"
#include "tools/help/help_program.h"

namespace {

const commandline::Program PROGRAM = {
    "clookout-help",
    "[--help | --version] FILE",
    "Shows a help file, opened on its contents: Casa Lookout's Help menu opens\n"
    "its help file CLOOKOUT.HLP with it.\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n",
    1,
};

}  // namespace

int main(int argc, char** argv)
{
    return runTool(PROGRAM, argc, argv, runHelpProgram);
}

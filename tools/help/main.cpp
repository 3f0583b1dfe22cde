// clookout-help PATH: a small help viewer, opened on the help file's contents.
#include "platform/command_line.h"
#include "tools/help/help_program.h"

#include <QApplication>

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
    const int answered = commandline::answer(PROGRAM, argc, argv);
    if (answered >= 0)
        return answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("clookout-help"));
    QStringList arguments = QApplication::arguments();
    arguments.removeOne(QStringLiteral("--"));  // the end of the options, taken above
    return runHelpProgram(arguments);
}

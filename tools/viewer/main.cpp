// clookout-viewer PATH: a small read-only text viewer for the event log.
#include "platform/command_line.h"
#include "tools/viewer/viewer_program.h"

#include <QApplication>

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
    const int answered = commandline::answer(PROGRAM, argc, argv);
    if (answered >= 0)
        return answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("clookout-viewer"));
    QStringList arguments = QApplication::arguments();
    arguments.removeOne(QStringLiteral("--"));  // the end of the options, taken above
    return runViewerProgram(arguments);
}

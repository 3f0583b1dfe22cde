// SPDX-License-Identifier: MIT
// clookout-viewer PATH: a small read-only text viewer for the event log.
#include "platform/command_line.h"
#include "platform/display/display_choice.h"
#include "tools/viewer/viewer_program.h"

#include <QApplication>
#include <QFile>

#include <string>
#include <vector>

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
    std::vector<std::string> files;
    const int answered = commandline::answer(PROGRAM, argc, argv, &files);
    if (answered >= 0)
        return answered;
    // Qt sees only the program name: a file name after "--" that looks like
    // one of Qt's own options (-style, -reverse, ...) stays a file name.
    if (!display::prepare("clookout-viewer"))
        return display::NO_DISPLAY_EXIT;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("clookout-viewer"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(display::DESKTOP_ENTRY));
    QStringList arguments{QStringLiteral("clookout-viewer")};
    for (const std::string& file : files)
        arguments << QFile::decodeName(QByteArray::fromStdString(file));
    return runViewerProgram(arguments);
}

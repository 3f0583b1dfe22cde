// SPDX-License-Identifier: MIT
// clookout-help PATH: a small help viewer, opened on the help file's contents.
#include "platform/command_line.h"
#include "platform/display/display_choice.h"
#include "tools/help/help_program.h"

#include <QApplication>
#include <QFile>

#include <string>
#include <vector>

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
    std::vector<std::string> files;
    const int answered = commandline::answer(PROGRAM, argc, argv, &files);
    if (answered >= 0)
        return answered;
    // Qt sees only the program name: a file name after "--" that looks like
    // one of Qt's own options (-style, -reverse, ...) stays a file name.
    if (!display::prepare("clookout-help"))
        return display::NO_DISPLAY_EXIT;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("clookout-help"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(display::DESKTOP_ENTRY));
    QStringList arguments{QStringLiteral("clookout-help")};
    for (const std::string& file : files)
        arguments << QFile::decodeName(QByteArray::fromStdString(file));
    return runHelpProgram(arguments);
}

// SPDX-License-Identifier: MIT
// The window program's start on the desktop: the display, then QApplication
// and runProgram.
#include "platform/display/display_choice.h"
#include "platform/program.h"

#include <QApplication>

int runDesktopProgram(int argc, char** argv, StartMode mode)
{
    if (!display::prepare("clookout"))
        return display::NO_DISPLAY_EXIT;
    QApplication application(argc, argv);
    display::releaseProbe();
    QApplication::setApplicationName(QStringLiteral("Casa Lookout"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(display::DESKTOP_ENTRY));
    return runProgram(SW_SHOWNORMAL, mode);
}

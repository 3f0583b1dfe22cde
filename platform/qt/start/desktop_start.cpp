// SPDX-License-Identifier: MIT
// The window program's start on the desktop: the display, then QApplication
// and runProgram.
#include "platform/display/display_choice.h"
#include "platform/program.h"

#include <QApplication>

#include <fontconfig/fontconfig.h>

#include <thread>

int runDesktopProgram(int argc, char** argv, StartMode mode)
{
    // The toolkit reads the font configuration (its files parsed, the font
    // caches mapped) when the window's menu is first measured; read on a
    // thread of its own it is ready by then, while the display is probed and
    // the toolkit starts.  The toolkit's own call finds it read.
    std::thread fontConfiguration([] { FcInit(); });
    if (!display::prepare("clookout")) {
        fontConfiguration.join();
        return display::NO_DISPLAY_EXIT;
    }
    QApplication application(argc, argv);
    display::releaseProbe();
    QApplication::setApplicationName(QStringLiteral("Casa Lookout"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(display::DESKTOP_ENTRY));
    fontConfiguration.join();
    return runProgram(SW_SHOWNORMAL, mode);
}

// SPDX-License-Identifier: MIT
// The window program's start on the desktop: the display, then QApplication
// and runProgram.
#include "platform/display/display_choice.h"
#include "platform/program.h"

#include <QApplication>

#include <thread>

#include <dlfcn.h>

namespace {

// The toolkit reads the font configuration (its files parsed, the font
// caches mapped) when the window's menu is first measured.  Read on a thread
// of its own, it is ready by then: the display is probed and the toolkit
// starts meanwhile, and the toolkit's own call finds it read.  The library
// is the toolkit's, loaded with it; a toolkit without it reads nothing here.
std::thread readFontConfiguration()
{
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(::dlsym(RTLD_DEFAULT, "FcInit")))
        return std::thread(init);
    return {};
}

void waitFor(std::thread& thread)
{
    if (thread.joinable())
        thread.join();
}

}  // namespace

int runDesktopProgram(int argc, char** argv, StartMode mode)
{
    std::thread fontConfiguration = readFontConfiguration();
    if (!display::prepare("clookout")) {
        waitFor(fontConfiguration);
        return display::NO_DISPLAY_EXIT;
    }
    QApplication application(argc, argv);
    display::releaseProbe();
    QApplication::setApplicationName(QStringLiteral("Casa Lookout"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(display::DESKTOP_ENTRY));
    waitFor(fontConfiguration);
    return runProgram(SW_SHOWNORMAL, mode);
}

// The program starts as on the platform: the previous-instance handle from
// the one-copy lock, an empty command line and the show command.
#include "platform/instance_lock.h"
#include "platform/program.h"
#include "platform/qt/session_end.h"
#include "platform/qt/win_ini_watch.h"

namespace {

constexpr HINSTANCE PROGRAM_INSTANCE = 1;
constexpr HINSTANCE OTHER_COPY_INSTANCE = 1;

}  // namespace

int runProgram(int showCommand)
{
    const HINSTANCE previous = anotherInstanceRunning() ? OTHER_COPY_INSTANCE : 0;
    qthost::startWinIniWatch();
    qthost::startSessionEndWatch();
    static char commandLine[] = "";
    const int result = WinMain(PROGRAM_INSTANCE, previous, commandLine, showCommand);
    if (previous == 0)
        releaseInstanceLock();
    return result;
}

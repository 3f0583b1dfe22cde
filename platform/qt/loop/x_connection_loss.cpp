// SPDX-License-Identifier: MIT
// The X library tells of a broken connection through one handler for every
// display of the process, which is expected never to return; the toolkit's
// handler ends the process with exit().  Where that happens inside a stop
// sequence that exit() began (the toolkit noticed the loss first), a second
// exit() would cut the stop short: the failing call must return into it.
#include "platform/qt/loop/x_connection_loss.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

#include <cstdlib>

namespace qthost {

namespace {

XIOErrorHandler earlierHandler = nullptr;
bool (*onLost)() = nullptr;

int onIOError(Display* display)
{
    if (onLost && onLost())
        return 0;
    if (earlierHandler)
        return earlierHandler(display);
    std::exit(1);
}

// Reached only after onIOError returned: the stop sequence runs, and the
// call that met the broken connection returns into it.
void stayForTheStop(Display*, void*) {}

}  // namespace

void watchXConnectionLoss(bool (*lost)())
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display() || onLost)
        return;
    onLost = lost;
    // After the toolkit's connection is made: its handler is the one kept.
    earlierHandler = XSetIOErrorHandler(onIOError);
    XSetIOErrorExitHandler(x11->display(), stayForTheStop, nullptr);
}

}  // namespace qthost

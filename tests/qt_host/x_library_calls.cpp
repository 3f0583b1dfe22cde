// SPDX-License-Identifier: MIT
// A call of the X library on the toolkit's own X connection, kept apart from
// the tests' code: the X library's names (Window, Status, ...) would clash
// with the host's.
#include "tests/qt_host/x_library_calls.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

bool callTheXLibrary()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return false;
    // A round trip: it meets a server that has gone.
    XSync(x11->display(), False);
    return true;
}

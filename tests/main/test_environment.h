// SPDX-License-Identifier: MIT
// No test reaches the desktop it runs on: the session bus and the sound server
// point nowhere (the tests that need one start their own), and every test
// program runs in the same locale.  Set by each test program's main, before
// anything reads them: a test's environment given through CTest holds only
// one variable, since the test properties split a list at its semicolons.
#pragma once

#include <cstdlib>

inline void keepTestsOffTheDesktop()
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/casa-lookout-test-bus", 1);
    ::setenv("PULSE_SERVER", "unix:/nonexistent/casa-lookout-test-sound", 1);
    ::setenv("CANBERRA_DRIVER", "pulse", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
}

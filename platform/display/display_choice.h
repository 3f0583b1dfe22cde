// SPDX-License-Identifier: MIT
// Which display the program's windows go to, chosen before QApplication is
// made: Qt itself aborts when it cannot reach the one it picks.
#pragma once

#include <functional>
#include <string>

namespace display {

// The exit code of a program that found no display to open its window on.
constexpr int NO_DISPLAY_EXIT = 3;

// The desktop entry every window of the program and its tools belongs to, so
// that docks and window lists show its name and icon (Wayland's app id).
constexpr const char* DESKTOP_ENTRY = "io.github.casa_lookout.CasaLookout";

// What the choice is made from; the probes are asked only when needed.
struct Places {
    std::string chosenPlatform;  // QT_QPA_PLATFORM, empty when not set
    std::string xDisplay;        // DISPLAY and WAYLAND_DISPLAY, for the message
    std::string waylandDisplay;
    bool waylandSession = false;           // WAYLAND_DISPLAY or WAYLAND_SOCKET is set
    std::function<bool()> xAnswers;        // the X server of DISPLAY accepts a connection
    std::function<bool()> waylandAnswers;  // the compositor's socket accepts a connection
    std::function<bool()> waylandPlugin;   // Qt's Wayland platform is installed
};

struct Choice {
    bool found = false;
    std::string platform;  // to set in QT_QPA_PLATFORM; empty: leave Qt's own choice
    std::string why;       // when none is found: what was tried, for the message
};

// A platform the user chose is kept.  Otherwise, on a Wayland session the
// program runs on X through Xwayland when that answers, since only X lets it
// place its windows, ring the bell, come forward when asked and stop in order
// when the display goes; on native Wayland when there is no X server.
Choice choose(const Places& places);

// choose() on this process's environment; QT_QPA_PLATFORM is set to the
// choice.  When there is no display, says so plainly on the standard error,
// with how to give the program one, and returns false: the caller ends with
// NO_DISPLAY_EXIT.
bool prepare(const char* programName);
// After QApplication is made: lets go of the X server prepare() tried, which
// is kept until then so that the server does not reset between the two.
void releaseProbe();

}  // namespace display

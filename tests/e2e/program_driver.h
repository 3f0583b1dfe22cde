// SPDX-License-Identifier: MIT
// Drives the whole program in this process as an operator would: answers its
// message boxes, waits for ticks, uses the menu and closes the window.  The
// steps run from a Qt timer, so they run inside whatever loop the program is
// in: its main loop, a dialog's or a message box's.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

class ProgramDriver {
public:
    // A step returns true once it is done; the next step starts after it.
    void then(const std::string& what, std::function<bool()> step);
    // Waits (without blocking the program) for a number of milliseconds.
    void wait(int milliseconds);

    // Runs the program until it ends and returns its exit code.  Steps not
    // done by then, or a run past the time limit, fail the test.
    int run(int timeLimitMs = 30000);

    std::string pendingStep() const;

private:
    struct Step {
        std::string what;
        std::function<bool()> action;
    };
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

// True when the message box on top shows this text.
bool messageBoxShows(const QString& text);
// The main window of the program (title "Casa Lookout"), or nullptr.
QWidget* findMainWindow();
// Chooses a menu item of the main window by its text ("Exit", "Set Alarms").
bool chooseMenuItem(const QString& item);

// Whole-file helpers.
std::string fileBytes(const std::string& path);

// SPDX-License-Identifier: MIT
#include "tests/e2e/program_driver.h"

#include "platform/program.h"
#include "platform/qt_host.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

// Plays a queue of named steps against the program from inside its own event loops. Steps are
// queued first, then run() starts the program and a 5 ms timer asks the current step again until
// it returns true, which makes each step a condition to wait for as well as an action. A second
// timer ends the process when the time limit passes.
void ProgramDriver::then(const std::string& what, std::function<bool()> step)
{
    steps_.push_back({what, std::move(step)});
}

void ProgramDriver::wait(int milliseconds)
{
    // Held through shared pointers because the lambda is not mutable and copies of the
    // std::function must share one clock.
    auto started = std::make_shared<std::chrono::steady_clock::time_point>();
    auto armed = std::make_shared<bool>(false);
    then("wait " + std::to_string(milliseconds) + " ms", [=] {
        // The clock starts at the first poll, so the wait counts from the end of the step before,
        // not from when it was queued.
        if (!*armed) {
            *started = std::chrono::steady_clock::now();
            *armed = true;
        }
        return std::chrono::steady_clock::now() - *started >= std::chrono::milliseconds(milliseconds);
    });
}

std::string ProgramDriver::pendingStep() const
{
    return next_ < steps_.size() ? steps_[next_].what : std::string();
}

int ProgramDriver::run(int timeLimitMs)
{
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [this] {
        // One step at a time; a step may open a nested loop, so guard re-entry.
        static bool busy = false;
        if (busy || next_ >= steps_.size())
            return;
        busy = true;
        if (steps_[next_].action())
            ++next_;
        busy = false;
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [this] {
        ADD_FAILURE() << "the program did not end in time; waiting for: " << pendingStep();
        // _Exit neither flushes stdio nor runs destructors, so without this the failure message
        // could be lost.
        std::fflush(nullptr);
        std::_Exit(1);
    });
    driver.start();
    limit.start(timeLimitMs);
    // Blocks until the program ends; both timers fire from the loops run in here.
    const int exitCode = runProgram(SW_SHOWNORMAL);
    driver.stop();
    limit.stop();
    EXPECT_EQ(next_, steps_.size()) << "steps left undone, from: " << pendingStep();
    return exitCode;
}

bool messageBoxShows(const QString& text)
{
    return activeMessageBox() != nullptr && activeMessageBoxText() == text;
}

QWidget* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == "Casa Lookout")
            return widget;
    return nullptr;
}

bool chooseMenuItem(const QString& item)
{
    QWidget* window = findMainWindow();
    if (!window)
        return false;
    // Searches one level of menus. text() returns a copy, so stripping the mnemonic leaves the
    // menu alone: "E&xit" matches "Exit".
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (QAction* popup : bar->actions())
            if (popup->menu())
                for (QAction* action : popup->menu()->actions())
                    if (action->text().remove('&') == item) {
                        // From an event of its own, as a click on the menu would be.
                        QTimer::singleShot(0, action, &QAction::trigger);
                        // True means the trigger is queued, not handled: the next step may already
                        // run inside a box it opens.
                        return true;
                    }
    return false;
}

std::string fileBytes(const std::string& path)
{
    // Streamed whole: a read that fails (a process's file in /proc, the
    // process ended meanwhile) ends the bytes rather than throwing.
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives "", the same as an empty one.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// SPDX-License-Identifier: MIT
// The whole program, started, used and stopped as an operator would.
#include "tests/e2e/e2e_fixture.h"

#include <algorithm>

#include "platform/qt_host.h"
#include <QAction>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QWidget>

namespace {

// Runs the whole program inside the test process, plays the operator through queued steps and
// afterwards compares the log and settings it left behind. Each test queues its steps in the order
// the boxes and windows must appear, then calls driver.run(), which returns only when the program
// has ended. Checks on a box or window therefore sit inside steps, while those on the final files
// follow run().
const std::string STARTED = "Casa Lookout started   ";
// The trailing blanks count: event texts are compared padded to 23 characters, as in "Alarm Zone 2
// in alarm  ".
const std::string STOPPED = "Casa Lookout stopped   ";

// Waits for the message box with this text and caption and presses a button.
void answerBox(ProgramDriver& driver, const QString& text, const QString& caption, UINT style, int answer)
{
    // Captures by value, since the step runs long after this function has returned.
    driver.then("message box \"" + text.toStdString() + "\"", [=] {
        if (!messageBoxShows(text))
            return false;
        // Checked before the button is pressed, while the box is still the active one.
        EXPECT_EQ(activeMessageBoxCaption(), caption) << text.toStdString();
        EXPECT_EQ(activeMessageBoxStyle(), style) << text.toStdString();
        return pressMessageBoxButton(answer);
    });
}

void waitForMainWindow(ProgramDriver& driver)
{
    driver.then("the main window", [] { return findMainWindow() != nullptr; });
}

void closeMainWindow(ProgramDriver& driver)
{
    driver.then("close from the title bar", [] {
        QWidget* window = findMainWindow();
        if (!window)
            return false;
        window->close();  // the title bar's Close: the program decides
        return true;
    });
}

using ProgramRun = ProgramTest;

TEST_F(ProgramRun, FirstStartReportsBothMissingFilesThenRunsAndLeavesLogAndSettings)
{
    // Presses nothing, so the box stays open for the answer queued next. In the wrong order it
    // still returns true, or the same failure would be added again at every poll.
    driver.then("the log message comes first", [] {
        if (messageBoxShows("Clookout.ini not found. New initialize file created.")) {
            ADD_FAILURE() << "the settings message came before the log message";
            return true;
        }
        return messageBoxShows("Logfile.dat not found. New Logfile created.");
    });
    answerBox(driver, "Logfile.dat not found. New Logfile created.", "File Error", MB_OK | MB_ICONEXCLAMATION, IDOK);
    answerBox(driver, "Clookout.ini not found. New initialize file created.", "File Error", MB_OK | MB_ICONEXCLAMATION,
              IDOK);
    // Must come before the menu and icon steps, which use the window without a null check.
    waitForMainWindow(driver);
    driver.then("the menu WARDEN1", [] {
        QStringList seen;
        for (QMenuBar* bar : findMainWindow()->findChildren<QMenuBar*>())
            for (QAction* popup : bar->actions()) {
                QStringList items;
                for (QAction* item : popup->menu()->actions())
                    items << item->text();
                seen << popup->text() + ": " + items.join(", ");
            }
        // One joined string checks the order of menus and items as well as their wording.
        EXPECT_EQ(seen.join(" | ").toStdString(),
                  "Main: View Log, View Settings, Exit | Settings: Set Alarms, Set Temperature, Set Humidity | "
                  "Help: Contents, About");
        return true;
    });
    driver.then("the icon WARDEN1 on the desktop's frame", [] {
        const QImage icon = findMainWindow()->windowIcon().pixmap(32, 32).toImage();
        EXPECT_EQ(icon.size(), QSize(32, 32));
        // Sky, roof edge and lawn in the 16 standard colours.
        EXPECT_EQ(icon.pixelColor(0, 0), QColor(0, 255, 255));
        EXPECT_EQ(icon.pixelColor(15, 3), QColor(128, 0, 0));
        EXPECT_EQ(icon.pixelColor(15, 5), QColor(255, 0, 0));
        EXPECT_EQ(icon.pixelColor(0, 31), QColor(0, 255, 0));
        return true;
    });
    // Lets the program run for a while with nothing tripped; the size check below then shows that
    // no further record was logged.
    driver.wait(2500);
    closeMainWindow(driver);

    EXPECT_EQ(driver.run(), 0);

    const std::string logged = log();
    // Header of 71 bytes, then a start and a stop record of 46 each: 163 in all, with the stop
    // record at 71 + 46 = 117. Fatal, because substr throws when its start lies past the end.
    ASSERT_EQ(logged.size(), 71u + 46u + 46u);
    EXPECT_EQ(logged.substr(0, 71), logHeader());
    EXPECT_TRUE(isRecord(logged.substr(71, 46), STARTED)) << logged;
    EXPECT_TRUE(isRecord(logged.substr(117, 46), STOPPED)) << logged;
    EXPECT_EQ(settings(), defaultSettingsFile());
}

TEST_F(ProgramRun, ExitAnsweredNoGoesOnAndYesStops)
{
    const int enabled[4] = {0, 1, 0, 0};
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("72", "45", 1, 2, enabled, none, 1));
    waitForMainWindow(driver);
    // Done as soon as the trigger is queued, so the next step can answer the box while the program
    // waits in it.
    driver.then("Exit", [] { return chooseMenuItem("Exit"); });
    answerBox(driver, "Are you sure you wish to exit Casa Lookout ?", "Casa Lookout Exit", MB_YESNO | MB_ICONHAND,
              IDNO);
    // Zone 2 is enabled and tripped: the first tick puts it in alarm.
    driver.then("ticks go on after No", [this] {
        // Waits for exactly two events, the start and the alarm. Seeing the alarm before the
        // second Exit proves that the program went on after No.
        const auto events = loggedEvents();
        return events.size() == 2 && events[1] == "Alarm Zone 2 in alarm  ";
    });
    driver.then("Exit again", [] { return chooseMenuItem("Exit"); });
    answerBox(driver, "Are you sure you wish to exit Casa Lookout ?", "Casa Lookout Exit", MB_YESNO | MB_ICONHAND,
              IDYES);

    EXPECT_EQ(driver.run(), 0);

    const auto events = loggedEvents();
    // Start, alarm and stop at least; later events may come in between. Fatal, because the lines
    // below index into the list.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), STARTED);
    EXPECT_EQ(events[1], "Alarm Zone 2 in alarm  ");
    EXPECT_EQ(events.back(), STOPPED);
    // A single stop record shows that the exit answered with No logged none.
    EXPECT_EQ(std::count(events.begin(), events.end(), STOPPED), 1);
    EXPECT_EQ(settings(), settingsFile("72", "45", 1, 2, enabled, none, 1));
}

// Only fills the procedure slot of the class registered below; the test opens no window with it.
LRESULT OTHERWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(ProgramRun, AClassThatCannotBeRegisteredIsToldFromTheStringTableAndEndsWithMinusOne)
{
    prepareFiles(defaultSettingsFile());
    WNDCLASS taken{};
    taken.lpfnWndProc = OTHERWNDPROC;
    taken.lpszClassName = "Warden1";
    // Takes the name before run(), so that the program's own registration fails. Fatal, because
    // otherwise the program would start normally and the steps would wait for a box until the time
    // limit.
    ASSERT_NE(RegisterClass(&taken), 0);
    // No owner and a null caption: the platform's default caption.
    driver.then("the box has no owner", [] {
        // Leaves the box open, so that the next step finds the same one and answers it.
        if (!messageBoxShows("Error registering window class"))
            return false;
        EXPECT_EQ(activeMessageBoxOwner(), 0);
        return true;
    });
    answerBox(driver, "Error registering window class", "Error", MB_ICONEXCLAMATION, IDOK);

    EXPECT_EQ(driver.run(), -1);
    EXPECT_EQ(findMainWindow(), nullptr);
    // Just the header: the program ended before a start record was written, and so without a stop
    // record either.
    EXPECT_EQ(log(), logHeader()) << "nothing was started";
    EXPECT_EQ(settings(), defaultSettingsFile());
}

}  // namespace

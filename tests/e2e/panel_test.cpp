// SPDX-License-Identifier: MIT
// What the operator sees in the window, read from its pixels, and ticks that
// run nested inside a message box opened by a tick.
#include "tests/e2e/e2e_fixture.h"

#include "core/monitor_state.h"
#include "platform/diagnostics.h"
#include "platform/qt_host.h"
#include "shell/application.h"

#include <QImage>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

const QColor GREEN(0, 255, 0);
const QColor YELLOW(255, 255, 0);
const QColor RED(255, 0, 0);
const QColor WHITE(255, 255, 255);
const QColor TEXT_RED(255, 0, 0);
const QColor TEXT_GREEN(25, 150, 25);

QImage panel()
{
    return clientImage(mainWindow);
}

// The colour inside zone lamp 1 to 4.
QColor lamp(const QImage& image, int zone)
{
    return image.pixelColor(82 + 95 * (zone - 1), 127);
}

int pixelsOf(const QImage& image, const QColor& colour, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

int notWhite(const QImage& image, int left, int top, int right, int bottom)
{
    const int all = (right - left) * (bottom - top);
    return all - pixelsOf(image, WHITE, left, top, right, bottom);
}

using Panel = ProgramTest;

TEST_F(Panel, LampsAndFieldsShowTheStateBeforeAndAfterTheFirstTick)
{
    const int enabled[4] = {1, 1, 1, 1};
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("72", "50", 1, 1, enabled, none, 1));

    driver.then("the first paint, before any tick", [] {
        if (!findMainWindow() || lamp(panel(), 1) != GREEN)
            return false;
        const QImage image = panel();
        EXPECT_EQ(lamp(image, 1), GREEN);
        EXPECT_EQ(lamp(image, 2), YELLOW);  // tripped, not yet evaluated
        EXPECT_EQ(lamp(image, 3), GREEN);
        EXPECT_EQ(lamp(image, 4), YELLOW);
        EXPECT_GT(pixelsOf(image, TEXT_GREEN, 170, 250, 320, 270), 20);  // "Audible Enabled "
        EXPECT_EQ(pixelsOf(image, TEXT_RED, 1, 246, 129, 269), 0);       // no heating yet
        EXPECT_EQ(pixelsOf(image, TEXT_GREEN, 321, 246, 449, 269), 0);   // no humidification yet
        EXPECT_EQ(notWhite(image, 71, 34, 379, 54), 0);                  // no date line yet
        // Skip the heating's 30 ticks of demand: the first tick starts it.
        monitorState.temperatureCount = 40;
        return true;
    });
    driver.then("the first tick repainted the zone row",
                [] { return monitorState.zoneInAlarm[1] == 1 && lamp(panel(), 2) == RED; });
    driver.then("the panel after the first tick", [] {
        const QImage image = panel();
        if (pixelsOf(image, TEXT_GREEN, 321, 246, 449, 269) == 0)
            return false;  // the humidifier's area is painted with the next paint
        EXPECT_EQ(lamp(image, 1), GREEN);
        EXPECT_EQ(lamp(image, 2), RED);
        EXPECT_EQ(lamp(image, 3), GREEN);
        EXPECT_EQ(lamp(image, 4), RED);
        EXPECT_GT(pixelsOf(image, TEXT_RED, 40, 250, 129, 269), 20);  // "Heating "
        // The frames and lines of the panel, black.
        EXPECT_EQ(image.pixelColor(70, 30), QColor(0, 0, 0));
        EXPECT_EQ(image.pixelColor(379, 54), QColor(0, 0, 0));
        EXPECT_EQ(image.pixelColor(449, 245), QColor(0, 0, 0));
        EXPECT_EQ(image.pixelColor(130, 269), QColor(0, 0, 0));
        EXPECT_EQ(image.pixelColor(320, 250), QColor(0, 0, 0));
        return true;
    });
    // The repaint after that tick framed the line afresh; the next tick writes it.
    driver.then("the next tick draws the date and time line", [] { return notWhite(panel(), 71, 34, 379, 54) > 50; });
    // A repaint right after a tick leaves the date and time line empty.
    auto lastLine = std::make_shared<QImage>();
    driver.then("a tick has just drawn the line", [lastLine] {
        const QImage line = panel().copy(71, 34, 308, 20);
        if (lastLine->isNull()) {
            *lastLine = line;
            return false;
        }
        if (line == *lastLine)
            return false;
        InvalidateRect(mainWindow, nullptr, TRUE);
        return true;
    });
    driver.then("the repaint emptied the line", [] {
        const QImage image = panel();
        if (notWhite(image, 71, 34, 379, 54) != 0)
            return false;
        EXPECT_EQ(lamp(image, 2), RED);  // and drew the rest of the panel again
        return true;
    });
    driver.then("nothing handed out is left alive", [] {
        EXPECT_EQ(liveDeviceContextCount(), 0);
        EXPECT_EQ(liveBrushCount(), 0);
        return true;
    });
    driver.then("close", [] {
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(), 0);
}

TEST_F(Panel, CoolingAndASilencedAlarmShowInTheirColours)
{
    const int none[4] = {0, 0, 0, 0};
    // Cooling towards 68 while the reading is 70; the humidifier asked for,
    // but never while cooling; the audible switch off.
    prepareFiles(settingsFile("68", "50", 2, 1, none, none, 0));
    const QColor TEXT_BLUE(0, 0, 255);

    driver.then("the first paint", [] {
        if (!findMainWindow() || pixelsOf(panel(), TEXT_RED, 170, 250, 320, 270) == 0)
            return false;
        const QImage image = panel();
        for (int zone = 1; zone <= 4; ++zone)
            EXPECT_EQ(lamp(image, zone), WHITE) << "zone " << zone << " is not enabled";
        monitorState.temperatureCount = 40;
        return true;
    });
    driver.then("cooling after the first tick", [TEXT_BLUE] {
        const QImage image = panel();
        if (pixelsOf(image, TEXT_BLUE, 1, 246, 129, 269) == 0)
            return false;
        EXPECT_GT(pixelsOf(image, TEXT_BLUE, 40, 250, 129, 269), 20);  // "Cooling "
        EXPECT_EQ(pixelsOf(image, TEXT_RED, 1, 246, 129, 269), 0);     // not "Heating "
        EXPECT_GT(pixelsOf(image, TEXT_RED, 170, 250, 320, 270), 20);  // "Audible Disabled"
        EXPECT_EQ(pixelsOf(image, TEXT_GREEN, 170, 250, 320, 270), 0);
        EXPECT_EQ(notWhite(image, 321, 246, 449, 269), 0);  // no humidification
        return true;
    });
    driver.then("close", [] {
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Casa Lookout started   ", "Cooling unit started   ",
                                                        "Casa Lookout stopped   "}));
}

TEST_F(Panel, TicksRunNestedInsideAMessageBoxOpenedByATick)
{
    prepareFiles(defaultSettingsFile());
    driver.then("the window", [] { return findMainWindow() != nullptr; });
    driver.wait(1200);
    driver.then("the log goes missing and zone 2 is armed", [this] {
        std::remove(inWork("LOGFILE.DAT").c_str());
        monitorState.zoneEnabled[1] = 1;
        return true;
    });
    driver.then("the next tick finds the log missing", [] {
        if (!messageBoxShows("Logfile.dat not found. New Logfile created."))
            return false;
        monitorState.zoneEnabled[3] = 1;  // armed while the box is open
        return true;
    });
    driver.then("a tick nested inside the box puts zone 4 in alarm", [] { return monitorState.zoneInAlarm[3] == 1; });
    driver.then("the box is still open; close it", [] {
        return messageBoxShows("Logfile.dat not found. New Logfile created.") && pressMessageBoxButton(IDOK);
    });
    driver.wait(300);
    driver.then("close", [] {
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(), 0);

    // The event that found the log missing is not in it; the nested tick's
    // record was held while the box was open and written after it; the outer
    // tick, resuming, logs the change it had not seen again.
    EXPECT_EQ(log().substr(0, 71), logHeader());
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"Alarm Zone 4 in alarm  ", "Alarm Zone 4 in alarm  ",
                                                        "Casa Lookout stopped   "}));
}

}  // namespace

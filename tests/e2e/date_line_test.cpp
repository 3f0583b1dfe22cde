// SPDX-License-Identifier: MIT
// The date and time line after the operator changes the date and time
// conventions: the new, narrower line leaves nothing of the old one behind.
#include "tests/e2e/e2e_fixture.h"

#include "platform/qt_host.h"
#include "shell/application.h"

#include <QImage>

#include <utility>

namespace {

// The columns from the first to the last one with a pixel that is not
// white in the line's rectangle; (0, -1) when it is blank.
std::pair<int, int> inkedColumns()
{
    const QImage image = clientImage(mainWindow);
    int first = 0, last = -1;
    for (int x = 71; x < 379; ++x)
        for (int y = 34; y < 54; ++y)
            if (image.pixelColor(x, y) != QColor(255, 255, 255)) {
                if (last < first)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

using DateLine = ProgramTest;

TEST_F(DateLine, AChangeOfConventionsClearsTheOldWiderLine)
{
    prepareFiles(defaultSettingsFile());
    // A 12-hour clock with a wide suffix, then the 24-hour clock, none.
    writeFile(inConfig("win.ini"), "[intl]\r\niTime=0\r\ns1159=WWWW\r\ns2359=WWWW\r\n");
    std::pair<int, int> before, after;
    driver.then("the first line", [&] {
        if (!findMainWindow() || inkedColumns().second < 0)
            return false;
        before = inkedColumns();
        writeFile(inConfig("win.ini"), "[intl]\r\niTime=1\r\n");
        PostMessage(mainWindow, WM_WININICHANGE, 0, 0);
        return true;
    });
    driver.wait(200);
    driver.then("the line in the new conventions", [&] {
        after = inkedColumns();
        PostMessage(mainWindow, WM_CLOSE, 0, 0);
        return true;
    });
    EXPECT_EQ(driver.run(), 0);

    // Centred, the shorter line begins further right and ends further left.
    EXPECT_GT(after.first, before.first + 10) << before.first << ".." << before.second;
    EXPECT_LT(after.second, before.second - 10) << after.first << ".." << after.second;
}

}  // namespace

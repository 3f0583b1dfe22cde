// SPDX-License-Identifier: MIT
// The placement tests run at scale 2 on one small screen, 1280 by 720 device
// pixels (640 by 360 at that scale): set before the application starts.
#include "tests/main/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    keepTestsOffTheDesktop();
    testing::InitGoogleTest(&argc, argv);
    QTemporaryFile screens(QDir::tempPath() + "/small-screen-XXXXXX.json");
    if (!screens.open())
        return 2;
    screens.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 720,
                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

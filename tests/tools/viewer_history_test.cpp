// SPDX-License-Identifier: MIT
// The log viewer leads to the house's history: a File menu item that opens
// the history window on the history.sqlite beside the log.
#include "tools/viewer/history_launch.h"
#include "tools/viewer/viewer_window.h"

#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

TEST(ViewerHistory, TheFileMenuOpensTheHistoryBesideTheLog)
{
    ViewerWindow viewer;
    ASSERT_NE(viewer.historyAction(), nullptr);
    EXPECT_EQ(viewer.historyAction()->text(), QStringLiteral("House &History..."));
    EXPECT_EQ(viewer.historyAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    bool inFileMenu = false;
    for (QAction* menu : viewer.menuBar()->actions())
        if (menu->text() == QStringLiteral("&File"))
            inFileMenu = menu->menu()->actions().contains(viewer.historyAction());
    EXPECT_TRUE(inFileMenu);

    const HistoryLaunch launch = historyLaunchFor(QStringLiteral("/home/ann/.local/state/casa-lookout/LOGFILE.DAT"));
    EXPECT_EQ(launch.arguments, (QStringList{QStringLiteral("--"),
                                             QStringLiteral("/home/ann/.local/state/casa-lookout/history.sqlite")}));
}

// SPDX-License-Identifier: MIT
#include "tools/viewer/history_launch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

// Works out the command that shows the history beside a log and starts it as a separate process.
// historyLaunchFor() starts nothing itself; it leaves the program empty when none is found, which
// openHouseHistory() reports like a failed start.
HistoryLaunch historyLaunchFor(const QString& logPath)
{
    HistoryLaunch launch;
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/clookout-history");
    launch.program =
        QFileInfo(beside).isExecutable() ? beside : QStandardPaths::findExecutable(QStringLiteral("clookout-history"));
    // The log /a/b/LOGFILE.DAT gives /a/b; without a log the current folder stands in.
    const QString folder = logPath.isEmpty() ? QDir::currentPath() : QFileInfo(logPath).absolutePath();
    // The "--" ends the options, so the path is taken as a file name.
    launch.arguments << QStringLiteral("--") << folder + QStringLiteral("/history.sqlite");
    return launch;
}

void openHouseHistory(QWidget* parent, const QString& logPath)
{
    const HistoryLaunch launch = historyLaunchFor(logPath);
    if (launch.program.isEmpty() || !QProcess::startDetached(launch.program, launch.arguments)) {
        QMessageBox::warning(parent, QStringLiteral("House History"),
                             QStringLiteral("The house history cannot be opened: clookout-history is not installed."));
    }
}

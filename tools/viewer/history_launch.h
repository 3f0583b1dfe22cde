// SPDX-License-Identifier: MIT
// From the log to the house's history: the history window (clookout-history)
// on the history.sqlite beside the log the viewer shows.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

struct HistoryLaunch {
    QString program;  // clookout-history beside this program, else by the PATH
    QStringList arguments;
};

// What opening the history for the log at `logPath` starts.
HistoryLaunch historyLaunchFor(const QString& logPath);
// Starts it, detached; tells the operator in a box when it cannot.
void openHouseHistory(QWidget* parent, const QString& logPath);

// SPDX-License-Identifier: MIT
#include "tools/plot/history_program.h"

#include "tools/common/tool_program.h"
#include "tools/plot/history_window.h"

#include <QApplication>
#include <QFileInfo>

int runHistoryProgram(const QStringList& arguments)
{
    // Named whole in what it says, so that a box tells which folder it looked in.
    const QString path =
        QFileInfo(arguments.size() >= 2 ? arguments.at(1) : QStringLiteral("history.sqlite")).absoluteFilePath();
    auto* window = new plot::HistoryWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QString error;
    if (!window->openDatabase(path, &error)) {
        delete window;
        return toolFailure("clookout-history", QStringLiteral("History"), error);
    }
    window->show();
    return QApplication::exec();
}

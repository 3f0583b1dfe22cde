// SPDX-License-Identifier: MIT
#include "tools/plot/history_program.h"

#include "tools/common/tool_program.h"
#include "tools/plot/history_window.h"

#include <QApplication>

int runHistoryProgram(const QStringList& arguments)
{
    const QString path = arguments.size() >= 2 ? arguments.at(1) : QStringLiteral("history.sqlite");
    auto* window = new plot::HistoryWindow(path);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QString error;
    if (!window->opened(&error)) {
        delete window;
        return toolFailure("clookout-history", QStringLiteral("History"), error);
    }
    window->show();
    return QApplication::exec();
}

// SPDX-License-Identifier: MIT
#include "tools/history/history_program.h"

#include "tools/common/tool_program.h"
#include "tools/history/history_window.h"

#include <QApplication>

// Opens the history window on the path argument, then runs the event loop until the application
// ends; a failed open returns through toolFailure with the window unshown.
int runHistoryProgram(const QStringList& arguments)
{
    const QString path = arguments.size() > 1 ? arguments[1] : QStringLiteral("history.sqlite");
    HistoryWindow window;
    QString error;
    if (!window.openFile(path, &error))
        return toolFailure("clookout-history", QStringLiteral("House History"), error);
    window.show();
    return QApplication::exec();
}

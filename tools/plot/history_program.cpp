// SPDX-License-Identifier: MIT
#include "tools/plot/history_program.h"

#include "tools/common/tool_program.h"
#include "tools/plot/history_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QThreadPool>

int runHistoryProgram(const QStringList& arguments)
{
    // Named whole in what it says, so that a box tells which folder it looked in.
    const QString path =
        QFileInfo(arguments.size() >= 2 ? arguments.at(1) : QStringLiteral("history.sqlite")).absoluteFilePath();
    // The toolkit's painting splits a long line of the window's frames (the
    // tool bar's, the tab's) into parts for this pool's threads and waits for
    // them all: on a busy machine each thread it wakes may wait for a
    // processor, and the first frame with it.  One thread draws such a line
    // as fast, with one wake-up instead of four; nothing else of the program
    // runs on the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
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

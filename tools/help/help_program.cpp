// SPDX-License-Identifier: MIT
#include "tools/help/help_program.h"

#include "tools/common/tool_program.h"
#include "tools/help/help_file.h"
#include "tools/help/help_window.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

// Checks the argument count, loads the help file and hands it to a window, then runs the event
// loop; a failure before that returns toolFailure's result instead.
int fail(const QString& message)
{
    return toolFailure("clookout-help", QStringLiteral("Help"), message);
}

}  // namespace

int runHelpProgram(const QStringList& arguments)
{
    if (arguments.size() != 2)
        return fail(QStringLiteral("Usage: clookout-help FILE\nShows a help file, opened on its contents."));

    const QString path = arguments.at(1);
    HelpFile file;
    QString error;
    if (!loadHelpFile(path, &file, &error))
        return fail(error);
    // Faults in the text are only told on standard error; the file is shown all the same.
    for (const QString& problem : file.problems)
        std::fprintf(stderr, "clookout-help: %s: %s\n", qPrintable(path), qPrintable(problem));

    auto* window = new HelpWindow(std::move(file), QFileInfo(path).fileName());
    // The window has no parent to free it, so closing must.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return QApplication::exec();
}

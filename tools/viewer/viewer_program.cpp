// SPDX-License-Identifier: MIT
#include "tools/viewer/viewer_program.h"

#include "tools/common/tool_program.h"
#include "tools/viewer/viewer_window.h"

#include <QApplication>

namespace {

// Takes the viewer from its argument list to its exit code: runViewerProgram() checks the
// arguments and loads the file before any window shows, and both failures leave through fail().
int fail(const QString& message)
{
    return toolFailure("clookout-viewer", QStringLiteral("Viewer"), message);
}

}  // namespace

int runViewerProgram(const QStringList& arguments)
{
    if (arguments.size() != 2)
        return fail(QStringLiteral("Usage: clookout-viewer FILE\nShows one text file, read-only."));

    auto* window = new ViewerWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QString error;
    if (!window->openFile(arguments.at(1), &error)) {
        // WA_DeleteOnClose acts only on closing, and this window was never shown.
        delete window;
        return fail(error);
    }
    window->show();
    return QApplication::exec();
}

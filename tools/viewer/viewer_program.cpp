// SPDX-License-Identifier: MIT
#include "tools/viewer/viewer_program.h"

#include "tools/viewer/viewer_window.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "clookout-viewer: %s\n", qPrintable(message));
    QMessageBox::critical(nullptr, QStringLiteral("Viewer"), message);
    return 1;
}

} // namespace

int runViewerProgram(const QStringList& arguments)
{
    if (arguments.size() != 2)
        return fail(QStringLiteral("Usage: clookout-viewer FILE\nShows one text file, read-only."));

    auto* window = new ViewerWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QString error;
    if (!window->openFile(arguments.at(1), &error)) {
        delete window;
        return fail(error);
    }
    window->show();
    return QApplication::exec();
}

// clookout-viewer PATH: a small read-only text viewer for the event log.
#include "tools/viewer/viewer_program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("clookout-viewer"));
    return runViewerProgram(QApplication::arguments());
}

// clookout-help PATH: a small help viewer, opened on the help file's contents.
#include "tools/help/help_program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("clookout-help"));
    return runHelpProgram(QApplication::arguments());
}

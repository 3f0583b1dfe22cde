// Casa Lookout on the desktop.
#include "platform/program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Casa Lookout"));
    return runProgram(SW_SHOWNORMAL);
}

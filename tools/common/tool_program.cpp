// SPDX-License-Identifier: MIT
#include "tools/common/tool_program.h"

#include "platform/display/display_choice.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include <cstdio>
#include <string>
#include <vector>

// Runs a tool's start-up in a fixed order: command line, display, QApplication, then the tool's
// own function, whose result becomes the exit code. toolFailure opens a message box, so it needs
// that QApplication to exist.
int runTool(const commandline::Program& program, int argc, char** argv, int (*run)(const QStringList& arguments))
{
    std::vector<std::string> files;
    const int answered = commandline::answer(program, argc, argv, &files);
    // Zero counts as an answer too; only a negative result goes on to start the tool.
    if (answered >= 0)
        return answered;
    if (!display::prepare(program.name))
        return display::NO_DISPLAY_EXIT;
    // QApplication keeps a reference to this count, so it must live as long as app does.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    display::releaseProbe();
    const QString name = QString::fromLatin1(program.name);
    QApplication::setApplicationName(name);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(display::DESKTOP_ENTRY));
    QStringList arguments{name};
    for (const std::string& file : files)
        arguments << QFile::decodeName(QByteArray::fromStdString(file));
    return run(arguments);
}

int toolFailure(const char* program, const QString& caption, const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(message));
    QMessageBox::critical(nullptr, caption, message);
    return 1;
}

// SPDX-License-Identifier: MIT
// A virtual X display of a test's own: Xvfb on a number it finds free itself
// (-displayfd), so that tests started side by side never share one.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Starts Xvfb in `display`; the display's number, or "" when it did not
// start.  Stopping it is the caller's, with the process.
inline QString startVirtualDisplay(QProcess& display)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        return QString();
    display.setProgram(xvfb);
    display.setArguments({"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"});
    display.start();
    if (!display.waitForStarted(10000))
        return QString();
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (!number.contains('\n') && clock.elapsed() < 15000 && display.state() == QProcess::Running) {
        display.waitForReadyRead(500);
        number += display.readAllStandardOutput();
    }
    return QString::fromLatin1(number.trimmed());
}

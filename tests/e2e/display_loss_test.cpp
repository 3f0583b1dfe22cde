// SPDX-License-Identifier: MIT
// The desktop session ending by its display going away: the real program on a
// virtual X display of its own, the display ended under it.
#include "tests/e2e/e2e_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

namespace {

const std::string STARTED = "Casa Lookout started   ";
const std::string STOPPED = "Casa Lookout stopped   ";

class DisplayLoss : public ProgramTest {
protected:
    void TearDown() override
    {
        for (QProcess* process : {&program, &display}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        ProgramTest::TearDown();
    }

    // Starts Xvfb on a free display number; the number, or "" when it did not start.
    QString startDisplay()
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

    QProcess display;
    QProcess program;
};

TEST_F(DisplayLoss, TheStopSequenceRunsAndTheProgramEndsWithZero)
{
    const QString number = startDisplay();
    if (number.isEmpty())
        GTEST_SKIP() << "no virtual X display (Xvfb) at hand";

    const int enabled[4] = {1, 0, 1, 0};
    const int delayed[4] = {0, 1, 0, 0};
    const std::string settingsText = settingsFile("75", "35", 2, 1, enabled, delayed, 1);
    prepareFiles("; the operator's note\r\n" + settingsText);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", ":" + number);
    environment.remove("WAYLAND_DISPLAY");
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(workDir()));
    program.setProgram(LOOKOUT_BINARY_DIR "/clookout");
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return loggedEvents().size() == 1; })) << log();
    // A tick or two, then the display goes as the session ends.
    QThread::msleep(1200);
    display.terminate();
    ASSERT_TRUE(display.waitForFinished(10000));

    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const auto events = loggedEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), STARTED);
    EXPECT_EQ(events.back(), STOPPED);
    EXPECT_EQ(std::count(events.begin(), events.end(), STOPPED), 1);
    EXPECT_EQ(settings(), "; the operator's note\r\n" + settingsText);
}

}  // namespace

// SPDX-License-Identifier: MIT
// runProgram hands WinMain the platform's arguments, with the previous-
// instance handle from the one-copy lock.
#include "tests/support/qt_host/host_test.h"

#include "platform/instance_lock.h"
#include "platform/program.h"

#include <QLockFile>
#include <QString>

#include <cstdlib>

namespace {

using ProgramStartTest = HostTest;

TEST_F(ProgramStartTest, WinMainGetsTheInstanceNoPreviousCopyAndTheShowCommand)
{
    winMainResult = -1;
    EXPECT_EQ(runProgram(SW_SHOWMINIMIZED), -1);
    ASSERT_TRUE(lastWinMainCall.called);
    EXPECT_NE(lastWinMainCall.instance, 0);
    EXPECT_EQ(lastWinMainCall.previousInstance, 0);
    EXPECT_EQ(lastWinMainCall.commandLine, "");
    EXPECT_EQ(lastWinMainCall.showCommand, SW_SHOWMINIMIZED);
}

TEST_F(ProgramStartTest, AnotherLivingCopyGivesAPreviousInstance)
{
    // A living copy holds the lock (this very process stands for it).
    QLockFile other(QString::fromLocal8Bit(std::getenv("XDG_RUNTIME_DIR")) + QStringLiteral("/casa-lookout.lock"));
    other.setStaleLockTime(0);
    ASSERT_TRUE(other.tryLock(0));
    winMainResult = 0;
    EXPECT_EQ(runProgram(SW_SHOWNORMAL), 0);
    EXPECT_NE(lastWinMainCall.previousInstance, 0);
    other.unlock();
}

}  // namespace

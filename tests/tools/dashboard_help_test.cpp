// SPDX-License-Identifier: MIT
// The help names every setting of the home's dashboard, every command topic,
// the records the commands log, and the advice on the broker's access rules.
#include "tools/help/help_file.h"

#include <gtest/gtest.h>

namespace {

TEST(DashboardHelp, NamesEverySettingCommandAndRecord)
{
    HelpFile file;
    QString error;
    ASSERT_TRUE(loadHelpFile(QStringLiteral(LOOKOUT_SOURCE_DIR "/tools/help/CLOOKOUT.HLP"), &file, &error))
        << error.toStdString();
    const int index = file.indexOf(QStringLiteral("The home's dashboard"));
    ASSERT_GE(index, 0);
    // A phrase may run over two lines.
    const QString text = file.topics.at(index).lines.join(QLatin1Char(' ')).simplified();
    const char* const words[] = {
        "iDiscovery",
        "sDiscoveryPrefix",
        "homeassistant",
        "iRemoteControl",
        "sRemoteCodeFile",
        "iRemoteCodeToArm",
        "chmod 600",
        "sClientId",
        "/set/alarm",
        "ARM_AWAY",
        "DISARM",
        "/set/zone1/enabled",
        "/set/zone1/delayed",
        "/set/audible",
        "/set/temperature/target",
        "/set/temperature/mode",
        "/set/humidity/target",
        "/set/humidity/mode",
        "/set/humidity/power",
        "{\"action\":\"DISARM\",\"code\":\"1234\"}",
        "Alarms set remotely",
        "Thermostat set remotely",
        "Humidity set remotely",
        "Remote code refused",
        "Remote code locked out",
        "Five wrong codes within ten minutes",
        "retained",
        "acl_file",
        "topic write",
    };
    for (const char* word : words)
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << "missing: " << word;
    // The contents and the log's list of events lead there.
    const QString contents = file.topics.at(0).lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(contents.contains(QStringLiteral("[[The home's dashboard]]")));
    const QString log = file.topics.at(file.indexOf(QStringLiteral("The log file"))).lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("Remote code refused")));
}

}  // namespace

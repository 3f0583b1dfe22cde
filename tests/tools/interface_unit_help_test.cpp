// SPDX-License-Identifier: MIT
// The help names every key of the [Interface Unit] section the program reads
// (every reading and output of the unit's table among them), and says what
// the fixed readings are.
#include "platform/interface_unit/unit_table.h"
#include "tools/help/help_file.h"

#include <gtest/gtest.h>

namespace {

// Checks that one topic of the help file in the source tree names the settings of the interface
// unit. The names come from a list written out in the test and from the tables UNIT_READINGS and
// UNIT_OUTPUTS, so a new table row fails the test until the help names its keys. topicText() finds
// the topic by title and joins its lines with line feeds; an unknown title gives an empty string,
// which the test rules out before it searches.
QString topicText(const HelpFile& file, const QString& title)
{
    const int index = file.indexOf(title);
    return index < 0 ? QString() : file.topics.at(index).lines.join(QLatin1Char('\n'));
}

TEST(InterfaceUnitHelp, NamesEveryKeyAndTheFixedReadings)
{
    HelpFile file;
    QString error;
    ASSERT_TRUE(loadHelpFile(QStringLiteral(LOOKOUT_SOURCE_DIR "/tools/help/CLOOKOUT.HLP"), &file, &error))
        << error.toStdString();
    const QString text = topicText(file, QStringLiteral("Connecting the house"));
    ASSERT_FALSE(text.isEmpty());
    // The search is for plain substrings with case respected. The last entries are phrases, not
    // keys, and each must stand on one line of the help, since a line feed inside it would break
    // the match.
    const char* const keys[] = {
        "sHost",
        "iPort",
        "sClientId",
        "sUser",
        "sPasswordFile",
        "iTls",
        "sCaFile",
        "sCertFile",
        "sKeyFile",
        "iOfflineLimit",
        "iReadingLimit",
        "iCelsius",
        "sBaseTopic",
        "sTemperature",
        "sHumidity",
        "sZone1",
        "sZone4",
        "sExternalInput",
        "sFire",
        "sPanic",
        "sAvailability",
        "sHeating",
        "sCooling",
        "sHumidifier",
        "sAudible",
        "iHeatingRetain",
        "iCoolingRetain",
        "iHumidifierRetain",
        "iAudibleRetain",
        "[Interface Unit]",
        "zigbee2mqtt",
        "{\"state\":\"ON\"}",
        "make demo",
        "30 seconds",
        "temperature 70, humidity 40, zones 2 and 4 tripped",
    };
    for (const char* key : keys)
        EXPECT_TRUE(text.contains(QString::fromUtf8(key))) << "missing: " << key;
    for (const UnitReadingRow& row : UNIT_READINGS)
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.key))) << "missing: " << row.key;
    for (const UnitOutputRow& row : UNIT_OUTPUTS) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.key))) << "missing: " << row.key;
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.retainKey))) << "missing: " << row.retainKey;
    }
}

}  // namespace

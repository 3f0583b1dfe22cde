// SPDX-License-Identifier: MIT
// The section [Interface Unit] of clookout.ini: read at start, never written.
#include "platform/interface_unit/interface_unit_settings.h"
#include "storage/event_log.h"
#include "storage/settings_file.h"
#include "tests/support/monitor_fixture.h"

#include <sys/stat.h>

namespace {

// Each test writes a clookout.ini of its own, has readInterfaceUnitSettings() parse it, and
// compares the returned settings with what the text says. The reader takes no path, so the file
// has to be put where it looks, which settingsPath() gives. It reads the file anew on every call,
// which lets one test write several versions in turn. Where a value or the whole section is turned
// down, stderr is captured around that one read and its message is checked too. One test also runs
// loadSettings() and saveSettings() over the same file, because both kinds of settings share it.
class UnitSettingsTest : public MonitorTest {
protected:
    std::string settingsPath() const { return inConfig("clookout.ini"); }
};

// Shared by the tests that need a full, usable section. The values differ from the defaults
// wherever a default could hide a key that was not read, as with port 8883 against 1883. The lines
// also vary in form: a topic alone, with a field, with a field and a match, and with blanks around
// the bar. The text begins with a comment line and uses CRLF throughout, which the byte-for-byte
// test relies on.
const char* const PLAIN_SECTION = "; the house's sensors over the broker in the cellar\r\n"
                                  "[Interface Unit]\r\n"
                                  "sHost=broker.home.example\r\n"
                                  "iPort=8883\r\n"
                                  "sClientId=lookout-kitchen\r\n"
                                  "sUser=lookout\r\n"
                                  "sPasswordFile=/home/op/.config/casa-lookout/broker.password\r\n"
                                  "iTls=1\r\n"
                                  "sCaFile=/etc/ssl/certs/home-ca.pem\r\n"
                                  "iOfflineLimit=45\r\n"
                                  "iReadingLimit=600\r\n"
                                  "iCelsius=1\r\n"
                                  "iMqtt311=1\r\n"
                                  "sBaseTopic=lookout\r\n"
                                  "sTemperature=house/temperature\r\n"
                                  "sHumidity=zigbee2mqtt/climate | humidity\r\n"
                                  "sZone1=zigbee2mqtt/front_door|contact|false\r\n"
                                  "sFire=house/smoke|smoke|true\r\n"
                                  "sAvailability=zigbee2mqtt/bridge/state|state|online|offline\r\n"
                                  "sHeating=zigbee2mqtt/heater_plug/set|{\"state\":\"ON\"}|{\"state\":\"OFF\"}\r\n"
                                  "iHeatingRetain=1\r\n"
                                  "sAudible=house/siren\r\n";

// An empty host is how the settings say that no broker is configured, whether the section is
// missing or merely lacks sHost.
TEST_F(UnitSettingsTest, NoSectionMeansNoLink)
{
    writeFile(settingsPath(), "[ Configuration]\r\nsTemper=68\r\n");
    EXPECT_TRUE(readInterfaceUnitSettings().host.empty());
    writeFile(settingsPath(), "[Interface Unit]\r\niPort=1884\r\n");  // no host: no link either
    EXPECT_TRUE(readInterfaceUnitSettings().host.empty());
}

// Checks how the parts between bars are shared out: a reading is topic|field|match, the
// availability adds a second match, and an output is topic|on payload|off payload. Keys absent
// from the section, such as the second zone, must leave empty strings.
TEST_F(UnitSettingsTest, EveryKeyOfASectionIsRead)
{
    writeFile(settingsPath(), PLAIN_SECTION);
    const InterfaceUnitSettings s = readInterfaceUnitSettings();
    EXPECT_EQ(s.host, "broker.home.example");
    EXPECT_EQ(s.port, 8883);
    EXPECT_EQ(s.clientId, "lookout-kitchen");
    EXPECT_EQ(s.user, "lookout");
    EXPECT_EQ(s.passwordFile, "/home/op/.config/casa-lookout/broker.password");
    EXPECT_TRUE(s.tls);
    EXPECT_EQ(s.caFile, "/etc/ssl/certs/home-ca.pem");
    EXPECT_EQ(s.certFile, "");
    EXPECT_EQ(s.offlineLimit, 45);
    EXPECT_EQ(s.readingLimit, 600);
    EXPECT_TRUE(s.celsius);
    EXPECT_TRUE(s.mqtt311);
    EXPECT_EQ(s.baseTopic, "lookout");
    EXPECT_EQ(s.readings[UNIT_TEMPERATURE].topic, "house/temperature");
    EXPECT_EQ(s.readings[UNIT_TEMPERATURE].field, "");
    EXPECT_EQ(s.readings[UNIT_HUMIDITY].topic, "zigbee2mqtt/climate");
    // The line has blanks on both sides of the bar; they belong to neither the topic nor the
    // field.
    EXPECT_EQ(s.readings[UNIT_HUMIDITY].field, "humidity");
    EXPECT_EQ(s.readings[UNIT_ZONE1].field, "contact");
    EXPECT_EQ(s.readings[UNIT_ZONE1].match, "false");
    EXPECT_EQ(s.readings[UNIT_ZONE2].topic, "");
    EXPECT_EQ(s.readings[UNIT_FIRE].match, "true");
    EXPECT_EQ(s.availability.topic, "zigbee2mqtt/bridge/state");
    EXPECT_EQ(s.availability.field, "state");
    EXPECT_EQ(s.outputs[UNIT_HEATING].topic, "zigbee2mqtt/heater_plug/set");
    // Only the bar separates parts, so the braces, quotes and colon of a JSON payload arrive
    // unchanged.
    EXPECT_EQ(s.outputs[UNIT_HEATING].onPayload, "{\"state\":\"ON\"}");
    EXPECT_EQ(s.outputs[UNIT_HEATING].offPayload, "{\"state\":\"OFF\"}");
    EXPECT_TRUE(s.outputs[UNIT_HEATING].retain);
    // sAudible gives a topic alone, so both payloads fall back to ON and OFF, and retain stays off
    // because iHeatingRetain counts for the heating output only.
    EXPECT_EQ(s.outputs[UNIT_AUDIBLE].onPayload, "ON");
    EXPECT_EQ(s.outputs[UNIT_AUDIBLE].offPayload, "OFF");
    EXPECT_FALSE(s.outputs[UNIT_AUDIBLE].retain);
    EXPECT_EQ(s.outputs[UNIT_COOLING].topic, "");
}

// A missing key and an unusable value end in the same default. The first half sets only the host,
// the second adds bad values to it.
TEST_F(UnitSettingsTest, DefaultsAndValuesThatCannotBeUsed)
{
    writeFile(settingsPath(), "[Interface Unit]\r\nsHost=127.0.0.1\r\n");
    InterfaceUnitSettings s = readInterfaceUnitSettings();
    EXPECT_EQ(s.port, 1883);
    // rfind with position 0 can match only at the start, so this tests for the prefix and leaves
    // the rest of the id open.
    EXPECT_EQ(s.clientId.rfind("casa-lookout-", 0), 0u);  // the install's own (install_id.h)
    EXPECT_FALSE(s.mqtt311);
    EXPECT_EQ(s.offlineLimit, 30);
    EXPECT_EQ(s.readingLimit, 0);
    EXPECT_FALSE(s.tls);
    EXPECT_FALSE(s.celsius);
    EXPECT_EQ(s.baseTopic, "casa-lookout");
    EXPECT_EQ(s.availability.match, "online");
    EXPECT_EQ(s.availability.otherMatch, "offline");

    // The port is no number and the limit is negative. The + and # are MQTT wildcards, which may
    // stand in a subscription filter but not in the name of a topic to publish to; here they are
    // refused for readings as well as outputs. The usable sZone2 comes last to show that bad lines
    // before it do not end the reading.
    writeFile(settingsPath(), "[Interface Unit]\r\nsHost=127.0.0.1\r\niPort=http\r\niOfflineLimit=-5\r\n"
                              "sZone1=house/+/door\r\nsFire=house/#\r\nsHeating=house/heating/#|ON|OFF\r\n"
                              "sZone2=house/zone2\r\n");
    testing::internal::CaptureStderr();
    s = readInterfaceUnitSettings();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.port, 1883);
    EXPECT_EQ(s.offlineLimit, 30);
    EXPECT_EQ(s.readings[UNIT_ZONE1].topic, "");
    EXPECT_EQ(s.readings[UNIT_FIRE].topic, "");
    EXPECT_EQ(s.outputs[UNIT_HEATING].topic, "");
    EXPECT_EQ(s.readings[UNIT_ZONE2].topic, "house/zone2");
    EXPECT_NE(errors.find("iPort=http"), std::string::npos) << errors;
    EXPECT_NE(errors.find("house/+/door"), std::string::npos) << errors;
    EXPECT_NE(errors.find("house/heating/#"), std::string::npos) << errors;
}

// A value cut at the buffer's end or at a zero byte could name another topic
// or host: such a value is refused and said, never cut.
TEST_F(UnitSettingsTest, AValueTooLongOrWithAZeroByteIsRefusedNotCut)
{
    // The limit is tested from both sides: "house/" is 6 bytes and 1017 more make 1023, which is
    // taken whole, while the one extra byte in tooLong makes 1024, which is refused.
    const std::string longest = "house/" + std::string(1017, 'a');  // 1023 bytes: still taken
    const std::string tooLong = longest + "b";
    // The zero byte is added as a std::string of length 1, since a '\0' inside a literal would end
    // the text there when it is appended.
    writeFile(settingsPath(), "[Interface Unit]\r\nsHost=127.0.0.1\r\nsTemperature=" + longest +
                                  "\r\nsHumidity=" + tooLong + "\r\nsZone1=house/door" + std::string(1, '\0') +
                                  "bell|contact\r\nsClientId=" + std::string(2000, 'c') + "\r\n");
    testing::internal::CaptureStderr();
    const InterfaceUnitSettings s = readInterfaceUnitSettings();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.readings[UNIT_TEMPERATURE].topic, longest);
    EXPECT_EQ(s.readings[UNIT_HUMIDITY].topic, "");
    EXPECT_EQ(s.readings[UNIT_ZONE1].topic, "");
    // The part after the bar is dropped too: a refused value is not split, so no field is left
    // without its topic.
    EXPECT_EQ(s.readings[UNIT_ZONE1].field, "");
    EXPECT_EQ(s.clientId.rfind("casa-lookout-", 0), 0u) << "a refused value counts as missing";
    EXPECT_NE(errors.find("clookout: [Interface Unit] sHumidity: the value is longer than 1023 bytes; it is not used"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("clookout: [Interface Unit] sZone1: the value holds a zero byte; it is not used"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("sClientId: the value is longer"), std::string::npos) << errors;
    // The value of exactly 1023 bytes must not be reported, or the message would contradict its
    // being used.
    EXPECT_EQ(errors.find("sTemperature"), std::string::npos) << errors;
}

// Whoever may change the file could send the supervisor to a broker of their
// own: the section of a file others may change is not used, and that is said.
TEST_F(UnitSettingsTest, TheSectionOfAFileOthersMayChangeIsNotUsed)
{
    writeFile(settingsPath(), PLAIN_SECTION);
    // Each case loosens one mode and leaves the other alone. The folder counts as well as the
    // file, since whoever may write to a folder can replace a file in it. Mode 0777 also lets the
    // group write, yet the message speaks of every user; 0620 adds write permission for the group
    // only.
    const struct {
        std::string path;
        mode_t mode;
        const char* said;
    } cases[] = {
        {appConfigDir(), 0777, " may be written by every user"},
        {settingsPath(), 0620, " may be written by its group"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
        testing::internal::CaptureStderr();
        const InterfaceUnitSettings s = readInterfaceUnitSettings();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(s.host.empty()) << c.path;
        EXPECT_TRUE(s.passwordFile.empty()) << c.path;
        // Compared whole rather than searched, so a second message, or one naming the wrong path,
        // fails the test.
        EXPECT_EQ(errors, "clookout: [Interface Unit] of clookout.ini is not used, as others could change it: " +
                              c.path + c.said + "; the fixed readings are used\n");
        // Put back before the next round, so that the file's case is not met with a folder that is
        // still open to everyone.
        ASSERT_EQ(chmod(c.path.c_str(), c.path == appConfigDir() ? 0755 : 0600), 0);
    }
    // The same text is read normally once the modes are back, so the refusals came from the modes
    // and not from the contents.
    EXPECT_EQ(readInterfaceUnitSettings().host, "broker.home.example");
}

// Saving rewrites values in one section of the file while the other has to survive, its leading
// comment and CRLF line ends included.
TEST_F(UnitSettingsTest, TheStopKeepsTheSectionAndItsCommentsByteForByte)
{
    const std::string configuration = "[ Configuration]\r\nsTemper=68\r\nsHumidity=50\r\ncTemper=0\r\ncHumidity=0\r\n"
                                      "alarm1Set=0\r\nalarm2Set=0\r\nalarm3Set=0\r\nalarm4Set=0\r\n"
                                      "alarm1Delay=0\r\nalarm2Delay=0\r\nalarm3Delay=0\r\nalarm4Delay=0\r\n"
                                      "audibleon=0\r\n";
    writeFile(settingsPath(), configuration + "\r\n" + PLAIN_SECTION);
    createLogFile();
    loadSettings(window);
    (void)readInterfaceUnitSettings();
    // Both values differ from those loaded, 68 to 72 and 0 to 1. Without a change that shows up in
    // the file, a save that wrote nothing would pass the check on the section.
    setText(monitorState.setTemperature, "72");
    monitorState.zoneEnabled[0] = 1;
    saveSettings();
    const std::string after = readFile(settingsPath());
    EXPECT_NE(after.find("sTemper=72"), std::string::npos);
    EXPECT_NE(after.find("alarm1Set=1"), std::string::npos);
    // The section is searched for as one unbroken run, so a reordered key, a changed line end or a
    // lost comment makes it fail.
    ASSERT_NE(after.find(PLAIN_SECTION), std::string::npos) << after;
}

}  // namespace

namespace {

// The home's dashboard: discovery on and remote control off unless said.
TEST_F(UnitSettingsTest, TheDashboardKeysAndTheirDefaults)
{
    writeFile(settingsPath(), "[Interface Unit]\r\nsHost=broker\r\n");
    InterfaceUnitSettings s = readInterfaceUnitSettings();
    EXPECT_TRUE(s.dashboard.discovery);
    EXPECT_EQ(s.dashboard.discoveryPrefix, "homeassistant");
    EXPECT_FALSE(s.dashboard.remoteControl);
    EXPECT_EQ(s.dashboard.codeFile, "");
    EXPECT_FALSE(s.dashboard.codeToArm);

    // Every dashboard key is set against its default, so a key that is ignored shows up.
    writeFile(settingsPath(), "[Interface Unit]\r\nsHost=broker\r\niDiscovery=0\r\nsDiscoveryPrefix=dash\r\n"
                              "iRemoteControl=1\r\nsRemoteCodeFile=/home/op/.config/casa-lookout/remote.code\r\n"
                              "iRemoteCodeToArm=1\r\n");
    s = readInterfaceUnitSettings();
    EXPECT_FALSE(s.dashboard.discovery);
    EXPECT_EQ(s.dashboard.discoveryPrefix, "dash");
    EXPECT_TRUE(s.dashboard.remoteControl);
    EXPECT_EQ(s.dashboard.codeFile, "/home/op/.config/casa-lookout/remote.code");
    EXPECT_TRUE(s.dashboard.codeToArm);

    // What cannot be used keeps the default: discovery stays on, remote
    // control stays off.
    writeFile(settingsPath(), "[Interface Unit]\r\nsHost=broker\r\niDiscovery=yes\r\nsDiscoveryPrefix=home/#\r\n"
                              "iRemoteControl=2\r\n");
    s = readInterfaceUnitSettings();
    EXPECT_TRUE(s.dashboard.discovery);
    EXPECT_EQ(s.dashboard.discoveryPrefix, "homeassistant");
    // The 2 is neither 0 nor 1 and must not count as on, as it would if any nonzero number did.
    EXPECT_FALSE(s.dashboard.remoteControl);
}

}  // namespace

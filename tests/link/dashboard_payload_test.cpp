// SPDX-License-Identifier: MIT
// What the home's dashboard is told and what it may ask, without a broker:
// the discovery messages against the fields the discovery format documents,
// the alarm panel's states, the commands and their payloads, the code and
// its lock-out, the code file's checks.
#include "platform/interface_unit/dashboard/discovery.h"
#include "platform/interface_unit/dashboard/remote_commands.h"
#include "platform/interface_unit/install_id.h"
#include "platform/interface_unit/interface_unit_settings.h"
#include "platform/interface_unit/unit_table.h"
#include "tests/support/temp_folder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace {

// Calls the dashboard functions directly and compares the results with tables of expected values.
// Settings are turned into pairs of topic and payload, which are parsed back from JSON and
// checked; reports are turned into state topics in the same way. Command text goes through
// parseRemoteCommand(), and the ParsedCommand it fills is handed to a CodeGate. The gate takes the
// time as an argument, so lock-outs of hours are tested without waiting. Tests that need files
// work in a temporary folder, where a second gate on the same file stands for a restart.
const std::string NODE = "casa-lookout-0123456789abcdef";

// Holds what discovery needs, above all a base topic and a node id. The client id is a parameter
// so that a test can put awkward characters in it; codeToArm keeps its default.
InterfaceUnitSettings houseSettings(const std::string& clientId = "casa-lookout-fedcba9876543210")
{
    InterfaceUnitSettings settings;
    settings.host = "127.0.0.1";
    settings.clientId = clientId;
    settings.dashboard.nodeId = NODE;
    settings.baseTopic = "casa-lookout";
    settings.dashboard.discovery = true;
    settings.dashboard.discoveryPrefix = "homeassistant";
    return settings;
}

// Uses EXPECT because a function that returns a value cannot use ASSERT. A payload that does not
// parse gives an empty object, so the caller's checks of its members fail as well instead of
// crashing.
QJsonObject parsed(const std::string& payload)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(payload), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload;
    EXPECT_TRUE(document.isObject()) << payload;
    return document.object();
}

// The members each component's config must have, with their JSON types.
using Fields = std::map<std::string, QJsonValue::Type>;
const std::map<std::string, Fields>& schema()
{
    // Qt keeps JSON numbers under the one type Double, so whole numbers such as min_temp are
    // listed as N too.
    const auto S = QJsonValue::String, B = QJsonValue::Bool, N = QJsonValue::Double, A = QJsonValue::Array;
    static const std::map<std::string, Fields> table = {
        {"sensor", {{"state_topic", S}, {"device_class", S}, {"state_class", S}, {"unit_of_measurement", S}}},
        {"binary_sensor", {{"state_topic", S}, {"payload_on", S}, {"payload_off", S}}},
        {"alarm_control_panel",
         {{"state_topic", S},
          {"command_topic", S},
          {"command_template", S},
          {"code", S},
          {"code_arm_required", B},
          {"code_disarm_required", B},
          {"payload_arm_away", S},
          {"payload_disarm", S},
          {"supported_features", A}}},
        {"climate",
         {{"modes", A},
          {"mode_state_topic", S},
          {"mode_command_topic", S},
          {"temperature_state_topic", S},
          {"temperature_command_topic", S},
          {"current_temperature_topic", S},
          {"action_topic", S},
          {"min_temp", N},
          {"max_temp", N},
          {"temp_step", N},
          {"precision", N},
          {"temperature_unit", S}}},
        {"humidifier",
         {{"device_class", S},
          {"state_topic", S},
          {"command_topic", S},
          {"payload_on", S},
          {"payload_off", S},
          {"target_humidity_state_topic", S},
          {"target_humidity_command_topic", S},
          {"mode_state_topic", S},
          {"mode_command_topic", S},
          {"modes", A},
          {"current_humidity_topic", S},
          {"action_topic", S},
          {"min_humidity", N},
          {"max_humidity", N}}},
        {"switch",
         {{"state_topic", S},
          {"command_topic", S},
          {"payload_on", S},
          {"payload_off", S},
          {"state_on", S},
          {"state_off", S}}},
    };
    return table;
}

TEST(Discovery, EveryEntityHasTheDocumentedFieldsOneDeviceAndAUniqueId)
{
    // Walks through the messages once, checking each by itself and gathering topics, unique ids
    // and counts per component along the way. The counts and the removals are compared after the
    // loop.
    const auto messages = discoveryMessages(houseSettings(), "1.1.0");
    std::set<std::string> uniqueIds, topics;
    std::map<std::string, int> perComponent;
    for (const auto& [topic, payload] : messages) {
        SCOPED_TRACE(topic);
        // <prefix>/<component>/<node id>/<object id>/config
        const QStringList parts = QString::fromStdString(topic).split('/');
        // Stops before the parts are indexed. A topic that fits is homeassistant/sensor/<node
        // id>/temperature/config, five parts with the component second.
        ASSERT_EQ(parts.size(), 5);
        EXPECT_EQ(parts[0], "homeassistant");
        EXPECT_EQ(parts[2].toStdString(), NODE);
        EXPECT_EQ(parts[4], "config");
        const std::string component = parts[1].toStdString();
        // Guards schema().at() below, which would throw for a component the table does not know.
        ASSERT_TRUE(schema().count(component)) << component;
        ++perComponent[component];
        // insert() reports false when the value was there already, which is how a topic given
        // twice is found. The unique ids are checked in the same way.
        EXPECT_TRUE(topics.insert(topic).second);

        const QJsonObject config = parsed(payload);
        EXPECT_TRUE(config["name"].isString());
        ASSERT_TRUE(config["unique_id"].isString());
        EXPECT_TRUE(uniqueIds.insert(config["unique_id"].toString().toStdString()).second);
        // A member that is missing has the type Undefined, so this one comparison catches both a
        // missing field and one of the wrong type.
        for (const auto& [field, type] : schema().at(component))
            EXPECT_EQ(config[QString::fromStdString(field)].type(), type) << field;

        const QJsonObject device = config["device"].toObject();
        EXPECT_EQ(device["identifiers"].toArray(), QJsonArray{QString::fromStdString("casa_lookout_" + NODE)});
        // Nothing a dashboard reads gives the client id away.
        EXPECT_EQ(topic.find(houseSettings().clientId), std::string::npos);
        EXPECT_EQ(payload.find(houseSettings().clientId), std::string::npos);
        // The ending is looked for by itself too, so that the id would also be found behind
        // another beginning.
        EXPECT_EQ(payload.find("fedcba9876543210"), std::string::npos);
        EXPECT_EQ(device["name"].toString(), "Casa Lookout");
        EXPECT_TRUE(device["model"].isString());
        EXPECT_EQ(device["sw_version"].toString(), "1.1.0");
        const QJsonArray availability = config["availability"].toArray();
        ASSERT_EQ(availability.size(), 1);
        EXPECT_EQ(availability[0].toObject()["topic"].toString(), "casa-lookout/status");
        EXPECT_EQ(availability[0].toObject()["payload_available"].toString(), "online");
        EXPECT_EQ(availability[0].toObject()["payload_not_available"].toString(), "offline");
    }
    // Temperature and humidity; four zones tripped and in alarm, fire, panic,
    // three units running, the audible alarm sounding, the unit responding;
    // one of each control.
    EXPECT_EQ(perComponent, (std::map<std::string, int>{{"sensor", 2},
                                                        {"binary_sensor", 15},
                                                        {"alarm_control_panel", 1},
                                                        {"climate", 1},
                                                        {"humidifier", 1},
                                                        {"switch", 1}}));

    // A removal is the same topic with nothing in it. The lists must match place by place, or a
    // config sent earlier would stay behind on the broker.
    const auto removals = discoveryRemovals(houseSettings());
    ASSERT_EQ(removals.size(), messages.size());
    for (std::size_t i = 0; i < removals.size(); ++i) {
        EXPECT_EQ(removals[i].first, messages[i].first);
        EXPECT_EQ(removals[i].second, "");
    }
}

TEST(Discovery, SensorsClimateAndAlarmPanelSayWhatTheDashboardNeeds)
{
    std::map<std::string, QJsonObject> byObject;
    // Files the configs by object id, the fourth part of the topic, so climate finds the one under
    // homeassistant/climate/<node id>/climate/config. An id that is missing gives an empty object
    // and fails the comparison.
    for (const auto& [topic, payload] : discoveryMessages(houseSettings(), "1.1.0"))
        byObject[QString::fromStdString(topic).section('/', 3, 3).toStdString()] = parsed(payload);
    EXPECT_EQ(byObject["temperature"]["unit_of_measurement"].toString(), QString::fromUtf8("\u00b0F"));
    EXPECT_EQ(byObject["temperature"]["state_class"].toString(), "measurement");
    EXPECT_EQ(byObject["humidity"]["unit_of_measurement"].toString(), "%");
    EXPECT_EQ(byObject["fire"]["device_class"].toString(), "smoke");
    EXPECT_EQ(byObject["panic"]["device_class"].toString(), "safety");
    EXPECT_EQ(byObject["unit"]["device_class"].toString(), "connectivity");
    EXPECT_EQ(byObject["climate"]["modes"].toArray(), (QJsonArray{"off", "heat", "cool"}));
    // These limits have to agree with what parseRemoteCommand() takes: the command cases further
    // down refuse 49 and 91 here, and 19 and 71 for the humidity.
    EXPECT_EQ(byObject["climate"]["min_temp"].toInt(), 50);
    EXPECT_EQ(byObject["climate"]["max_temp"].toInt(), 90);
    EXPECT_EQ(byObject["climate"]["temp_step"].toInt(), 1);
    // The Set Humidity dialog's list.
    EXPECT_EQ(byObject["humidifier_control"]["min_humidity"].toInt(), 20);
    EXPECT_EQ(byObject["humidifier_control"]["max_humidity"].toInt(), 70);
    // Named for what it is: the View Settings dialog's Audible Mode.
    EXPECT_EQ(byObject["audible_setting"]["name"].toString(), "Audible Mode");
    EXPECT_EQ(byObject["audible"]["name"].toString(), "Audible alarm sounding");
    // With this value the dashboard asks for a text and sends it along instead of comparing it
    // itself; the comparing is left to the CodeGate.
    EXPECT_EQ(byObject["alarm"]["code"].toString(), "REMOTE_CODE_TEXT");
    // As the settings stand, arming goes without a code and disarming does not. The strict
    // settings below turn the first of these round with codeToArm.
    EXPECT_FALSE(byObject["alarm"]["code_arm_required"].toBool());
    EXPECT_TRUE(byObject["alarm"]["code_disarm_required"].toBool());

    InterfaceUnitSettings strict = houseSettings();
    strict.dashboard.codeToArm = true;
    strict.dashboard.discoveryPrefix = "dash";
    for (const auto& [topic, payload] : discoveryMessages(strict, "1.1.0"))
        if (topic == "dash/alarm_control_panel/" + NODE + "/alarm/config") {
            EXPECT_TRUE(parsed(payload)["code_arm_required"].toBool());
        }
}

// Every command topic the dashboard is given takes what the dashboard sends.
TEST(Discovery, EveryCommandTopicTakesTheDashboardsPayloads)
{
    int commands = 0;
    for (const auto& [topic, payload] : discoveryMessages(houseSettings(), "1.1.0")) {
        const QJsonObject config = parsed(payload);
        // Collects what the dashboard would send for this config, by the topics and payloads the
        // config itself names, and then parses the lot.
        std::vector<std::pair<std::string, std::string>> sent;
        auto topicOf = [&](const char* key) { return config[key].toString().toStdString(); };
        if (config.contains("command_topic")) {
            // The arming payload tells the panel from the humidifier and the switch, which also
            // have a command_topic but send plain on and off words.
            if (config.contains("payload_arm_away")) {
                // The panel's command template with the code the operator typed.
                for (const char* action : {"ARM_AWAY", "DISARM"})
                    sent.push_back({topicOf("command_topic"), config["command_template"]
                                                                  .toString()
                                                                  .replace("{{ action }}", action)
                                                                  .replace("{{ code | tojson }}", "\"4711\"")
                                                                  .toStdString()});
            } else {
                sent.push_back({topicOf("command_topic"), config["payload_on"].toString().toStdString()});
                sent.push_back({topicOf("command_topic"), config["payload_off"].toString().toStdString()});
            }
        }
        // A config without modes gives an empty array, so the loop then adds nothing.
        for (const QJsonValue mode : config["modes"].toArray())
            sent.push_back({topicOf("mode_command_topic"), mode.toString().toStdString()});
        // Written with a decimal place, as a thermostat may send it. The parser has to take 72.0
        // as 72.
        if (config.contains("temperature_command_topic"))
            sent.push_back({topicOf("temperature_command_topic"), "72.0"});
        if (config.contains("target_humidity_command_topic"))
            sent.push_back({topicOf("target_humidity_command_topic"), std::to_string(config["min_humidity"].toInt())});
        for (const auto& [commandTopic, commandPayload] : sent) {
            ParsedCommand command;
            std::string reason;
            EXPECT_TRUE(parseRemoteCommand("casa-lookout", commandTopic, commandPayload, &command, &reason))
                << commandTopic << " " << commandPayload << ": " << reason;
            ++commands;
        }
    }
    // Two for the panel, three modes and a set point for the climate, on, off, two modes and a set
    // point for the humidifier, and two for the switch: 13. The sum would show a config that lost
    // its command topic and so was not tried.
    EXPECT_EQ(commands, 2 + 3 + 1 + 2 + 2 + 1 + 2);
}

// Every reading and output of the interface unit's table whose state the
// supervisor publishes has its entity on that topic.
TEST(Discovery, EveryPublishedRowOfTheUnitsTableHasItsEntity)
{
    std::set<std::string> stateTopics;
    // The climate has no state_topic and adds an empty string, which cannot match, as the topics
    // looked for below begin with the base topic.
    for (const auto& [topic, payload] : discoveryMessages(houseSettings(), "1.1.0"))
        stateTopics.insert(parsed(payload)["state_topic"].toString().toStdString());
    for (const UnitReadingRow& row : UNIT_READINGS) {
        const std::string topic = std::string("casa-lookout/") + row.topic;
        // The kind of state in the row decides what is expected: one topic for digits and on/off,
        // two subtopics for a zone lamp, and for None no entity at all. A row given a new kind
        // needs a case here.
        switch (row.state) {
        case UnitState::Digits:
        case UnitState::OnOff: EXPECT_TRUE(stateTopics.count(topic)) << row.key; break;
        case UnitState::ZoneLamp:
            EXPECT_TRUE(stateTopics.count(topic + "/tripped")) << row.key;
            EXPECT_TRUE(stateTopics.count(topic + "/alarm")) << row.key;
            break;
        case UnitState::None: EXPECT_FALSE(stateTopics.count(topic)) << row.key; break;
        }
    }
    for (const UnitOutputRow& row : UNIT_OUTPUTS)
        EXPECT_TRUE(stateTopics.count(std::string("casa-lookout/") + row.topic)) << row.key;
}

TEST(Discovery, WithoutABaseTopicOrANodeIdNothingIsAnnounced)
{
    // One missing value is enough: each of the two is cleared by itself on otherwise full
    // settings. The answer is an empty list, not topics with an empty part in them.
    InterfaceUnitSettings bare = houseSettings();
    bare.baseTopic.clear();
    EXPECT_TRUE(discoveryMessages(bare, "1").empty());
    InterfaceUnitSettings nameless = houseSettings();
    nameless.dashboard.nodeId.clear();
    EXPECT_TRUE(discoveryMessages(nameless, "1").empty());
    EXPECT_TRUE(discoveryRemovals(nameless).empty());
}

// A text that must survive into JSON whole.
TEST(Discovery, TopicsWithQuotesStayValidJson)
{
    // A quote and a backslash in the client id and quotes in the base topic. Written into the
    // payload unescaped they would end a JSON string early, and parsed() would fail.
    InterfaceUnitSettings odd = houseSettings("id\"with\\quotes");
    odd.baseTopic = "house \"main\"";
    for (const auto& [topic, payload] : discoveryMessages(odd, "1.1.0")) {
        const QJsonObject config = parsed(payload);
        if (config.contains("state_topic")) {
            // After parsing, the quotes have to be back as they were, without the backslashes that
            // protected them in the text.
            EXPECT_TRUE(config["state_topic"].toString().startsWith("house \"main\"/"));
        }
    }
}

// A report with the zones enabled and guarding (as the core's alarm rule
// says of each: enabled, or delayed).
SupervisorReport report(std::initializer_list<int> enabled, std::initializer_list<int> guarding)
{
    // The lists give the zones in order from zone 1, at most four. Fields not set here are 0,
    // meaning no delay, no alarm and both modes off.
    SupervisorReport r{};
    int i = 0;
    for (const int e : enabled)
        r.zoneEnabled[i++] = static_cast<int16_t>(e);
    i = 0;
    for (const int g : guarding)
        r.zoneGuarding[i++] = static_cast<int16_t>(g);
    // Both set points lie within the listed ranges, so a test that does not care about them gets
    // numbers and not None.
    std::memcpy(r.setTemperature, "68", 3);
    std::memcpy(r.setHumidity, "50", 3);
    return r;
}

// The panel's state is what the core reports, put in the dashboard's words.
TEST(Discovery, TheAlarmPanelStateFollowsWhatTheCoreReports)
{
    struct Case {
        const char* what;
        SupervisorReport report;
        int counting;  // the zone whose delay runs, or -1
        bool inAlarm;
        const char* state;
    };
    // The rows show the order of precedence: an alarm beats a running delay, and a running delay
    // beats the armed states. Between those the number of guarding zones does not decide alone,
    // and a zone that guards by its delay counts although it is not enabled.
    const std::vector<Case> cases = {
        {"nothing guarding", report({0, 0, 0, 0}, {0, 0, 0, 0}), -1, false, "disarmed"},
        {"all enabled", report({1, 1, 1, 1}, {1, 1, 1, 1}), -1, false, "armed_away"},
        {"some enabled", report({1, 0, 1, 0}, {1, 0, 1, 0}), -1, false, "armed_custom_bypass"},
        {"only delayed (a hand-edited file)", report({0, 0, 0, 0}, {0, 0, 1, 0}), -1, false, "armed_custom_bypass"},
        {"a delay running", report({1, 1, 1, 1}, {1, 1, 1, 1}), 2, false, "pending"},
        {"an alarm while a delay runs", report({1, 1, 1, 1}, {1, 1, 1, 1}), 2, true, "triggered"},
        {"fire or panic, nothing guarding", report({0, 0, 0, 0}, {0, 0, 0, 0}), -1, true, "triggered"},
    };
    // Takes a copy, because the two fields that the table keeps apart, counting and inAlarm, are
    // filled into the report here.
    for (Case c : cases) {
        if (c.counting >= 0)
            c.report.zoneCounting[c.counting] = 1;
        c.report.houseInAlarm = c.inAlarm ? 1 : 0;
        EXPECT_EQ(alarmPanelState(c.report), c.state) << c.what;
    }
}

TEST(Discovery, StateTopicsSayTheSettingsAndTheUnitsAction)
{
    SupervisorReport r = report({1, 0, 0, 0}, {1, 0, 0, 0});
    r.zoneDelayed[0] = 1;
    r.zoneTripped[0] = 1;
    // A delay runs in zone 1, so the panel says pending and zone1/alarm is still off, although the
    // zone is tripped and guarding.
    r.zoneCounting[0] = 1;
    r.audibleOn = 1;
    r.temperatureMode = 1;
    r.output[UNIT_HEATING] = 1;
    r.humidityMode = 2;
    // The flag says the opposite of the topic: 1 here is published as offline.
    r.unitNotResponding = 1;
    std::map<std::string, std::string> topics;
    for (const auto& [topic, payload] : dashboardStateTopics("b", r))
        topics[topic] = payload;
    EXPECT_EQ(topics["b/zone1/enabled"], "on");
    EXPECT_EQ(topics["b/zone1/delayed"], "on");
    EXPECT_EQ(topics["b/zone1/tripped"], "on");
    EXPECT_EQ(topics["b/zone1/alarm"], "off");
    EXPECT_EQ(topics["b/zone2/enabled"], "off");
    EXPECT_EQ(topics["b/alarm"], "pending");
    EXPECT_EQ(topics["b/unit"], "offline");
    EXPECT_EQ(topics["b/audible/setting"], "on");
    EXPECT_EQ(topics["b/temperature/target"], "68");
    EXPECT_EQ(topics["b/temperature/mode"], "heat");
    // The action follows the output, not the mode alone: heat is chosen and the heating runs. For
    // the humidity a mode is chosen but no unit runs, so its action below is idle.
    EXPECT_EQ(topics["b/temperature/action"], "heating");
    EXPECT_EQ(topics["b/humidity/target"], "50");
    EXPECT_EQ(topics["b/humidity/mode"], "controlled");
    EXPECT_EQ(topics["b/humidity/power"], "on");
    EXPECT_EQ(topics["b/humidity/action"], "idle");
    // The first topics are not touched here.
    EXPECT_EQ(topics.count("b/zone1"), 0u);
    EXPECT_EQ(topics.count("b/temperature"), 0u);

    r.temperatureMode = 0;
    r.output[UNIT_HEATING] = 0;
    r.humidityMode = 0;
    // The second round writes over the first in the same map. With mode 0 the actions turn to off,
    // which is not the same as idle: idle is a chosen mode with nothing running.
    for (const auto& [topic, payload] : dashboardStateTopics("b", r))
        topics[topic] = payload;
    EXPECT_EQ(topics["b/temperature/action"], "off");
    EXPECT_EQ(topics["b/humidity/power"], "off");
    EXPECT_EQ(topics["b/humidity/action"], "off");
}

// A hand-edited settings file: what the panel and the dialogs show as no
// mode and no listed set point is published as none, in the dashboard's
// word; the stored value is not touched here.
TEST(Discovery, SettingsTheDialogsDoNotListArePublishedAsNone)
{
    struct Case {
        const char* setTemperature;
        int temperatureMode;
        const char* setHumidity;
        int humidityMode;
        std::map<std::string, std::string> published;
    };
    // The first two rows are the limits themselves, 50 and 90, 20 and 70, which still count as
    // listed. Each value is judged alone: humidity 95 with mode 2 has no target but power on. An
    // unknown mode such as 5 is None, yet its action is idle, as it is not 0.
    const std::vector<Case> cases = {
        {"50", 0, "20", 0, {{"temperature/target", "50"}, {"humidity/target", "20"}, {"humidity/power", "off"}}},
        {"90", 2, "70", 1, {{"temperature/target", "90"}, {"temperature/mode", "cool"}, {"humidity/target", "70"}}},
        {"49",
         5,
         "19",
         3,
         {{"temperature/target", "None"},
          {"temperature/mode", "None"},
          {"temperature/action", "idle"},
          {"humidity/target", "None"},
          {"humidity/mode", "None"},
          {"humidity/power", "None"},
          {"humidity/action", "idle"}}},
        {"91", -1, "71", -1, {{"temperature/target", "None"}, {"humidity/target", "None"}}},
        {"45", 1, "95", 2, {{"temperature/target", "None"}, {"humidity/target", "None"}, {"humidity/power", "on"}}},
        {"7x", 1, "", 2, {{"temperature/target", "None"}, {"humidity/target", "None"}}},
    };
    for (const Case& c : cases) {
        SupervisorReport r = report({0, 0, 0, 0}, {0, 0, 0, 0});
        // Copies two characters at most and fills up with nulls, so an empty text clears the
        // earlier 68 or 50. The line after next sets the terminator, which strncpy does not add
        // after two full characters.
        std::strncpy(r.setTemperature, c.setTemperature, 2);
        std::strncpy(r.setHumidity, c.setHumidity, 2);
        r.setTemperature[2] = r.setHumidity[2] = '\0';
        r.temperatureMode = static_cast<int16_t>(c.temperatureMode);
        r.humidityMode = static_cast<int16_t>(c.humidityMode);
        std::map<std::string, std::string> topics;
        for (const auto& [topic, payload] : dashboardStateTopics("b", r))
            topics[topic] = payload;
        // Looks at just the topics a row names. One that was not published reads as an empty
        // string and so fails.
        for (const auto& [topic, payload] : c.published)
            EXPECT_EQ(topics["b/" + topic], payload) << c.setTemperature << " " << c.temperatureMode << " " << topic;
    }
}

// ---- Commands ----

struct CommandCase {
    std::string topic;
    std::string payload;
    // When this is false the kind, lowersGuard and field of the row are not compared; the refusal
    // must give a reason instead.
    bool accepted;
    RemoteCommandKind kind;
    // True for what weakens the watch: disarming, switching a zone or the audible alarm off, and
    // putting a delay on a zone. The CodeGate asks for a code by this.
    bool lowersGuard;
    std::string field;  // "enabled1=0" ...: what the command sets
};

std::string fieldsOf(const RemoteCommand& c)
{
    // Writes the fields a command sets in a fixed order: enabled, delayed, audible, point, mode.
    // The expected texts must keep that order. Switching zone 2 off gives "enabled2=0 delayed2=0".
    std::string out;
    auto add = [&](const std::string& name, int value) {
        // Fields the command leaves alone are -1 and are skipped, whereas 0 is a real value and is
        // written out.
        if (value >= 0)
            out += (out.empty() ? "" : " ") + name + "=" + std::to_string(value);
    };
    for (int zone = 0; zone < 4; ++zone)
        add("enabled" + std::to_string(zone + 1), c.zoneEnabled[zone]);
    for (int zone = 0; zone < 4; ++zone)
        add("delayed" + std::to_string(zone + 1), c.zoneDelayed[zone]);
    add("audible", c.audibleOn);
    add("point", c.setPoint);
    add("mode", c.mode);
    return out;
}

TEST(RemoteCommands, TopicsAndPayloads)
{
    // Disarming clears the delays too, since a delayed zone guards even when it is not enabled. A
    // set point may be written 72.0 but not 72.5 or 7e1. In JSON a member that is unknown, doubled
    // or nested is refused, as are text after the object and a payload of 302 bytes that is nearly
    // all blanks.
    const std::vector<CommandCase> cases = {
        {"b/set/alarm", "ARM_AWAY", true, REMOTE_ALARMS, false, "enabled1=1 enabled2=1 enabled3=1 enabled4=1"},
        {"b/set/alarm", "{\"action\":\"DISARM\",\"code\":\"4711\"}", true, REMOTE_ALARMS, true,
         "enabled1=0 enabled2=0 enabled3=0 enabled4=0 delayed1=0 delayed2=0 delayed3=0 delayed4=0"},
        {"b/set/alarm", "disarm", true, REMOTE_ALARMS, true,
         "enabled1=0 enabled2=0 enabled3=0 enabled4=0 delayed1=0 delayed2=0 delayed3=0 delayed4=0"},
        {"b/set/zone2/enabled", "on", true, REMOTE_ALARMS, false, "enabled2=1"},
        {"b/set/zone2/enabled", "OFF", true, REMOTE_ALARMS, true, "enabled2=0 delayed2=0"},
        {"b/set/zone3/delayed", "on", true, REMOTE_ALARMS, true, "enabled3=1 delayed3=1"},
        {"b/set/zone3/delayed", "{\"value\":false}", true, REMOTE_ALARMS, false, "delayed3=0"},
        {"b/set/audible", "on", true, REMOTE_ALARMS, false, "audible=1"},
        {"b/set/audible", " {\"value\": \"off\", \"code\": 4711} ", true, REMOTE_ALARMS, true, "audible=0"},
        {"b/set/temperature/target", "72", true, REMOTE_TEMPERATURE, false, "point=72"},
        {"b/set/temperature/target", "72.0", true, REMOTE_TEMPERATURE, false, "point=72"},
        {"b/set/temperature/target", "{\"value\":50}", true, REMOTE_TEMPERATURE, false, "point=50"},
        {"b/set/temperature/mode", "cool", true, REMOTE_TEMPERATURE, false, "mode=2"},
        {"b/set/humidity/target", "20", true, REMOTE_HUMIDITY, false, "point=20"},
        {"b/set/humidity/target", "70.0", true, REMOTE_HUMIDITY, false, "point=70"},
        // JSON as a real reader reads it: escapes, pairs of them, numbers.
        {"b/set/audible", "{\"value\":\"\\u006fn\"}", true, REMOTE_ALARMS, false, "audible=1"},
        {"b/set/audible", "{\"val\\u0075e\":\"on\"}", true, REMOTE_ALARMS, false, "audible=1"},
        {"b/set/temperature/target", "{\"value\":72.0}", true, REMOTE_TEMPERATURE, false, "point=72"},
        {"b/set/temperature/target", "{\"value\":\"72\",\"code\":\"\\ud83d\\ude00\"}", true, REMOTE_TEMPERATURE, false,
         "point=72"},
        {"b/set/humidity/mode", "controlled", true, REMOTE_HUMIDITY, false, "mode=2"},
        {"b/set/humidity/power", "on", true, REMOTE_HUMIDITY, false, "mode=2"},
        {"b/set/humidity/power", "off", true, REMOTE_HUMIDITY, false, "mode=0"},
        // Refused, nothing changed.
        {"b/set/alarm", "ARM_HOME", false, REMOTE_ALARMS, false, ""},
        {"b/set/zone5/enabled", "on", false, REMOTE_ALARMS, false, ""},
        {"b/set/zone1/armed", "on", false, REMOTE_ALARMS, false, ""},
        {"b/set/zone1/enabled", "maybe", false, REMOTE_ALARMS, false, ""},
        {"b/set/temperature/target", "49", false, REMOTE_TEMPERATURE, false, ""},
        {"b/set/temperature/target", "91", false, REMOTE_TEMPERATURE, false, ""},
        {"b/set/temperature/target", "72.5", false, REMOTE_TEMPERATURE, false, ""},
        {"b/set/temperature/target", "-60", false, REMOTE_TEMPERATURE, false, ""},
        {"b/set/humidity/target", "19", false, REMOTE_HUMIDITY, false, ""},
        {"b/set/humidity/target", "71", false, REMOTE_HUMIDITY, false, ""},
        {"b/set/humidity/target", "90", false, REMOTE_HUMIDITY, false, ""},
        {"b/set/temperature/target", "{\"value\":75,\"extra\":\"x\"}", false, REMOTE_TEMPERATURE, false, ""},
        {"b/set/audible", "{\"value\":\"on\",\"code\":\"1\",\"code\":\"2\"}", false, REMOTE_ALARMS, false, ""},
        {"b/set/audible", "{\"value\":\"o\tn\"}", false, REMOTE_ALARMS, false, ""},
        {"b/set/audible", "{\"value\":\"\xff\"}", false, REMOTE_ALARMS, false, ""},
        {"b/set/audible", "{\"value\":[\"on\"]}", false, REMOTE_ALARMS, false, ""},
        {"b/set/audible", "{\"value\":\"on\\u0000\"}", false, REMOTE_ALARMS, false, ""},
        {"b/set/audible", "[\"on\"]", false, REMOTE_ALARMS, false, ""},
        {"b/set/audible", "\"on\"", false, REMOTE_ALARMS, false, ""},
        {"b/set/temperature/target", "7e1", false, REMOTE_TEMPERATURE, false, ""},
        {"b/set/temperature/mode", "auto", false, REMOTE_TEMPERATURE, false, ""},
        {"b/set/humidity/mode", "dry", false, REMOTE_HUMIDITY, false, ""},
        {"b/set/audible", "{\"value\":\"off\"", false, REMOTE_ALARMS, false, ""},
        {"b/set/audible", "{\"value\":{\"nested\":1}}", false, REMOTE_ALARMS, false, ""},
        {"b/set/audible", "{\"code\":\"4711\"}", false, REMOTE_ALARMS, false, ""},
        {"b/set/audible", "{\"value\":\"on\",\"action\":\"on\"}", false, REMOTE_ALARMS, false, ""},
        {"b/set/audible", "{\"value\":\"on\",\"value\":\"off\"}", false, REMOTE_ALARMS, false, ""},
        {"b/set/audible", "{\"value\":\"on\"} trailing", false, REMOTE_ALARMS, false, ""},
        {"b/set/audible", std::string(300, ' ') + "on", false, REMOTE_ALARMS, false, ""},
        {"b/set/", "on", false, REMOTE_ALARMS, false, ""},
        {"b/set/unknown", "on", false, REMOTE_ALARMS, false, ""},
        {"b/zone1", "on", false, REMOTE_ALARMS, false, ""},
        {"other/set/audible", "on", false, REMOTE_ALARMS, false, ""},
    };
    for (const CommandCase& c : cases) {
        // Cuts the payload to 60 characters so that the long ones do not flood the output of a
        // failure.
        SCOPED_TRACE(c.topic + " " + c.payload.substr(0, 60));
        ParsedCommand parsed;
        std::string reason;
        const bool accepted = parseRemoteCommand("b", c.topic, c.payload, &parsed, &reason);
        // Has to be fatal: after a wrong answer the parsed command below would mean nothing.
        ASSERT_EQ(accepted, c.accepted) << reason;
        if (!accepted) {
            EXPECT_FALSE(reason.empty());
            continue;
        }
        EXPECT_EQ(parsed.command.kind, c.kind);
        EXPECT_EQ(parsed.lowersGuard, c.lowersGuard);
        EXPECT_EQ(fieldsOf(parsed.command), c.field);
    }
}

TEST(RemoteCommands, TheCodeAsTheDashboardSendsIt)
{
    struct Case {
        std::string payload;
        bool hasCode;
        std::string code;
    };
    for (const Case& c : std::vector<Case>{
             {"DISARM", false, ""},
             {"{\"action\":\"DISARM\",\"code\":\"4711\"}", true, "4711"},
             {"{\"action\":\"DISARM\",\"code\":4711}", true, "4711"},
             {"{\"action\":\"DISARM\",\"code\":\"a \\\"quoted\\\" code\"}", true, "a \"quoted\" code"},
             {"{\"action\":\"ARM_AWAY\",\"code\":\"None\"}", false, ""},
             {"{\"action\":\"ARM_AWAY\",\"code\":\"\"}", false, ""},
             {"{\"action\":\"ARM_AWAY\",\"code\":null}", false, ""},
             // As a dashboard's template writes them with `{{ code | tojson }}`.
             {"{\"action\":\"DISARM\",\"code\":\"a\\u0026b\\u003cc\\u003e\\u0027d\"}", true, "a&b<c>'d"},
             {"{\"action\":\"DISARM\",\"code\":\"K\\u00f6ln \\ud83d\\ude00\"}", true, "K\xc3\xb6ln \xf0\x9f\x98\x80"},
         }) {
        ParsedCommand parsed;
        std::string reason;
        ASSERT_TRUE(parseRemoteCommand("b", "b/set/alarm", c.payload, &parsed, &reason)) << c.payload << reason;
        EXPECT_EQ(parsed.hasCode, c.hasCode) << c.payload;
        EXPECT_EQ(parsed.code, c.code) << c.payload;
    }
}

// The prompt's OK is read as the coded commands are: a code typed as a
// number, blanks round the members, "None" for none.
TEST(RemoteCommands, ThePromptsAnswerTakesTheCodeAsTheCommandsDo)
{
    struct Case {
        std::string payload;
        bool answer;
        bool hasCode;
        std::string code;
    };
    // The word may stand alone or under action or value, in capitals or not. A wrong word, an
    // unknown or doubled member, an unclosed object or an overlong payload is no answer, even
    // where the code in it would be right.
    for (const Case& c : std::vector<Case>{
             {"OK", true, false, ""},
             {" ok\n", true, false, ""},
             {"{\"action\":\"OK\",\"code\":\"31-07 b\"}", true, true, "31-07 b"},
             {"{\"action\":\"OK\",\"code\":1234}", true, true, "1234"},
             {" { \"action\" : \"OK\" , \"code\" : 1234 } ", true, true, "1234"},
             {"{\"value\":\"ok\",\"code\":\"1234\"}", true, true, "1234"},
             {"{\"action\":\"OK\",\"code\":\"None\"}", true, false, ""},
             {"{\"action\":\"OK\",\"code\":null}", true, false, ""},
             {"{\"action\":\"OK\"}", true, false, ""},
             {"{\"action\":\"DISARM\",\"code\":\"1234\"}", false, false, ""},
             {"{\"action\":\"OK\",\"code\":\"1234\",\"extra\":1}", false, false, ""},
             {"{\"action\":\"OK\",\"code\":\"1\",\"code\":\"1234\"}", false, false, ""},
             {"{\"action\":\"OK\",\"code\":\"1234\"", false, false, ""},
             {"CANCEL", false, false, ""},
             {"", false, false, ""},
             {"{\"action\":\"OK\",\"code\":\"" + std::string(300, '1') + "\"}", false, false, ""},
         }) {
        ParsedCommand parsed;
        std::string reason;
        EXPECT_EQ(parsePromptAnswer(c.payload, &parsed, &reason), c.answer) << c.payload << " " << reason;
        if (!c.answer) {
            EXPECT_FALSE(reason.empty()) << c.payload;
            continue;
        }
        // An answer lowers the guard whatever it carries, so the CodeGate will ask for a code even
        // when the prompt was answered with a bare OK.
        EXPECT_TRUE(parsed.lowersGuard) << c.payload;
        EXPECT_EQ(parsed.hasCode, c.hasCode) << c.payload;
        EXPECT_EQ(parsed.code, c.code) << c.payload;
    }
}

TEST(RemoteCommands, CodesCompareWhole)
{
    EXPECT_TRUE(codesEqual("4711", "4711"));
    EXPECT_FALSE(codesEqual("4712", "4711"));
    // A beginning of the code must not pass, and neither must the code written twice below: the
    // lengths have to count as well as the characters.
    EXPECT_FALSE(codesEqual("471", "4711"));
    EXPECT_FALSE(codesEqual("47114711", "4711"));  // the code repeated
    EXPECT_FALSE(codesEqual("", "4711"));
    EXPECT_FALSE(codesEqual("", ""));  // no code set: nothing opens
}

// A code as a dashboard's `{{ code | tojson }}` writes it: JSON with every
// character that is not plain ASCII, and & < > ', as \u escapes (pairs of
// them above U+FFFF).
std::string asTojsonWritesIt(const std::string& utf8)
{
    std::string out = "\"";
    // Goes by whole characters rather than bytes or UTF-16 units, so one above U+FFFF arrives as a
    // single value and can be split below.
    for (const char32_t c : QString::fromStdString(utf8).toStdU32String()) {
        auto escape = [&](unsigned unit) {
            char text[16];
            std::snprintf(text, sizeof text, "\\u%04x", unit);
            out += text;
        };
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x10000) {
            escape(0xd800 + ((c - 0x10000) >> 10));
            escape(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else if (c < 0x20 || c >= 0x7f || c == '&' || c == '<' || c == '>' || c == '\'') {
            escape(static_cast<unsigned>(c));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Every code a dashboard can send opens, through the panel's own template.
TEST(RemoteCommands, EveryCodeTheDashboardsTemplateWritesOpens)
{
    QString commandTemplate;
    // The panel is the config with payload_disarm. Its template is taken from the message itself,
    // so a change to the template is tested here without a change to the test.
    for (const auto& [topic, payload] : discoveryMessages(houseSettings(), "1.1.0"))
        if (parsed(payload).contains("payload_disarm"))
            commandTemplate = parsed(payload)["command_template"].toString();
    ASSERT_FALSE(commandTemplate.isEmpty());
    // The codes cover the characters JSON and the template treat specially, and letters of two,
    // three and four bytes in UTF-8.
    for (const std::string code :
         {"4711", "a&b", "<'\">\\", "K\xc3\xb6ln", "\xe6\x97\xa5\xe6\x9c\xac", "\xf0\x9f\x94\x91 key"}) {
        // Works on a copy, as replace() changes the text in place and the next code needs the
        // placeholders again.
        const std::string payload = QString(commandTemplate)
                                        .replace("{{ action }}", "DISARM")
                                        .replace("{{ code | tojson }}", QString::fromStdString(asTojsonWritesIt(code)))
                                        .toStdString();
        SCOPED_TRACE(payload);
        ParsedCommand command;
        std::string reason;
        ASSERT_TRUE(parseRemoteCommand("casa-lookout", "casa-lookout/set/alarm", payload, &command, &reason)) << reason;
        // The gate is given the code as the user would store it, while the command carries it
        // escaped. Accepted means that parsing undid the escapes byte for byte.
        CodeGate gate(code, false);
        bool lockedNow = false;
        EXPECT_EQ(gate.check(command, 0, &lockedNow), CodeVerdict::Accepted);
    }
}

// Parses a command the test takes to be valid, with b as the base topic. A refusal is noted as a
// failure, but the empty command is still returned, because ASSERT cannot be used in a function
// with a result.
ParsedCommand coded(const std::string& payload, const std::string& topic = "b/set/alarm")
{
    ParsedCommand parsed;
    std::string reason;
    EXPECT_TRUE(parseRemoteCommand("b", topic, payload, &parsed, &reason)) << reason;
    return parsed;
}

// In milliseconds, the unit of the times given to the gate.
constexpr std::int64_t MINUTE = 60 * 1000;

TEST(RemoteCommands, FiveWrongCodesInTenMinutesLockCodedCommandsOutForTen)
{
    // The second argument says whether arming needs a code. The times handed to check() tell the
    // story below; the gate has no clock of its own here.
    CodeGate gate("4711", false);
    const ParsedCommand right = coded("{\"action\":\"DISARM\",\"code\":\"4711\"}");
    const ParsedCommand wrong = coded("{\"action\":\"DISARM\",\"code\":\"0000\"}");
    const ParsedCommand none = coded("DISARM");
    const ParsedCommand arm = coded("ARM_AWAY");
    bool lockedNow = false;

    EXPECT_EQ(gate.check(arm, 0, &lockedNow), CodeVerdict::Accepted);
    EXPECT_EQ(gate.check(right, 0, &lockedNow), CodeVerdict::Accepted);
    // Four wrong in ten minutes (a command without a code between them
    // counts for nothing), then one more after the first has aged out.
    for (int i = 0; i < 4; ++i) {
        // Wrong codes at minutes 0, 1, 2 and 3.
        EXPECT_EQ(gate.check(wrong, i * MINUTE, &lockedNow), CodeVerdict::Refused);
        EXPECT_EQ(gate.check(none, i * MINUTE, &lockedNow), CodeVerdict::Missing);
    }
    // The one from minute 0 is now exactly ten minutes old and counts no more, which leaves
    // minutes 1, 2, 3 and 10: four. One millisecond later there are five, and the gate locks.
    EXPECT_EQ(gate.check(wrong, 10 * MINUTE, &lockedNow), CodeVerdict::Refused);
    EXPECT_FALSE(lockedNow);
    // The fifth within ten minutes locks.
    EXPECT_EQ(gate.check(wrong, 10 * MINUTE + 1, &lockedNow), CodeVerdict::LockedOut);
    EXPECT_TRUE(lockedNow);
    // Ten minutes from the code that locked it, not from the first wrong one.
    EXPECT_EQ(gate.lockedUntilMs(), 20 * MINUTE + 1);
    // Even the right code, once only told.
    EXPECT_EQ(gate.check(right, 15 * MINUTE, &lockedNow), CodeVerdict::LockedOut);
    // lockedNow is true just for the check that starts the lock-out, so the caller can tell it
    // once. Later refusals put it back to false.
    EXPECT_FALSE(lockedNow);
    // Arming needs no code and stays open.
    EXPECT_EQ(gate.check(arm, 15 * MINUTE, &lockedNow), CodeVerdict::Accepted);
    // The end itself is outside the lock-out: at exactly lockedUntilMs() the right code opens
    // again.
    EXPECT_EQ(gate.check(right, 20 * MINUTE + 1, &lockedNow), CodeVerdict::Accepted);

    CodeGate strict("4711", true);
    EXPECT_EQ(strict.check(arm, 0, &lockedNow), CodeVerdict::Missing);
    EXPECT_EQ(strict.check(coded("{\"action\":\"ARM_AWAY\",\"code\":\"4711\"}"), 0, &lockedNow), CodeVerdict::Accepted);

    CodeGate noCode("", false);
    // With no code set, an empty one counts as missing and any other is wrong, so a command that
    // lowers the guard cannot pass.
    EXPECT_EQ(noCode.check(coded("{\"action\":\"DISARM\",\"code\":\"\"}"), 0, &lockedNow), CodeVerdict::Missing);
    EXPECT_EQ(noCode.check(coded("{\"action\":\"DISARM\",\"code\":\"4711\"}"), 0, &lockedNow), CodeVerdict::Refused);
}

// The dashboard's switch and thermostat never send a code: however many of
// them come, the owner's right code still opens.
TEST(RemoteCommands, FiveCommandsWithoutACodeThenTheRightOne)
{
    bool lockedNow = false;
    // Asks for a code to arm as well. With that set even a new set point needs one, though it does
    // not lower the guard, as the second check in the loop shows.
    CodeGate gate("4711", true);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(gate.check(coded("off", "b/set/audible"), i, &lockedNow), CodeVerdict::Missing);
        EXPECT_EQ(gate.check(coded("72", "b/set/temperature/target"), i, &lockedNow), CodeVerdict::Missing);
        EXPECT_FALSE(lockedNow);
    }
    // Ten commands without a code lie ten milliseconds back at most. Had they counted as wrong
    // codes, the gate would be locked now.
    EXPECT_EQ(gate.check(coded("{\"value\":\"off\",\"code\":\"4711\"}", "b/set/audible"), 10, &lockedNow),
              CodeVerdict::Accepted);
}

class CodeFile : public TempFolderTest {};

TEST_F(CodeFile, OnlyAFileOfTheUsersOwnThatNobodyElseReads)
{
    const std::string path = inWork("code");
    // The code is the first line alone; the second is there to show that it is not taken in.
    writeFile(path, "4711\nsecond line\n");
    struct Case {
        mode_t mode;
        bool used;
    };
    // The owner's own bits may differ, 0600 or 0400. One bit for the group or for others is enough
    // to have the file refused, whether it lets them read, as in 0640 and 0604, or write, as in
    // 0620.
    for (const Case& c : std::vector<Case>{{0600, true}, {0400, true}, {0640, false}, {0604, false}, {0620, false}}) {
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        std::string reason;
        const std::string code = readCodeFile(path, &reason);
        EXPECT_EQ(code, c.used ? "4711" : "") << std::oct << c.mode;
        EXPECT_EQ(reason.empty(), c.used) << reason;
        if (!c.used) {
            // The reason also tells the user the command that puts the file right.
            EXPECT_NE(reason.find("chmod 600"), std::string::npos) << reason;
        }
    }
    std::string reason;
    EXPECT_EQ(readCodeFile(inWork("missing"), &reason), "");
    EXPECT_NE(reason.find("cannot be opened"), std::string::npos);
    // An empty name gives the work folder itself, which exists but is not a regular file, so the
    // reason differs from that for a missing one.
    EXPECT_EQ(readCodeFile(inWork(""), &reason), "");
    EXPECT_NE(reason.find("not a regular file"), std::string::npos) << reason;
    // A blank first line means an empty code. The reader must not go on to the second line in
    // search of one.
    writeFile(path, "\nsecond\n");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(readCodeFile(path, &reason), "");
    EXPECT_NE(reason.find("empty"), std::string::npos);
}

// The wrong codes and the lock-out in a file of the user's own: a restart
// keeps them, and each lock-out in a row lasts twice the one before, up to a
// day.
TEST_F(CodeFile, ARestartInsideALockOutKeepsItAndRepeatsDoubleIt)
{
    const std::string kept = inWork("remote-code-failures");
    const ParsedCommand right = coded("{\"action\":\"DISARM\",\"code\":\"4711\"}");
    const ParsedCommand wrong = coded("{\"action\":\"DISARM\",\"code\":\"0000\"}");
    bool lockedNow = false;
    // Expects a gate with no wrong codes from the ten minutes before the given time; one left over
    // would lock it a step earlier and fail the fourth check.
    auto fiveWrong = [&](CodeGate& gate, std::int64_t at) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(gate.check(wrong, at, &lockedNow), CodeVerdict::Refused);
        EXPECT_EQ(gate.check(wrong, at, &lockedNow), CodeVerdict::LockedOut);
        EXPECT_TRUE(lockedNow);
    };
    // Milliseconds, large enough that the time a year earlier used near the end is still above
    // zero.
    const std::int64_t start = 1'800'000'000'000;
    {
        CodeGate gate("4711", false, kept);
        // Leaves one wrong code in the file, and the gate is gone at the end of the block. The
        // loop below needs that one to reach five.
        EXPECT_EQ(gate.check(wrong, start, &lockedNow), CodeVerdict::Refused);
    }
    struct stat info {};
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::int64_t at = start;
    // Starts at ten minutes and doubles up to 1280. The next would be 2560, which is cut to 1440,
    // a day, and stays there.
    for (const std::int64_t minutes : {10, 20, 40, 80, 160, 320, 640, 1280, 1440, 1440}) {
        SCOPED_TRACE(minutes);
        {
            CodeGate gate("4711", false, kept);  // a start: four more make five
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(gate.check(wrong, at, &lockedNow), CodeVerdict::Refused);
            EXPECT_EQ(gate.check(wrong, at, &lockedNow), CodeVerdict::LockedOut);
            EXPECT_TRUE(lockedNow);
            // An empty text means that the kept file was read and written without complaint.
            EXPECT_EQ(gate.takeProblem(), "");
        }
        CodeGate restarted("4711", false, kept);
        // A gate built afresh from the file refuses the right code in the last millisecond, so
        // both the lock and its length came through the restart.
        EXPECT_EQ(restarted.check(right, at + minutes * MINUTE - 1, &lockedNow), CodeVerdict::LockedOut);
        at += minutes * MINUTE;
        // At the end of the lock-out a wrong code is refused but locks nothing yet. It goes to the
        // file and is what the next round counts from; it also leaves the row of lock-outs
        // unbroken.
        EXPECT_EQ(restarted.check(wrong, at, &lockedNow), CodeVerdict::Refused);  // the first of the next five
    }
    {
        // The right code begins again at ten minutes.
        CodeGate gate("4711", false, kept);
        // Clears the wrong code left by the last round as well as the row of lock-outs. Otherwise
        // fiveWrong() would see the lock one code too early.
        EXPECT_EQ(gate.check(right, at, &lockedNow), CodeVerdict::Accepted);
        fiveWrong(gate, at);
        EXPECT_EQ(gate.lockedUntilMs(), at + 10 * MINUTE);
        // Waiting does not: only the right code does.
        at += 10 * MINUTE + 30LL * 24 * 60 * MINUTE;
        fiveWrong(gate, at);
        EXPECT_EQ(gate.lockedUntilMs(), at + 20 * MINUTE);
        // A clock set back a year never locks for more than a day.
        EXPECT_EQ(gate.check(right, at - 365LL * 24 * 60 * MINUTE, &lockedNow), CodeVerdict::LockedOut);
        EXPECT_EQ(gate.lockedUntilMs(), at - 364LL * 24 * 60 * MINUTE);
    }

    // A kept file others may change, or garbage, is not used, and said.
    ASSERT_EQ(::chmod(kept.c_str(), 0644), 0);
    // The problem is noted while the gate is being built and fetched with takeProblem(). The gate
    // still works without the file, so the right code opens.
    CodeGate open("4711", false, kept);
    EXPECT_NE(open.takeProblem().find("mode 0644"), std::string::npos);
    EXPECT_EQ(open.check(right, at, &lockedNow), CodeVerdict::Accepted);
    writeFile(kept, "lock-outs x\n");
    // The mode is put right again, so that the text is the one thing left to complain of.
    ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
    CodeGate garbage("4711", false, kept);
    EXPECT_NE(garbage.takeProblem().find("not understood"), std::string::npos);
}

class InstallIdTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // Runs first, as inWork() names a place in the folder the base class sets up. The variable
        // then sends the state folder there, before the first installId(), so the test leaves the
        // user's own install id alone.
        TempFolderTest::SetUp();
        ASSERT_EQ(::setenv("XDG_STATE_HOME", inWork("state").c_str(), 1), 0);
    }
};

// Made once, the user's alone, the same in every run; the client id and the
// node id of the topics tell nothing of each other; a client id set in the
// settings is used as it is.
TEST_F(InstallIdTest, KeptFromRunToRunBehindTheClientIdAndTheNodeId)
{
    // Nothing is stored yet, so this call makes the ids along with the file and its folder, whose
    // modes are checked next.
    const InstallId first = installId();
    const std::string file = inWork("state/casa-lookout/install-id");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(inWork("state/casa-lookout").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(first.clientId.size(), std::string("casa-lookout-").size() + 16);
    EXPECT_EQ(first.nodeId.size(), first.clientId.size());
    // The first 13 characters are casa-lookout- in both ids. Only the 16 after them can differ, so
    // those are what is compared.
    EXPECT_NE(first.clientId.substr(13), first.nodeId.substr(13));
    const InstallId again = installId();
    EXPECT_EQ(again.clientId, first.clientId);
    EXPECT_EQ(again.nodeId, first.nodeId);

    writeFile(inConfig("clookout.ini"), "[Interface Unit]\nsHost=127.0.0.1\n");
    // The settings file is given to the owner alone before it is read. It names a host but no
    // client id, so the install's own must be filled in.
    ASSERT_EQ(::chmod(inConfig("clookout.ini").c_str(), 0600), 0);
    const InterfaceUnitSettings settings = readInterfaceUnitSettings();
    EXPECT_EQ(settings.clientId, first.clientId);
    EXPECT_EQ(settings.dashboard.nodeId, first.nodeId);
    for (const auto& [topic, payload] : discoveryMessages(settings, "1.1.0")) {
        EXPECT_EQ(topic.find(first.clientId), std::string::npos);
        // Searches the payloads for the ending alone, which would also find it behind some other
        // beginning.
        EXPECT_EQ(payload.find(first.clientId.substr(13)), std::string::npos);
    }
    // A client id in the settings replaces that one id. The node id still comes from the install,
    // so the topics and the dashboard's entities stay the same.
    writeFile(inConfig("clookout.ini"), "[Interface Unit]\nsHost=127.0.0.1\nsClientId=house-2\n");
    EXPECT_EQ(readInterfaceUnitSettings().clientId, "house-2");
    EXPECT_EQ(readInterfaceUnitSettings().dashboard.nodeId, first.nodeId);

    // A file that is not the user's alone, or holds no id, is made anew, the
    // user's alone: the line says why, and asks the user to mend nothing.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    testing::internal::CaptureStderr();
    const InstallId remade = installId();
    // Compares the whole output, so a second line or a missing line break would fail too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "clookout: the install id " + file + " is made anew: other users can read or change it (mode 0644)\n");
    EXPECT_NE(remade.clientId, first.clientId);
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A further call must give the remade id back, which shows that it was stored and is not made
    // anew each time.
    EXPECT_EQ(installId().clientId, remade.clientId);
}

}  // namespace

// SPDX-License-Identifier: MIT
// What the home's dashboard is told and what it may ask, without a broker:
// the discovery messages against the fields the discovery format documents,
// the alarm panel's states, the commands and their payloads, the code and
// its lock-out, the code file's checks.
#include "platform/interface_unit/dashboard/discovery.h"
#include "platform/interface_unit/dashboard/remote_commands.h"
#include "platform/interface_unit/unit_table.h"
#include "tests/support/temp_folder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <set>

namespace {

InterfaceUnitSettings houseSettings(const std::string& clientId = "casa-lookout")
{
    InterfaceUnitSettings settings;
    settings.host = "127.0.0.1";
    settings.clientId = clientId;
    settings.baseTopic = "casa-lookout";
    settings.dashboard.discovery = true;
    settings.dashboard.discoveryPrefix = "homeassistant";
    return settings;
}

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
    const auto messages = discoveryMessages(houseSettings(), "1.1.0");
    std::set<std::string> uniqueIds, topics;
    std::map<std::string, int> perComponent;
    for (const auto& [topic, payload] : messages) {
        SCOPED_TRACE(topic);
        // <prefix>/<component>/<node id>/<object id>/config
        const QStringList parts = QString::fromStdString(topic).split('/');
        ASSERT_EQ(parts.size(), 5);
        EXPECT_EQ(parts[0], "homeassistant");
        EXPECT_EQ(parts[2], "casa-lookout");
        EXPECT_EQ(parts[4], "config");
        const std::string component = parts[1].toStdString();
        ASSERT_TRUE(schema().count(component)) << component;
        ++perComponent[component];
        EXPECT_TRUE(topics.insert(topic).second);

        const QJsonObject config = parsed(payload);
        EXPECT_TRUE(config["name"].isString());
        ASSERT_TRUE(config["unique_id"].isString());
        EXPECT_TRUE(uniqueIds.insert(config["unique_id"].toString().toStdString()).second);
        for (const auto& [field, type] : schema().at(component))
            EXPECT_EQ(config[QString::fromStdString(field)].type(), type) << field;

        const QJsonObject device = config["device"].toObject();
        EXPECT_EQ(device["identifiers"].toArray(), QJsonArray{"casa_lookout_casa-lookout"});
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
    for (const auto& [topic, payload] : discoveryMessages(houseSettings(), "1.1.0"))
        byObject[QString::fromStdString(topic).section('/', 3, 3).toStdString()] = parsed(payload);
    EXPECT_EQ(byObject["temperature"]["unit_of_measurement"].toString(), QString::fromUtf8("\u00b0F"));
    EXPECT_EQ(byObject["temperature"]["state_class"].toString(), "measurement");
    EXPECT_EQ(byObject["humidity"]["unit_of_measurement"].toString(), "%");
    EXPECT_EQ(byObject["fire"]["device_class"].toString(), "smoke");
    EXPECT_EQ(byObject["panic"]["device_class"].toString(), "safety");
    EXPECT_EQ(byObject["unit"]["device_class"].toString(), "connectivity");
    EXPECT_EQ(byObject["climate"]["modes"].toArray(), (QJsonArray{"off", "heat", "cool"}));
    EXPECT_EQ(byObject["climate"]["min_temp"].toInt(), 50);
    EXPECT_EQ(byObject["climate"]["max_temp"].toInt(), 90);
    EXPECT_EQ(byObject["climate"]["temp_step"].toInt(), 1);
    EXPECT_EQ(byObject["humidifier_control"]["min_humidity"].toInt(), 50);
    EXPECT_EQ(byObject["humidifier_control"]["max_humidity"].toInt(), 90);
    EXPECT_EQ(byObject["alarm"]["code"].toString(), "REMOTE_CODE_TEXT");
    EXPECT_FALSE(byObject["alarm"]["code_arm_required"].toBool());
    EXPECT_TRUE(byObject["alarm"]["code_disarm_required"].toBool());

    InterfaceUnitSettings strict = houseSettings();
    strict.dashboard.codeToArm = true;
    strict.dashboard.discoveryPrefix = "dash";
    for (const auto& [topic, payload] : discoveryMessages(strict, "1.1.0"))
        if (topic == "dash/alarm_control_panel/casa-lookout/alarm/config") {
            EXPECT_TRUE(parsed(payload)["code_arm_required"].toBool());
        }
}

// Every command topic the dashboard is given takes what the dashboard sends.
TEST(Discovery, EveryCommandTopicTakesTheDashboardsPayloads)
{
    int commands = 0;
    for (const auto& [topic, payload] : discoveryMessages(houseSettings(), "1.1.0")) {
        const QJsonObject config = parsed(payload);
        std::vector<std::pair<std::string, std::string>> sent;
        auto topicOf = [&](const char* key) { return config[key].toString().toStdString(); };
        if (config.contains("command_topic")) {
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
        for (const QJsonValue mode : config["modes"].toArray())
            sent.push_back({topicOf("mode_command_topic"), mode.toString().toStdString()});
        if (config.contains("temperature_command_topic"))
            sent.push_back({topicOf("temperature_command_topic"), "72.0"});
        if (config.contains("target_humidity_command_topic"))
            sent.push_back({topicOf("target_humidity_command_topic"), "55"});
        for (const auto& [commandTopic, commandPayload] : sent) {
            ParsedCommand command;
            std::string reason;
            EXPECT_TRUE(parseRemoteCommand("casa-lookout", commandTopic, commandPayload, &command, &reason))
                << commandTopic << " " << commandPayload << ": " << reason;
            ++commands;
        }
    }
    EXPECT_EQ(commands, 2 + 3 + 1 + 2 + 2 + 1 + 2);
}

// Every reading and output of the interface unit's table whose state the
// supervisor publishes has its entity on that topic.
TEST(Discovery, EveryPublishedRowOfTheUnitsTableHasItsEntity)
{
    std::set<std::string> stateTopics;
    for (const auto& [topic, payload] : discoveryMessages(houseSettings(), "1.1.0"))
        stateTopics.insert(parsed(payload)["state_topic"].toString().toStdString());
    for (const UnitReadingRow& row : UNIT_READINGS) {
        const std::string topic = std::string("casa-lookout/") + row.topic;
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

TEST(Discovery, NodeIdsOfTwoClientIdsNeverMeet)
{
    EXPECT_EQ(discoveryNodeId("casa-lookout"), "casa-lookout");
    EXPECT_EQ(discoveryNodeId("house_2"), "house_2");
    const std::string dotted = discoveryNodeId("house.2");
    EXPECT_EQ(dotted.substr(0, 8), "house_2_");
    EXPECT_NE(dotted, discoveryNodeId("house_2"));
    EXPECT_NE(discoveryNodeId("a/b"), discoveryNodeId("a+b"));
    EXPECT_EQ(discoveryNodeId("a/b"), discoveryNodeId("a/b"));  // stable from run to run
    for (const std::string id : {"a/b", "é", "", "x y"}) {
        const std::string node = discoveryNodeId(id);
        EXPECT_FALSE(node.empty());
        EXPECT_EQ(node.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"),
                  std::string::npos)
            << node;
    }
    // Without a base topic there is no state to point at.
    InterfaceUnitSettings bare = houseSettings();
    bare.baseTopic.clear();
    EXPECT_TRUE(discoveryMessages(bare, "1").empty());
}

// A text that must survive into JSON whole.
TEST(Discovery, TopicsWithQuotesStayValidJson)
{
    InterfaceUnitSettings odd = houseSettings("id\"with\\quotes");
    odd.baseTopic = "house \"main\"";
    for (const auto& [topic, payload] : discoveryMessages(odd, "1.1.0")) {
        const QJsonObject config = parsed(payload);
        if (config.contains("state_topic")) {
            EXPECT_TRUE(config["state_topic"].toString().startsWith("house \"main\"/"));
        }
    }
}

SupervisorReport report(std::initializer_list<int> enabled, std::initializer_list<int> delayed)
{
    SupervisorReport r{};
    int i = 0;
    for (const int e : enabled)
        r.zoneEnabled[i++] = static_cast<int16_t>(e);
    i = 0;
    for (const int d : delayed)
        r.zoneDelayed[i++] = static_cast<int16_t>(d);
    std::memcpy(r.setTemperature, "68", 3);
    std::memcpy(r.setHumidity, "50", 3);
    return r;
}

TEST(Discovery, TheAlarmPanelStateFollowsTheZones)
{
    struct Case {
        const char* what;
        SupervisorReport report;
        const char* state;
    };
    std::vector<Case> cases = {
        {"nothing enabled", report({0, 0, 0, 0}, {0, 0, 0, 0}), "disarmed"},
        {"all enabled", report({1, 1, 1, 1}, {0, 1, 0, 0}), "armed_away"},
        {"some enabled", report({1, 0, 1, 0}, {0, 0, 0, 0}), "armed_custom_bypass"},
        {"only delayed (a hand-edited file)", report({0, 0, 0, 0}, {0, 0, 1, 0}), "armed_custom_bypass"},
    };
    Case counting{"a delayed zone counts", report({1, 1, 1, 1}, {0, 0, 1, 0}), "pending"};
    counting.report.zoneTripped[2] = 1;
    cases.push_back(counting);
    Case alarm{"a zone in alarm", report({1, 1, 1, 1}, {0, 0, 1, 0}), "triggered"};
    alarm.report.zoneTripped[2] = 1;
    alarm.report.zoneInAlarm[0] = 1;
    cases.push_back(alarm);
    Case fire{"fire, disarmed", report({0, 0, 0, 0}, {0, 0, 0, 0}), "triggered"};
    fire.report.fireInput = 1;
    cases.push_back(fire);
    Case panic{"panic", report({1, 0, 0, 0}, {0, 0, 0, 0}), "triggered"};
    panic.report.panicInput = 1;
    cases.push_back(panic);
    for (const Case& c : cases)
        EXPECT_EQ(alarmPanelState(c.report), c.state) << c.what;
}

TEST(Discovery, StateTopicsSayTheSettingsAndTheUnitsAction)
{
    SupervisorReport r = report({1, 0, 0, 0}, {1, 0, 0, 0});
    r.zoneTripped[0] = 1;
    r.audibleOn = 1;
    r.temperatureMode = 1;
    r.output[UNIT_HEATING] = 1;
    r.humidityMode = 2;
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
    for (const auto& [topic, payload] : dashboardStateTopics("b", r))
        topics[topic] = payload;
    EXPECT_EQ(topics["b/temperature/action"], "off");
    EXPECT_EQ(topics["b/humidity/power"], "off");
    EXPECT_EQ(topics["b/humidity/action"], "off");
}

// ---- Commands ----

struct CommandCase {
    std::string topic;
    std::string payload;
    bool accepted;
    RemoteCommandKind kind;
    bool lowersGuard;
    std::string field;  // "enabled1=0" ...: what the command sets
};

std::string fieldsOf(const RemoteCommand& c)
{
    std::string out;
    auto add = [&](const std::string& name, int value) {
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
        {"b/set/humidity/target", "90", true, REMOTE_HUMIDITY, false, "point=90"},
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
        SCOPED_TRACE(c.topic + " " + c.payload.substr(0, 60));
        ParsedCommand parsed;
        std::string reason;
        const bool accepted = parseRemoteCommand("b", c.topic, c.payload, &parsed, &reason);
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
         }) {
        ParsedCommand parsed;
        std::string reason;
        ASSERT_TRUE(parseRemoteCommand("b", "b/set/alarm", c.payload, &parsed, &reason)) << c.payload << reason;
        EXPECT_EQ(parsed.hasCode, c.hasCode) << c.payload;
        EXPECT_EQ(parsed.code, c.code) << c.payload;
    }
}

TEST(RemoteCommands, CodesCompareWhole)
{
    EXPECT_TRUE(codesEqual("4711", "4711"));
    EXPECT_FALSE(codesEqual("4712", "4711"));
    EXPECT_FALSE(codesEqual("471", "4711"));
    EXPECT_FALSE(codesEqual("47114711", "4711"));  // the code repeated
    EXPECT_FALSE(codesEqual("", "4711"));
    EXPECT_FALSE(codesEqual("", ""));  // no code set: nothing opens
}

ParsedCommand coded(const std::string& payload)
{
    ParsedCommand parsed;
    std::string reason;
    EXPECT_TRUE(parseRemoteCommand("b", "b/set/alarm", payload, &parsed, &reason)) << reason;
    return parsed;
}

TEST(RemoteCommands, FiveWrongCodesInTenMinutesLockCodedCommandsOutForTen)
{
    CodeGate gate("4711", false);
    const ParsedCommand right = coded("{\"action\":\"DISARM\",\"code\":\"4711\"}");
    const ParsedCommand wrong = coded("{\"action\":\"DISARM\",\"code\":\"0000\"}");
    const ParsedCommand none = coded("DISARM");
    const ParsedCommand arm = coded("ARM_AWAY");
    const std::int64_t minute = 60 * 1000;
    bool lockedNow = false;

    EXPECT_EQ(gate.check(arm, 0, &lockedNow), CodeVerdict::Accepted);
    EXPECT_EQ(gate.check(right, 0, &lockedNow), CodeVerdict::Accepted);
    // Four wrong in ten minutes, then one more after the first has aged out.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(gate.check(i % 2 ? none : wrong, i * minute, &lockedNow), CodeVerdict::Refused);
    EXPECT_EQ(gate.check(wrong, 10 * minute, &lockedNow), CodeVerdict::Refused);
    EXPECT_FALSE(lockedNow);
    // The fifth within ten minutes locks.
    EXPECT_EQ(gate.check(wrong, 10 * minute + 1, &lockedNow), CodeVerdict::LockedOut);
    EXPECT_TRUE(lockedNow);
    // Even the right code, once only told.
    EXPECT_EQ(gate.check(right, 15 * minute, &lockedNow), CodeVerdict::LockedOut);
    EXPECT_FALSE(lockedNow);
    // Arming needs no code and stays open.
    EXPECT_EQ(gate.check(arm, 15 * minute, &lockedNow), CodeVerdict::Accepted);
    EXPECT_EQ(gate.check(right, 20 * minute + 1, &lockedNow), CodeVerdict::Accepted);

    CodeGate strict("4711", true);
    EXPECT_EQ(strict.check(arm, 0, &lockedNow), CodeVerdict::Refused);
    EXPECT_EQ(strict.check(coded("{\"action\":\"ARM_AWAY\",\"code\":\"4711\"}"), 0, &lockedNow), CodeVerdict::Accepted);

    CodeGate noCode("", false);
    EXPECT_EQ(noCode.check(coded("{\"action\":\"DISARM\",\"code\":\"\"}"), 0, &lockedNow), CodeVerdict::Refused);
}

class CodeFile : public TempFolderTest {};

TEST_F(CodeFile, OnlyAFileOfTheUsersOwnThatNobodyElseReads)
{
    const std::string path = inWork("code");
    writeFile(path, "4711\nsecond line\n");
    struct Case {
        mode_t mode;
        bool used;
    };
    for (const Case& c : std::vector<Case>{{0600, true}, {0400, true}, {0640, false}, {0604, false}, {0620, false}}) {
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        std::string reason;
        const std::string code = readCodeFile(path, &reason);
        EXPECT_EQ(code, c.used ? "4711" : "") << std::oct << c.mode;
        EXPECT_EQ(reason.empty(), c.used) << reason;
        if (!c.used) {
            EXPECT_NE(reason.find("chmod 600"), std::string::npos) << reason;
        }
    }
    std::string reason;
    EXPECT_EQ(readCodeFile(inWork("missing"), &reason), "");
    EXPECT_NE(reason.find("cannot be opened"), std::string::npos);
    EXPECT_EQ(readCodeFile(inWork(""), &reason), "");
    EXPECT_NE(reason.find("not a regular file"), std::string::npos) << reason;
    writeFile(path, "\nsecond\n");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(readCodeFile(path, &reason), "");
    EXPECT_NE(reason.find("empty"), std::string::npos);
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "platform/interface_unit/dashboard/discovery.h"

#include "platform/interface_unit/unit_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

namespace {

// Only 1 counts as on: 0 and a flag with no value, such as -1, both go out as "off". The words are
// the ones the entities declare as payload_on and payload_off, so a change here has to be made
// there too.
std::string onOff(int16_t flag)
{
    return flag == 1 ? "on" : "off";
}

// What a dashboard reads for no value (its own word): a mode or a set point
// of a hand-edited settings file that the panel shows as none.
const char* const NO_VALUE = "None";

// A set point of the monitor state (two characters at most) as the dialog
// lists it, or no target when the dialog has no such item.
std::string target(const char* text, SetPointRange range)
{
    // Compares with '0' and '9' directly, so a blank or the end of the text is no digit. For an
    // empty text the first test already fails and text[1] is not read.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!digit(text[0]) || !digit(text[1]))
        return NO_VALUE;
    // "72" gives 7 * 10 + 2 = 72, which lies within 50 to 90 and goes out as "72"; "45" is a
    // number but below the lowest temperature, so it becomes NO_VALUE.
    const int value = (text[0] - '0') * 10 + (text[1] - '0');
    if (value < range.lowest || value > range.highest)
        return NO_VALUE;
    return std::string(text, 2);
}

// The range test keeps a mode from a hand-edited file from indexing past the three names. With the
// temperature names, 1 gives "heat", while 3 or -1 gives NO_VALUE.
std::string modeName(int16_t mode, const char* const (&names)[3])
{
    return mode >= 0 && mode <= 2 ? names[mode] : NO_VALUE;
}

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QJsonArray textList(std::initializer_list<const char*> values)
{
    QJsonArray out;
    for (const char* value : values)
        out.append(QString::fromUtf8(value));
    return out;
}

// One entity on its way to a config message: component and objectId become parts of its topic
// (configTopic), config its JSON payload. entities() fills in what is special to the entity,
// discoveryMessages() adds what all of them share.
struct Entity {
    std::string component;
    std::string objectId;
    QJsonObject config;
};

}  // namespace

// The tests run from the most urgent state down, and the first that holds wins. With zones 1 and 2
// enabled and guarding the answer is "armed_custom_bypass"; once one of them counts down it is
// "pending", and with the house in alarm "triggered", whatever the zones say.
std::string alarmPanelState(const SupervisorReport& report)
{
    bool counting = false;
    int enabled = 0;
    int guarding = 0;
    for (int zone = 0; zone < 4; ++zone) {
        counting = counting || report.zoneCounting[zone] == 1;
        enabled += report.zoneEnabled[zone] == 1;
        guarding += report.zoneGuarding[zone] == 1;
    }
    if (report.houseInAlarm == 1)
        return "triggered";
    if (counting)
        return "pending";
    // Guarding decides here, not enabled: zones that are enabled while none of them guards yet
    // still read as disarmed.
    if (guarding == 0)
        return "disarmed";
    // Once something guards, the number of enabled zones tells a full arming from a partial one:
    // all four give "armed_away", one to three "armed_custom_bypass".
    return enabled == 4 ? "armed_away" : "armed_custom_bypass";
}

// Turns one report into the full list of state topics, with no memory of what was published
// before. The names after the base must stay equal to the state topics that entities() announces,
// or an entity would listen where nothing arrives.
std::vector<TopicPayload> dashboardStateTopics(const std::string& base, const SupervisorReport& report)
{
    std::vector<TopicPayload> topics;
    if (base.empty())
        return topics;
    auto add = [&](const std::string& name, const std::string& payload) {
        topics.emplace_back(base + "/" + name, payload);
    };
    for (const UnitReadingRow& row : UNIT_READINGS) {
        if (row.state != UnitState::ZoneLamp)
            continue;
        // The row's distance from UNIT_ZONE1 is the index into the report's zone arrays, so the
        // ids of the zone lamps have to follow one another in zone order: UNIT_ZONE1 gives 0, the
        // next id 1.
        const int zone = row.id - UNIT_ZONE1;
        const std::string prefix = std::string(row.topic) + "/";
        add(prefix + "enabled", onOff(report.zoneEnabled[zone]));
        add(prefix + "delayed", onOff(report.zoneDelayed[zone]));
        add(prefix + "tripped", onOff(report.zoneTripped[zone]));
        add(prefix + "alarm", onOff(report.zoneInAlarm[zone]));
    }
    add("alarm", alarmPanelState(report));
    // The state of the "unit" entity, which declares these two words as its payloads. It tells of
    // the interface unit, while the "/status" topic in discoveryMessages() tells whether the
    // entities are available at all.
    add("unit", report.unitNotResponding == 1 ? "offline" : "online");
    add("audible/setting", onOff(report.audibleOn));

    add("temperature/target", target(report.setTemperature, TEMPERATURE_SET_POINTS));
    add("temperature/mode", modeName(report.temperatureMode, TEMPERATURE_MODE_NAMES));
    std::string action = "idle";
    // A running output comes before the mode: with the mode at 0 and the heating output still on,
    // the action is "heating". "off" is said only when neither output runs, and "idle" is what
    // remains.
    if (report.output[UNIT_HEATING] == 1)
        action = "heating";
    else if (report.output[UNIT_COOLING] == 1)
        action = "cooling";
    else if (report.temperatureMode == 0)
        action = "off";
    add("temperature/action", action);

    const bool humidityMode = report.humidityMode >= 0 && report.humidityMode <= 2;
    add("humidity/target", target(report.setHumidity, HUMIDITY_SET_POINTS));
    add("humidity/mode", modeName(report.humidityMode, HUMIDITY_MODE_NAMES));
    // The humidifier entity has its switch and its mode on separate topics, so one stored mode
    // feeds both: mode 2 gives power "on" and mode "controlled", mode 0 gives "off" twice, and a
    // mode outside 0 to 2 gives NO_VALUE twice.
    add("humidity/power", !humidityMode ? NO_VALUE : report.humidityMode == 0 ? "off" : "on");
    // As with the temperature, a running humidifier is reported whatever the mode; a mode outside
    // the list with the output off counts as "idle".
    add("humidity/action", report.output[UNIT_HUMIDIFIER] == 1 ? "humidifying"
                           : report.humidityMode == 0          ? "off"
                                                               : "idle");
    return topics;
}

namespace {

// Builds the entity list both discoveryMessages() and discoveryRemovals() walk, so an entity added
// here is announced and removed alike. State topics lie under the base topic, command topics under
// its "set/", where parseRemoteCommand() looks for them.
std::vector<Entity> entities(const InterfaceUnitSettings& settings)
{
    const std::string base = settings.baseTopic + "/";
    const std::string set = base + "set/";
    std::vector<Entity> list;
    // The reference returned points into the vector, and the next call may move its elements. Each
    // entity therefore has to be filled in completely before another one is added; a reference
    // kept past that point would dangle.
    auto entity = [&](const char* component, const std::string& objectId, const std::string& name) -> QJsonObject& {
        list.push_back({component, objectId, QJsonObject()});
        list.back().config["name"] = text(name);
        return list.back().config;
    };
    auto binary = [&](const std::string& objectId, const std::string& name, const std::string& topic,
                      const char* deviceClass) {
        QJsonObject& json = entity("binary_sensor", objectId, name);
        json["state_topic"] = text(base + topic);
        json["payload_on"] = "on";
        json["payload_off"] = "off";
        // A null device class leaves the key out of the JSON altogether instead of sending an
        // empty one.
        if (deviceClass)
            json["device_class"] = deviceClass;
    };

    // The readings and outputs of the interface unit's table, each on the
    // state topic the table gives it, as the table announces it.
    for (const UnitReadingRow& row : UNIT_READINGS) {
        const UnitAnnouncement& announced = row.announced;
        const std::string topic = row.topic;
        switch (row.state) {
        case UnitState::Digits: {
            QJsonObject& json = entity("sensor", topic, announced.name);
            json["state_topic"] = text(base + topic);
            if (announced.deviceClass)
                json["device_class"] = announced.deviceClass;
            json["state_class"] = "measurement";
            if (announced.unit)
                json["unit_of_measurement"] = QString::fromUtf8(announced.unit);
            break;
        }
        case UnitState::ZoneLamp:
            // A zone lamp becomes two sensors, on the "tripped" and "alarm" topics that
            // dashboardStateTopics() adds for the zone. For a row with the topic "zone1" the
            // object ids are "zone1_tripped" and "zone1_alarm". Only the alarm one carries the
            // table's device class.
            binary(topic + "_tripped", std::string(announced.name) + " tripped", topic + "/tripped", nullptr);
            binary(topic + "_alarm", std::string(announced.name) + " in alarm", topic + "/alarm",
                   announced.deviceClass);
            break;
        case UnitState::OnOff: binary(topic, announced.name, topic, announced.deviceClass); break;
        case UnitState::None: break;
        }
    }
    for (const UnitOutputRow& row : UNIT_OUTPUTS)
        binary(row.topic, row.announced.name, row.topic, row.announced.deviceClass);

    QJsonObject& unit = entity("binary_sensor", "unit", "Interface unit");
    unit["state_topic"] = text(base + "unit");
    unit["payload_on"] = "online";
    unit["payload_off"] = "offline";
    unit["device_class"] = "connectivity";
    unit["entity_category"] = "diagnostic";

    // The code is checked by the supervisor, not by the dashboard: the
    // dashboard asks for it and sends it with the command.
    QJsonObject& alarm = entity("alarm_control_panel", "alarm", "Alarm");
    alarm["state_topic"] = text(base + "alarm");
    alarm["command_topic"] = text(set + "alarm");
    // The code as a JSON value: a quote in it cannot break the payload, and
    // no code at all is null.
    alarm["command_template"] = "{\"action\":\"{{ action }}\",\"code\":{{ code | tojson }}}";
    alarm["code"] = "REMOTE_CODE_TEXT";
    alarm["code_arm_required"] = settings.dashboard.codeToArm;
    // Not a setting: parseRemoteCommand() marks DISARM as lowering the guard, and
    // CodeGate::check() then wants the code whatever codeToArm says.
    alarm["code_disarm_required"] = true;
    // These two words reach parseRemoteCommand() through the template's action, and it takes no
    // others for the alarm; it compares them in lower case.
    alarm["payload_arm_away"] = "ARM_AWAY";
    alarm["payload_disarm"] = "DISARM";
    alarm["supported_features"] = textList({"arm_away"});

    QJsonObject& climate = entity("climate", "climate", "Heating and cooling");
    climate["modes"] = textList({TEMPERATURE_MODE_NAMES[0], TEMPERATURE_MODE_NAMES[1], TEMPERATURE_MODE_NAMES[2]});
    climate["mode_state_topic"] = text(base + "temperature/mode");
    climate["mode_command_topic"] = text(set + "temperature/mode");
    climate["temperature_state_topic"] = text(base + "temperature/target");
    climate["temperature_command_topic"] = text(set + "temperature/target");
    climate["current_temperature_topic"] = text(base + "temperature");
    climate["action_topic"] = text(base + "temperature/action");
    // The same range that wholeNumber() holds the command to, so the dashboard offers no target
    // that would then be refused. The step of 1 goes with it, as fractions are refused.
    climate["min_temp"] = TEMPERATURE_SET_POINTS.lowest;
    climate["max_temp"] = TEMPERATURE_SET_POINTS.highest;
    climate["temp_step"] = 1;
    climate["precision"] = 1.0;
    climate["temperature_unit"] = "F";

    // Switch and mode are two controls over one setting: power "on" is taken as mode 2, "off" as
    // mode 0, and the mode topic chooses between "on" and "controlled".
    QJsonObject& humidifier = entity("humidifier", "humidifier_control", "Humidity control");
    humidifier["device_class"] = "humidifier";
    humidifier["state_topic"] = text(base + "humidity/power");
    humidifier["command_topic"] = text(set + "humidity/power");
    humidifier["payload_on"] = "on";
    humidifier["payload_off"] = "off";
    humidifier["target_humidity_state_topic"] = text(base + "humidity/target");
    humidifier["target_humidity_command_topic"] = text(set + "humidity/target");
    humidifier["mode_state_topic"] = text(base + "humidity/mode");
    // "off" is the entity's own state, not one of its modes.
    humidifier["mode_state_template"] = QStringLiteral("{{ value if value in ['%1', '%2'] else 'None' }}")
                                            .arg(HUMIDITY_MODE_NAMES[1], HUMIDITY_MODE_NAMES[2]);
    humidifier["mode_command_topic"] = text(set + "humidity/mode");
    humidifier["modes"] = textList({HUMIDITY_MODE_NAMES[1], HUMIDITY_MODE_NAMES[2]});
    humidifier["current_humidity_topic"] = text(base + "humidity");
    humidifier["action_topic"] = text(base + "humidity/action");
    humidifier["min_humidity"] = HUMIDITY_SET_POINTS.lowest;
    humidifier["max_humidity"] = HUMIDITY_SET_POINTS.highest;

    // The View Settings dialog's Audible Mode: what the status panel and the
    // dialog show; the audible output follows the external input.
    QJsonObject& audible = entity("switch", "audible_setting", "Audible Mode");
    audible["state_topic"] = text(base + "audible/setting");
    audible["command_topic"] = text(set + "audible");
    audible["payload_on"] = "on";
    audible["payload_off"] = "off";
    audible["state_on"] = "on";
    audible["state_off"] = "off";
    return list;
}

// For example "homeassistant/climate/NODE/climate/config", where NODE is the node id. Prefix, node
// id and object id make up the address of a retained message, so changing one of them leaves the
// earlier message standing until it is removed under the old settings.
std::string configTopic(const InterfaceUnitSettings& settings, const Entity& entity)
{
    const std::string& prefix =
        settings.dashboard.discoveryPrefix.empty() ? std::string("homeassistant") : settings.dashboard.discoveryPrefix;
    return prefix + "/" + entity.component + "/" + settings.dashboard.nodeId + "/" + entity.objectId + "/config";
}

// Without a base topic the entities would have no state topics, and without a node id the config
// topics would have an empty level; either one missing means nothing is announced or removed.
bool announced(const InterfaceUnitSettings& settings)
{
    return !settings.baseTopic.empty() && !settings.dashboard.nodeId.empty();
}

}  // namespace

std::vector<TopicPayload> discoveryMessages(const InterfaceUnitSettings& settings, const std::string& version)
{
    std::vector<TopicPayload> messages;
    if (!announced(settings))
        return messages;
    const std::string& node = settings.dashboard.nodeId;
    // Repeated in each config message: the shared identifier is what lets the dashboard gather the
    // entities under one device.
    const QJsonObject device{
        {"identifiers", QJsonArray{text("casa_lookout_" + node)}},
        {"name", "Casa Lookout"},
        {"manufacturer", "Casa Lookout"},
        {"model", "Casa Lookout house supervisor"},
        {"sw_version", text(version)},
    };
    const QJsonArray availability{QJsonObject{
        {"topic", text(settings.baseTopic + "/status")},
        {"payload_available", "online"},
        {"payload_not_available", "offline"},
    }};
    for (Entity& entity : entities(settings)) {
        // The node id in front keeps the entities of two installs on one broker apart, as their
        // object ids are the same.
        entity.config["unique_id"] = text(node + "_" + entity.objectId);
        entity.config["availability"] = availability;
        entity.config["device"] = device;
        messages.emplace_back(configTopic(settings, entity),
                              QJsonDocument(entity.config).toJson(QJsonDocument::Compact).toStdString());
    }
    return messages;
}

// Builds its topics from the same list and the same configTopic() as the announcement. To take
// back what was announced it needs the prefix and node id in force at that time, not newly changed
// ones.
std::vector<TopicPayload> discoveryRemovals(const InterfaceUnitSettings& settings)
{
    std::vector<TopicPayload> removals;
    if (!announced(settings))
        return removals;
    for (const Entity& entity : entities(settings))
        removals.emplace_back(configTopic(settings, entity), std::string());
    return removals;
}

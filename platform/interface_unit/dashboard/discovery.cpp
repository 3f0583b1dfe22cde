// SPDX-License-Identifier: MIT
#include "platform/interface_unit/dashboard/discovery.h"

#include "platform/interface_unit/unit_table.h"

#include <cstdint>
#include <cstdio>

namespace {

std::string onOff(int16_t flag)
{
    return flag == 1 ? "on" : "off";
}

// A digit text of the monitor state as it is held (two characters at most).
std::string digits(const char* text)
{
    std::string out;
    for (int i = 0; i < 2 && text[i] != '\0'; ++i)
        out += text[i];
    return out;
}

std::string temperatureModeName(int16_t mode)
{
    switch (mode) {
    case 0: return "off";
    case 1: return "heat";
    case 2: return "cool";
    default: return std::to_string(mode);  // a hand-edited file: said as it is
    }
}

std::string humidityModeName(int16_t mode)
{
    switch (mode) {
    case 0: return "off";
    case 1: return "on";
    case 2: return "controlled";
    default: return std::to_string(mode);
    }
}

// A JSON string literal.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A JSON object written member by member, in the order given.
class Json {
public:
    Json& text(const std::string& key, const std::string& value) { return raw(key, quoted(value)); }
    Json& number(const std::string& key, int value) { return raw(key, std::to_string(value)); }
    Json& flag(const std::string& key, bool value) { return raw(key, value ? "true" : "false"); }
    Json& list(const std::string& key, const std::vector<std::string>& values)
    {
        std::string out = "[";
        for (std::size_t i = 0; i < values.size(); ++i)
            out += (i ? "," : "") + quoted(values[i]);
        return raw(key, out + "]");
    }
    Json& raw(const std::string& key, const std::string& json)
    {
        body_ += (body_.empty() ? "" : ",") + quoted(key) + ":" + json;
        return *this;
    }
    std::string str() const { return "{" + body_ + "}"; }

private:
    std::string body_;
};

// FNV-1a, 32 bits: a fingerprint, not a secret.
std::uint32_t fingerprint(const std::string& text)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

struct Entity {
    std::string component;
    std::string objectId;
    Json config;
};

}  // namespace

std::string alarmPanelState(const SupervisorReport& report)
{
    bool anyAlarm = report.fireInput == 1 || report.panicInput == 1;
    bool counting = false;
    int enabled = 0;
    int guarded = 0;
    for (int zone = 0; zone < 4; ++zone) {
        anyAlarm = anyAlarm || report.zoneInAlarm[zone] == 1;
        counting = counting || (report.zoneTripped[zone] == 1 && report.zoneDelayed[zone] == 1);
        enabled += report.zoneEnabled[zone] == 1;
        guarded += report.zoneEnabled[zone] == 1 || report.zoneDelayed[zone] == 1;
    }
    if (anyAlarm)
        return "triggered";
    if (counting)
        return "pending";
    if (guarded == 0)
        return "disarmed";
    return enabled == 4 ? "armed_away" : "armed_custom_bypass";
}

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
        const int zone = row.id - UNIT_ZONE1;
        const std::string prefix = std::string(row.topic) + "/";
        add(prefix + "enabled", onOff(report.zoneEnabled[zone]));
        add(prefix + "delayed", onOff(report.zoneDelayed[zone]));
        add(prefix + "tripped", onOff(report.zoneTripped[zone]));
        add(prefix + "alarm", onOff(report.zoneInAlarm[zone]));
    }
    add("alarm", alarmPanelState(report));
    add("unit", report.unitNotResponding == 1 ? "offline" : "online");
    add("audible/setting", onOff(report.audibleOn));

    add("temperature/target", digits(report.setTemperature));
    add("temperature/mode", temperatureModeName(report.temperatureMode));
    std::string action = "idle";
    if (report.output[UNIT_HEATING] == 1)
        action = "heating";
    else if (report.output[UNIT_COOLING] == 1)
        action = "cooling";
    else if (report.temperatureMode == 0)
        action = "off";
    add("temperature/action", action);

    add("humidity/target", digits(report.setHumidity));
    add("humidity/mode", humidityModeName(report.humidityMode));
    add("humidity/power", report.humidityMode == 0 ? "off" : "on");
    add("humidity/action", report.output[UNIT_HUMIDIFIER] == 1 ? "humidifying"
                           : report.humidityMode == 0          ? "off"
                                                               : "idle");
    return topics;
}

std::string discoveryNodeId(const std::string& clientId)
{
    std::string node;
    bool replaced = clientId.empty();
    for (const char c : clientId) {
        const bool allowed =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        node += allowed ? c : '_';
        replaced = replaced || !allowed;
    }
    if (replaced) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "_%08x", static_cast<unsigned>(fingerprint(clientId)));
        node += tail;
    }
    return node;
}

namespace {

// What the dashboard makes of a reading or an output beyond the table: its
// name, device class and unit.  Not here: the table's label, no class.
struct Look {
    int id;
    bool output;
    const char* name;
    const char* deviceClass;
    const char* unit;
};

constexpr Look LOOKS[] = {
    {UNIT_TEMPERATURE, false, "Temperature", "temperature", "\u00b0F"},
    {UNIT_HUMIDITY, false, "Humidity", "humidity", "%"},
    {UNIT_FIRE, false, "Fire", "smoke", nullptr},
    {UNIT_PANIC, false, "Panic", "safety", nullptr},
    {UNIT_AUDIBLE, true, "Audible alarm sounding", "sound", nullptr},
};

const Look& lookOf(UnitReading id)
{
    static constexpr Look none{-1, false, nullptr, nullptr, nullptr};
    for (const Look& look : LOOKS)
        if (!look.output && look.id == id)
            return look;
    return none;
}

const Look& lookOf(UnitOutput id)
{
    static constexpr Look none{-1, true, nullptr, nullptr, nullptr};
    for (const Look& look : LOOKS)
        if (look.output && look.id == id)
            return look;
    return none;
}

std::vector<Entity> entities(const InterfaceUnitSettings& settings)
{
    const std::string base = settings.baseTopic + "/";
    const std::string set = base + "set/";
    std::vector<Entity> list;
    auto sensor = [&](const std::string& component, const std::string& objectId, const std::string& name) -> Json& {
        list.push_back({component, objectId, Json()});
        list.back().config.text("name", name);
        return list.back().config;
    };
    auto binary = [&](const std::string& objectId, const std::string& name, const std::string& topic,
                      const std::string& deviceClass) -> Json& {
        Json& json = sensor("binary_sensor", objectId, name)
                         .text("state_topic", base + topic)
                         .text("payload_on", "on")
                         .text("payload_off", "off");
        if (!deviceClass.empty())
            json.text("device_class", deviceClass);
        return json;
    };

    // The readings and outputs of the interface unit's table, each on the
    // state topic the table gives it.
    for (const UnitReadingRow& row : UNIT_READINGS) {
        const Look& look = lookOf(row.id);
        const std::string topic = row.topic;
        const std::string name = look.name ? look.name : row.label;
        switch (row.state) {
        case UnitState::Digits: {
            Json& json = sensor("sensor", topic, name).text("state_topic", base + topic);
            if (look.deviceClass)
                json.text("device_class", look.deviceClass);
            json.text("state_class", "measurement");
            if (look.unit)
                json.text("unit_of_measurement", look.unit);
            break;
        }
        case UnitState::ZoneLamp: {
            // "Zone 1 tripped", and the same zone "in alarm".
            std::string zone = row.label;
            const std::string tripped = " tripped";
            if (zone.size() > tripped.size() &&
                zone.compare(zone.size() - tripped.size(), tripped.size(), tripped) == 0)
                zone.resize(zone.size() - tripped.size());
            binary(topic + "_tripped", zone + " tripped", topic + "/tripped", "");
            binary(topic + "_alarm", zone + " in alarm", topic + "/alarm", "safety");
            break;
        }
        case UnitState::OnOff: binary(topic, name, topic, look.deviceClass ? look.deviceClass : ""); break;
        case UnitState::None: break;
        }
    }
    for (const UnitOutputRow& row : UNIT_OUTPUTS) {
        const Look& look = lookOf(row.id);
        binary(row.topic, look.name ? look.name : row.label, row.topic,
               look.deviceClass ? look.deviceClass : "running");
    }
    sensor("binary_sensor", "unit", "Interface unit")
        .text("state_topic", base + "unit")
        .text("payload_on", "online")
        .text("payload_off", "offline")
        .text("device_class", "connectivity")
        .text("entity_category", "diagnostic");

    // The code is checked by the supervisor, not by the dashboard: the
    // dashboard asks for it and sends it with the command.
    sensor("alarm_control_panel", "alarm", "Alarm")
        .text("state_topic", base + "alarm")
        .text("command_topic", set + "alarm")
        // The code as a JSON value: a quote in it cannot break the payload,
        // and no code at all is null.
        .text("command_template", "{\"action\":\"{{ action }}\",\"code\":{{ code | tojson }}}")
        .text("code", "REMOTE_CODE_TEXT")
        .flag("code_arm_required", settings.dashboard.codeToArm)
        .flag("code_disarm_required", true)
        .text("payload_arm_away", "ARM_AWAY")
        .text("payload_disarm", "DISARM")
        .list("supported_features", {"arm_away"});

    sensor("climate", "climate", "Heating and cooling")
        .list("modes", {"off", "heat", "cool"})
        .text("mode_state_topic", base + "temperature/mode")
        .text("mode_command_topic", set + "temperature/mode")
        .text("temperature_state_topic", base + "temperature/target")
        .text("temperature_command_topic", set + "temperature/target")
        .text("current_temperature_topic", base + "temperature")
        .text("action_topic", base + "temperature/action")
        .number("min_temp", 50)
        .number("max_temp", 90)
        .number("temp_step", 1)
        .raw("precision", "1.0")
        .text("temperature_unit", "F");

    sensor("humidifier", "humidifier_control", "Humidity control")
        .text("device_class", "humidifier")
        .text("state_topic", base + "humidity/power")
        .text("command_topic", set + "humidity/power")
        .text("payload_on", "on")
        .text("payload_off", "off")
        .text("target_humidity_state_topic", base + "humidity/target")
        .text("target_humidity_command_topic", set + "humidity/target")
        .text("mode_state_topic", base + "humidity/mode")
        // "off" is the entity's own state, not one of its modes.
        .text("mode_state_template", "{{ value if value in ['on', 'controlled'] else 'None' }}")
        .text("mode_command_topic", set + "humidity/mode")
        .list("modes", {"on", "controlled"})
        .text("current_humidity_topic", base + "humidity")
        .text("action_topic", base + "humidity/action")
        .number("min_humidity", 50)
        .number("max_humidity", 90);

    sensor("switch", "audible_setting", "Audible alarm")
        .text("state_topic", base + "audible/setting")
        .text("command_topic", set + "audible")
        .text("payload_on", "on")
        .text("payload_off", "off")
        .text("state_on", "on")
        .text("state_off", "off");
    return list;
}

std::string configTopic(const InterfaceUnitSettings& settings, const std::string& node, const Entity& entity)
{
    const std::string& prefix =
        settings.dashboard.discoveryPrefix.empty() ? std::string("homeassistant") : settings.dashboard.discoveryPrefix;
    return prefix + "/" + entity.component + "/" + node + "/" + entity.objectId + "/config";
}

}  // namespace

std::vector<TopicPayload> discoveryMessages(const InterfaceUnitSettings& settings, const std::string& version)
{
    std::vector<TopicPayload> messages;
    if (settings.baseTopic.empty())
        return messages;
    const std::string node = discoveryNodeId(settings.clientId);
    const std::string device = Json()
                                   .list("identifiers", {"casa_lookout_" + node})
                                   .text("name", "Casa Lookout")
                                   .text("manufacturer", "Casa Lookout")
                                   .text("model", "Casa Lookout house supervisor")
                                   .text("sw_version", version)
                                   .str();
    const std::string availability = "[" +
                                     Json()
                                         .text("topic", settings.baseTopic + "/status")
                                         .text("payload_available", "online")
                                         .text("payload_not_available", "offline")
                                         .str() +
                                     "]";
    for (Entity& entity : entities(settings)) {
        entity.config.text("unique_id", node + "_" + entity.objectId)
            .raw("availability", availability)
            .raw("device", device);
        messages.emplace_back(configTopic(settings, node, entity), entity.config.str());
    }
    return messages;
}

std::vector<TopicPayload> discoveryRemovals(const InterfaceUnitSettings& settings)
{
    std::vector<TopicPayload> removals;
    if (settings.baseTopic.empty())
        return removals;
    const std::string node = discoveryNodeId(settings.clientId);
    for (const Entity& entity : entities(settings))
        removals.emplace_back(configTopic(settings, node, entity), std::string());
    return removals;
}

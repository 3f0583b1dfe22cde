// SPDX-License-Identifier: MIT
#include "platform/interface_unit/interface_unit_settings.h"

#include "platform/file_names.h"
#include "platform/interface_unit/install_id.h"
#include "platform/interface_unit/unit_table.h"
#include "platform/profile_batch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* const SETTINGS_FILE = "clookout.ini";
const char* const SECTION = "Interface Unit";

// Room for a long topic with a JSON template.
constexpr int VALUE_SIZE = 1024;

// The value of a key, or the default when it is missing.  A value longer
// than VALUE_SIZE - 1 bytes or holding a zero byte is refused, with a line on
// stderr, and counts as missing: cut short, it could name another topic or
// another host.
std::string readText(const char* key, const char* defaultValue = "")
{
    char buffer[VALUE_SIZE + 1];  // one byte more, to see a value too long
    const int length = GetPrivateProfileString(SECTION, key, defaultValue, buffer, sizeof buffer, SETTINGS_FILE);
    const std::string value(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
    const char* problem = nullptr;
    if (value.size() >= static_cast<std::size_t>(VALUE_SIZE))
        problem = "is longer than 1023 bytes";
    else if (value.find('\0') != std::string::npos)
        problem = "holds a zero byte";
    if (!problem)
        return value;
    std::fprintf(stderr, "clookout: [%s] %s: the value %s; it is not used\n", SECTION, key, problem);
    return defaultValue;
}

bool readFlag(const char* key)
{
    return GetPrivateProfileInt(SECTION, key, 0, SETTINGS_FILE) == 1;
}

// A whole number between low and high; anything else keeps the default, with
// a line on stderr.
int readNumber(const char* key, int defaultValue, long low, long high)
{
    const std::string text = readText(key);
    if (text.empty())
        return defaultValue;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        std::fprintf(stderr, "clookout: [%s] %s=%s is not a number from %ld to %ld; %d is used\n", SECTION, key,
                     text.c_str(), low, high, defaultValue);
        return defaultValue;
    }
    return static_cast<int>(value);
}

// "a|b|c" into its parts, blanks around each part removed.
std::vector<std::string> parts(const std::string& value)
{
    std::vector<std::string> out;
    std::string::size_type at = 0;
    while (true) {
        const auto bar = value.find('|', at);
        std::string part = value.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        const auto first = part.find_first_not_of(" \t");
        const auto last = part.find_last_not_of(" \t");
        out.push_back(first == std::string::npos ? std::string() : part.substr(first, last - first + 1));
        if (bar == std::string::npos)
            break;
        at = bar + 1;
    }
    return out;
}

std::string part(const std::vector<std::string>& list, std::size_t index, const std::string& defaultValue = "")
{
    return index < list.size() && !list[index].empty() ? list[index] : defaultValue;
}

// A topic the supervisor subscribes or publishes to must name one topic:
// wildcards would mix up the readings of several devices.
std::string checkedTopic(const char* key, const std::string& topic)
{
    if (topic.find_first_of("+#") != std::string::npos) {
        std::fprintf(stderr, "clookout: [%s] %s: the topic \"%s\" has a wildcard (+ or #); it is not used\n", SECTION,
                     key, topic.c_str());
        return std::string();
    }
    return topic;
}

UnitSource readSource(const char* key)
{
    const auto list = parts(readText(key));
    UnitSource source;
    source.topic = checkedTopic(key, part(list, 0));
    source.field = part(list, 1);
    source.match = part(list, 2);
    source.otherMatch = part(list, 3);
    return source;
}

UnitTarget readTarget(const char* key, const char* retainKey)
{
    const auto list = parts(readText(key));
    UnitTarget target;
    target.topic = checkedTopic(key, part(list, 0));
    target.onPayload = part(list, 1, "ON");
    target.offPayload = part(list, 2, "OFF");
    target.retain = readFlag(retainKey);
    return target;
}

}  // namespace

InterfaceUnitSettings readInterfaceUnitSettings()
{
    InterfaceUnitSettings s;
    // One reading of the file for all its keys, and for the check of who may
    // change it.
    BeginProfileBatch(SETTINGS_FILE);
    s.host = readText("sHost");
    if (s.host.empty()) {
        EndProfileBatch(SETTINGS_FILE);
        return s;
    }
    // Whoever can change the section can send the supervisor to a broker of
    // their own and have it read any file of the user's as its password, so
    // a file others may change is not used (as ssh does with its own).
    if (const std::string problem = profileFileOpenToOthers(SETTINGS_FILE); !problem.empty()) {
        EndProfileBatch(SETTINGS_FILE);
        std::fprintf(stderr,
                     "clookout: [%s] of %s is not used, as others could change it: %s; the fixed readings are used\n",
                     SECTION, SETTINGS_FILE, problem.c_str());
        return InterfaceUnitSettings();
    }
    s.port = readNumber("iPort", 1883, 1, 65535);
    // Neither the client id nor the node id of the discovery topics can be
    // read from the topics: a client that logged in with the supervisor's
    // client id would end its session.  A client id set here is used as it is.
    const InstallId install = installId();
    s.clientId = readText("sClientId");
    if (s.clientId.empty())
        s.clientId = install.clientId;
    s.dashboard.nodeId = install.nodeId;
    s.user = readText("sUser");
    s.passwordFile = readText("sPasswordFile");
    s.tls = readFlag("iTls");
    s.caFile = readText("sCaFile");
    s.certFile = readText("sCertFile");
    s.keyFile = readText("sKeyFile");
    s.offlineLimit = readNumber("iOfflineLimit", 30, 1, 86400);
    s.readingLimit = readNumber("iReadingLimit", 0, 0, 86400);
    s.celsius = readFlag("iCelsius");
    s.mqtt311 = readFlag("iMqtt311");
    s.baseTopic = checkedTopic("sBaseTopic", readText("sBaseTopic", "casa-lookout"));

    for (const UnitReadingRow& row : UNIT_READINGS)
        s.readings[row.id] = readSource(row.key);
    s.availability = readSource("sAvailability");
    if (s.availability.match.empty())
        s.availability.match = "online";
    if (s.availability.otherMatch.empty())
        s.availability.otherMatch = "offline";

    for (const UnitOutputRow& row : UNIT_OUTPUTS)
        s.outputs[row.id] = readTarget(row.key, row.retainKey);

    // The home's dashboard: discovery is on with a broker, remote control off.
    s.dashboard.discovery = readNumber("iDiscovery", 1, 0, 1) == 1;
    s.dashboard.discoveryPrefix = checkedTopic("sDiscoveryPrefix", readText("sDiscoveryPrefix", "homeassistant"));
    if (s.dashboard.discoveryPrefix.empty())
        s.dashboard.discoveryPrefix = "homeassistant";
    s.dashboard.remoteControl = readFlag("iRemoteControl");
    s.dashboard.codeFile = readText("sRemoteCodeFile");
    s.dashboard.codeToArm = readFlag("iRemoteCodeToArm");
    EndProfileBatch(SETTINGS_FILE);
    return s;
}

// SPDX-License-Identifier: MIT
// Fuzzes the dashboard's commands: any topic under the base topic and any
// payload give either a reason, or a command whose values are in range and
// that lowers the guard when it disarms, disables, delays or turns Audible
// Mode off.
#include "platform/interface_unit/dashboard/remote_commands.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool flag(int16_t value)
{
    return value == -1 || value == 0 || value == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the topic; the rest is the payload.
    static const char* const topics[] = {
        "b/set/alarm",
        "b/set/zone1/enabled",
        "b/set/zone4/delayed",
        "b/set/audible",
        "b/set/temperature/target",
        "b/set/temperature/mode",
        "b/set/humidity/target",
        "b/set/humidity/mode",
        "b/set/humidity/power",
        "b/set/zone5/enabled",
        "b/set/",
        "b/other",
    };
    const std::string topic = topics[data[0] % (sizeof topics / sizeof topics[0])];
    const std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);
    ParsedCommand parsed;
    std::string reason;
    if (!parseRemoteCommand("b", topic, payload, &parsed, &reason)) {
        check(!reason.empty());
        return 0;
    }
    const RemoteCommand& c = parsed.command;
    check(c.kind == REMOTE_ALARMS || c.kind == REMOTE_TEMPERATURE || c.kind == REMOTE_HUMIDITY);
    for (int zone = 0; zone < 4; ++zone) {
        check(flag(c.zoneEnabled[zone]) && flag(c.zoneDelayed[zone]));
        // As in the dialog: never delayed and disabled by one command.
        check(!(c.zoneEnabled[zone] == 0 && c.zoneDelayed[zone] == 1));
        if (c.zoneEnabled[zone] == 0 || c.zoneDelayed[zone] == 1)
            check(parsed.lowersGuard);
    }
    check(flag(c.audibleOn));
    if (c.audibleOn == 0)
        check(parsed.lowersGuard);
    const SetPointRange range = c.kind == REMOTE_HUMIDITY ? HUMIDITY_SET_POINTS : TEMPERATURE_SET_POINTS;
    check(c.setPoint == -1 || (c.kind != REMOTE_ALARMS && c.setPoint >= range.lowest && c.setPoint <= range.highest));
    check(c.mode >= -1 && c.mode <= 2);
    check(!parsed.hasCode || !parsed.code.empty());

    bool locked = false;
    CodeGate gate("4711", (data[0] & 0x80) != 0);
    const CodeVerdict verdict = gate.check(parsed, 0, &locked);
    if (verdict == CodeVerdict::Accepted && (parsed.lowersGuard || (data[0] & 0x80)))
        check(parsed.hasCode && parsed.code == "4711");
    // Only a wrong code counts; none is told apart.
    check((verdict == CodeVerdict::Missing) == (!parsed.hasCode && verdict != CodeVerdict::Accepted));
    return 0;
}

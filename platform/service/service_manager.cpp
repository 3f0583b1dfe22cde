// SPDX-License-Identifier: MIT
#include "platform/service/service_manager.h"

#include "platform/interface_unit/interface_unit.h"
#include "platform/interface_unit/link/interface_unit_link.h"
#include "platform/prompts.h"

#include <QElapsedTimer>

#include <cstdint>
#include <cstring>
#include <systemd/sd-daemon.h>

namespace svchost {

namespace {

// Both flags only ever go from false to true, so READY=1 and STOPPING=1 are sent at most once in a
// process.
bool ready = false;
bool stopping = false;
std::string lastStatus;
QElapsedTimer sincePing;

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The house in one short line, from what the tick last reported.
std::string houseLine()
{
    // Null until a tick has made a report.
    const SupervisorReport* report = lastSupervisorReport();
    if (!report)
        return "Watching the house";
    std::string line = "Watching: ";
    // Exactly two characters are read from each field, so neither needs a terminator.
    line += std::string(report->temperature, 2) + " F, " + std::string(report->humidity, 2) + " %";
    std::string zones;
    // Zones are counted from 1 for the reader: flags 1, 0, 1, 0 give "zones 1,3" as the list
    // "1,3".
    for (int zone = 0; zone < 4; ++zone)
        if (report->zoneInAlarm[zone])
            zones += (zones.empty() ? "" : ",") + std::to_string(zone + 1);
    line += zones.empty() ? ", no zone in alarm" : ", zone " + zones + " in alarm";
    if (report->fireInput)
        line += ", FIRE";
    if (report->panicInput)
        line += ", PANIC";
    if (report->unitNotResponding)
        line += ", unit not responding";
    if (const Prompt* prompt = currentPrompt())
        line += "; waiting for an answer: " + trimmed(prompt->caption);
    return line;
}

}  // namespace

void notifyStatus(const std::string& line)
{
    if (line == lastStatus)
        return;
    lastStatus = line;
    sd_notify(0, ("STATUS=" + line).c_str());
}

// Silent once the stop is announced, so a tick that still runs during it neither pings nor changes
// the status.
void notifyTicked()
{
    if (stopping)
        return;
    if (!ready) {
        ready = true;
        sd_notify(0, "READY=1");
    }
    // A quarter of the manager's limit between pings: a late tick or two
    // never lets it run out, and a tick that hangs stops them.
    std::uint64_t limit = 0;
    // The limit is in microseconds and the elapsed time in milliseconds: with a limit of 60 s,
    // 15000 * 1000 * 4 reaches 60000000, so a ping goes out every 15 s at the earliest. The first
    // tick pings at once.
    if (sd_watchdog_enabled(0, &limit) > 0 &&
        (!sincePing.isValid() || sincePing.elapsed() * 1000 * 4 >= static_cast<std::int64_t>(limit))) {
        sincePing.start();
        sd_notify(0, "WATCHDOG=1");
    }
    notifyStatus(houseLine());
}

void notifyStopping()
{
    if (stopping)
        return;
    stopping = true;
    sd_notify(0, "STOPPING=1");
}

// The 30 s on top cover the gap until the next call: 600 s left asks for 630000000 microseconds.
// The sum is made in 64 bits, as 32 would overflow. sincePing is left alone, so the first tick
// after the pause still pings.
void notifyWaiting(unsigned seconds)
{
    const std::string extend = "EXTEND_TIMEOUT_USEC=" + std::to_string((std::uint64_t(seconds) + 30) * 1000000);
    sd_notify(0, extend.c_str());
    std::uint64_t limit = 0;
    if (sd_watchdog_enabled(0, &limit) > 0)
        sd_notify(0, "WATCHDOG=1");
}

}  // namespace svchost

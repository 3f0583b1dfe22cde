// SPDX-License-Identifier: MIT
// Fuzzes the event log on an old LOGFILE.DAT of any bytes and any size about
// the rotation limit, with events logged from inside its own message boxes
// (as ticks do): the old bytes are kept whole (in LOGFILE.BAK after a
// rotation), and every event becomes exactly one whole record, in order.
#include "core/monitor_state.h"
#include "fuzz/fuzz_support.h"
#include "platform/clock.h"
#include "platform/scripted_host.h"
#include "storage/event_log.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char HEADER[] = "        Casa Lookout Log File  \r\n"
                      "\r\n"
                      "   Date      Time          Event\r\n"
                      "\r\n";
constexpr std::size_t RECORD_LENGTH = 46;
constexpr std::size_t EVENT_WIDTH = 23;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::string padded(const std::string& text)
{
    std::string event = text.substr(0, std::min(std::strlen(text.c_str()), EVENT_WIDTH));
    event.resize(EVENT_WIDTH, ' ');
    return event;
}

// The records at the end of log, which must be exactly the events in order.
void checkRecords(const std::string& log, std::size_t from, const std::vector<std::string>& events)
{
    check(log.size() == from + events.size() * RECORD_LENGTH);
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::string record = log.substr(from + i * RECORD_LENGTH, RECORD_LENGTH);
        check(record == " 03/07/93  21:05:03 \t" + padded(events[i]) + "\r\n");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = fuzzFolder();
    static bool once = [] {
        setClockSource([] { return makeLocalTime(1993, 3, 7, 21, 5, 3); });
        return true;
    }();
    (void)once;

    FuzzedDataProvider input(data, size);
    const int nested = input.ConsumeIntegralInRange(0, 4);
    std::vector<std::string> events;
    for (int i = 0; i <= nested; ++i)
        events.push_back(input.ConsumeRandomLengthString(30));
    // The old log: its bytes repeated to a length about the limit, or as they are.
    const bool aboutLimit = input.ConsumeBool();
    const long offset = input.ConsumeIntegralInRange<long>(-200, 200);
    std::string old = input.ConsumeRemainingBytesAsString();
    if (aboutLimit && !old.empty()) {
        const std::size_t length = static_cast<std::size_t>(LOG_SIZE_LIMIT + offset);
        std::string grown;
        while (grown.size() < length)
            grown += old;
        grown.resize(length);
        old = grown;
    }

    const std::string log = folder + "/LOGFILE.DAT";
    const std::string backup = folder + "/LOGFILE.BAK";
    ::unlink(backup.c_str());
    writeWhole(log, old);

    // Each box the log shows runs one more tick that logs an event.
    scripted::reset();
    std::size_t next = 1;
    scripted::setMessageBoxAnswer([&](const scripted::MessageBoxCall&) {
        if (next < events.size()) {
            setEventText(events[next++].c_str());
            logEvent(scripted::MAIN_WINDOW);
        }
        return IDOK;
    });
    setEventText(events[0].c_str());
    logEvent(scripted::MAIN_WINDOW);
    events.resize(next);

    const std::string now = readWhole(log);
    if (static_cast<long>(old.size()) > LOG_SIZE_LIMIT) {
        check(readWhole(backup) == old);
        check(now.compare(0, sizeof HEADER - 1, HEADER) == 0);
        checkRecords(now, sizeof HEADER - 1, events);
    } else {
        check(::access(backup.c_str(), F_OK) != 0);
        check(now.compare(0, old.size(), old) == 0);
        // An empty log is given its header before its first record.
        std::size_t from = old.size();
        if (old.empty() && now.compare(0, sizeof HEADER - 1, HEADER) == 0)
            from = sizeof HEADER - 1;
        checkRecords(now, from, events);
    }
    scripted::reset();
    return 0;
}

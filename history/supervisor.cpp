// SPDX-License-Identifier: MIT
#include "history/supervisor.h"

#include "core/history_hook.h"
#include "core/monitor_state.h"
#include "core/monitoring_cycle.h"
#include "history/log_past.h"
#include "platform/winapi.h"
#include "storage/event_texts.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace history {

namespace {

// Empty until the started hook has run, and again after removeHistory(), so the callers here test
// for null first.
std::unique_ptr<Store>& store()
{
    static std::unique_ptr<Store> instance;
    return instance;
}

std::function<std::int64_t()>& clock()
{
    static std::function<std::int64_t()> source;
    return source;
}

std::string& fileLayer()
{
    static std::string name;
    return name;
}

std::function<void(StoreOptions&)>& tuning()
{
    static std::function<void(StoreOptions&)> tune;
    return tune;
}

// Looks the source up at each call. The store gets a lambda calling this, not a copy of the
// source, so a clock replaced later is followed.
std::int64_t nowUtc()
{
    return clock() ? clock()() : static_cast<std::int64_t>(std::time(nullptr));
}

// When getcwd fails, as it does for a path too long for the buffer, "." still names the same
// folder relatively.
std::string workingFolder()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? buffer : ".";
}

// A reading is a value only once it has been heard: two digits.
std::optional<int> reading(const char* text)
{
    // The tests stop at the first mismatch, so an empty or one-character text is never read past
    // its terminator. "07" gives 7, while "7", "-5" and "215" give none.
    if (std::isdigit(static_cast<unsigned char>(text[0])) && std::isdigit(static_cast<unsigned char>(text[1])) &&
        text[2] == '\0')
        return (text[0] - '0') * 10 + (text[1] - '0');
    return std::nullopt;
}

// The bad RawDays value told in this run, if any.
std::string& toldRawDays()
{
    static std::string text;
    return text;
}

// How long the raw changes are kept: [History] RawDays of clookout.ini, a
// whole number of days from 1 to 3650.  Anything else keeps the default and
// is told on stderr, as the other settings' bad values are, once for each
// value (not at every start of the same run).
int rawDays()
{
    constexpr int DEFAULT_DAYS = 31, FEWEST = 1, MOST = 3650;
    char text[64] = "";
    GetPrivateProfileString("History", "RawDays", "", text, sizeof text, "clookout.ini");
    if (text[0] == '\0')
        return DEFAULT_DAYS;
    char* end = nullptr;
    errno = 0;
    const long days = std::strtol(text, &end, 10);
    if (errno == 0 && *end == '\0' && days >= FEWEST && days <= MOST)
        return static_cast<int>(days);
    std::string& told = toldRawDays();
    if (told != text) {
        told = text;
        std::fprintf(stderr, "clookout: [History] RawDays=%s is not a number from %d to %d; %d is used\n", text, FEWEST,
                     MOST, DEFAULT_DAYS);
    }
    return DEFAULT_DAYS;
}

constexpr const char* CAPTION = "File Error";

// The box that says the history is paused, while it is open: it goes by
// itself once the history is written again, so that it never says "paused"
// of a history that is not.  Its handle is taken on the first tick inside
// its own loop, when it is the window's box on top.
struct PauseBox {
    bool open = false;
    HWND handle = 0;
};

PauseBox& pauseBox()
{
    static PauseBox box;
    return box;
}

void closeWhenWriting(HWND window, Store& history, PauseBox& box)
{
    if (!box.handle) {
        const HWND popup = GetLastActivePopup(window);
        char caption[32] = "";
        if (popup != window && GetWindowText(popup, caption, sizeof caption) > 0 && std::strcmp(caption, CAPTION) == 0)
            box.handle = popup;
    }
    if (box.handle && IsWindow(box.handle) && !history.status().paused) {
        EndDialog(box.handle, IDOK);
        box.handle = 0;
    }
}

// A reading kept as the unit reports it: its value, or none until heard.
std::optional<int> heardReading(UnitReading reading)
{
    const InterfaceUnitReadings& unit = lastUnitReadings();
    return unit.heard[reading] ? std::optional<int>(unit.value[reading]) : std::nullopt;
}

// The number the history keeps of a reading, by its row: from the report
// (its digits, its zone's flags, its flag), or as the unit reports it.
std::optional<int> readingValue(const UnitReadingRow& row, const SupervisorReport& report)
{
    if (row.history.asHeard)
        return heardReading(row.id);
    switch (row.state) {
    case UnitState::Digits: return reading(report.*row.digits);
    case UnitState::ZoneLamp: {
        const int zone = row.id - UNIT_ZONE1;
        return zoneState(report.zoneEnabled[zone], report.zoneTripped[zone], report.zoneInAlarm[zone]);
    }
    case UnitState::OnOff:
    case UnitState::None: return report.*row.flag;
    }
    return std::nullopt;
}

// What the history keeps of the house before any number is taken from it:
// the fields of the report the monitor state holds, whether the readings
// are a linked unit's, and the readings kept as the unit reports them.  A
// quiet tick is told by comparing it with the last tick's; currentHouseState
// below takes the numbers from the same.
struct Watched {
    SupervisorReport state;
    bool linked;
    std::array<int, UNIT_READING_COUNT> asHeard;
    // The report byte for byte, as the console's view compares the monitor
    // state: each is made whole from a report set to zero, and a quiet tick
    // costs a few instructions instead of a comparison per field.
    bool operator==(const Watched& other) const
    {
        return std::memcmp(&state, &other.state, sizeof state) == 0 && linked == other.linked &&
               asHeard == other.asHeard;
    }
};

std::array<int, UNIT_READING_COUNT> asHeardNow()
{
    std::array<int, UNIT_READING_COUNT> values{};
    for (const UnitReadingRow& row : UNIT_READINGS)
        if (row.history.asHeard)
            values[row.id] = heardReading(row.id).value_or(NOT_HEARD);
    return values;
}

Watched watchedNow()
{
    Watched now{reportedState(), readingsLinked(), asHeardNow()};
    // A zone's delay is a setting the history does not keep.
    for (int16_t& delayed : now.state.zoneDelayed)
        delayed = 0;
    return now;
}

std::optional<Watched>& lastWatched()
{
    static std::optional<Watched> instance;
    return instance;
}

// Whether `text` is the start record, whatever blanks pad it.
bool isStartRecord(const char* text)
{
    std::size_t length = sizeof EVENT_STARTED - 1;
    while (length > 0 && EVENT_STARTED[length - 1] == ' ')
        --length;
    if (std::strncmp(text, EVENT_STARTED, length) != 0)
        return false;
    for (const char* rest = text + length; *rest; ++rest)
        if (*rest != ' ')
            return false;
    return true;
}

void started(HWND)
{
    if (store())
        store()->close(5000);
    lastWatched().reset();
    const std::string folder = workingFolder();
    StoreOptions options;
    options.path = folder + "/history.sqlite";
    options.vfs = fileLayer();
    options.clock = [] { return nowUtc(); };
    options.rawDays = rawDays();
    if (tuning())
        tuning()(options);
    store() = std::make_unique<Store>(std::move(options));
    // The log's past is read before this run's start record joins it; the
    // run itself begins with that record (the boxes of a first start before
    // it are not running time).
    store()->start(std::nullopt, readLogPast(folder));
}

void ticked(HWND window)
{
    Store* history = store().get();
    if (!history)
        return;
    const Watched now = watchedNow();
    if (!lastWatched() || history->overflowed() || !(*lastWatched() == now)) {
        lastWatched() = now;
        history->observe(nowUtc(), currentHouseState());
    }
    PauseBox& box = pauseBox();
    if (box.open)
        closeWhenWriting(window, *history, box);
    bool pauses = false;
    if (const auto problem = history->takeProblem(&pauses)) {
        if (pauses && !history->status().paused)
            return;  // over already: a box would say the history is paused when it is not
        if (!pauses || box.open) {
            MessageBox(window, problem->c_str(), CAPTION, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        box = PauseBox{true, 0};
        MessageBox(window, problem->c_str(), CAPTION, MB_OK | MB_ICONEXCLAMATION);
        box = PauseBox{};
    }
}

void logged(const char* text)
{
    if (Store* history = store().get()) {
        const std::int64_t t = nowUtc();
        if (isStartRecord(text))
            history->running(t);
        history->logged(t, text);
    }
}

void stopped()
{
    // The end record is queued before the flush, so the wait covers it.
    if (Store* history = store().get()) {
        history->stopped(nowUtc());
        // A short wait for the last commit; a disk that does not answer in
        // time leaves the journal whole and the rest to the next start.
        history->flush(1500);
    }
}

}  // namespace

void installHistory()
{
    HistoryHooks hooks;
    hooks.started = started;
    hooks.ticked = ticked;
    hooks.logged = logged;
    hooks.stopped = stopped;
    setHistoryHooks(hooks);
}

void removeHistory()
{
    setHistoryHooks({});
    store().reset();
    toldRawDays().clear();
}

// Borrowed: the pointer dies with removeHistory() or the next start.
Store* supervisorStore()
{
    return store().get();
}

void setHistoryClock(std::function<std::int64_t()> source)
{
    clock() = std::move(source);
}

// Takes effect at the next start; a running store keeps its options.
void setHistoryTuning(std::function<void(StoreOptions&)> tune)
{
    tuning() = std::move(tune);
}

void setHistoryFileLayer(const std::string& vfs)
{
    fileLayer() = vfs;
}

HouseState currentHouseState()
{
    const SupervisorReport report = reportedState();
    HouseState house;
    for (const UnitReadingRow& row : UNIT_READINGS)
        house.set(row.history.quantity, readingValue(row, report));
    for (const UnitOutputRow& row : UNIT_OUTPUTS)
        house.value[row.history.quantity] = report.output[row.id];
    house.value[SET_TEMPERATURE] = decimalValue(report.setTemperature);
    house.value[TEMPERATURE_MODE] = report.temperatureMode;
    house.value[SET_HUMIDITY] = decimalValue(report.setHumidity);
    house.value[HUMIDITY_MODE] = report.humidityMode;
    house.value[AUDIBLE_SWITCH] = report.audibleOn;
    house.value[UNIT_NOT_RESPONDING] = report.unitNotResponding;
    house.value[UNIT_LINKED] = readingsLinked() ? 1 : 0;
    return house;
}

}  // namespace history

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

std::int64_t nowUtc()
{
    return clock() ? clock()() : static_cast<std::int64_t>(std::time(nullptr));
}

std::string workingFolder()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? buffer : ".";
}

// A reading is a value only once it has been heard: two digits.
std::optional<int> reading(const char* text)
{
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

// The fields a reading's row says it has, as they are, before any number is
// taken from them: in the report (its digits, its zone's flags, its flag),
// or as the unit reports it.
std::array<int, 3> readingFields(const UnitReadingRow& row, const SupervisorReport& report)
{
    if (row.history.asHeard) {
        const std::optional<int> heard = heardReading(row.id);
        return {heard ? 1 : 0, heard.value_or(0), 0};
    }
    switch (row.state) {
    case UnitState::Digits: return {(report.*row.digits)[0], (report.*row.digits)[1], (report.*row.digits)[2]};
    case UnitState::ZoneLamp: {
        const int zone = row.id - UNIT_ZONE1;
        return {report.zoneEnabled[zone], report.zoneTripped[zone], report.zoneInAlarm[zone]};
    }
    case UnitState::OnOff:
    case UnitState::None: return {report.*row.flag, 0, 0};
    }
    return {};
}

// The number the history keeps of a reading, from its fields.
std::optional<int> readingValue(const UnitReadingRow& row, const std::array<int, 3>& fields)
{
    if (row.history.asHeard)
        return fields[0] ? std::optional<int>(fields[1]) : std::nullopt;
    switch (row.state) {
    case UnitState::Digits: {
        const char text[3] = {static_cast<char>(fields[0]), static_cast<char>(fields[1]), static_cast<char>(fields[2])};
        return reading(text);
    }
    case UnitState::ZoneLamp: return zoneState(fields[0], fields[1], fields[2]);
    case UnitState::OnOff:
    case UnitState::None: return fields[0];
    }
    return std::nullopt;
}

// What the history keeps of the house, as the report and the last poll have
// it, before any number is taken from it: a quiet tick is told by comparing
// it with the last tick's (currentHouseState below takes the numbers from
// the same).  The unit's readings and outputs by their rows; the settings,
// the modes and the rest by name.
struct Watched {
    std::array<std::array<int, 3>, UNIT_READING_COUNT> readings;
    std::array<int16_t, UNIT_OUTPUT_COUNT> outputs;
    std::array<char, 3> setTemperature, setHumidity;
    int16_t temperatureMode, humidityMode, audibleOn, unitNotResponding;
    bool linked;
    bool operator==(const Watched&) const = default;
};

template <std::size_t N, typename T> std::array<T, N> copied(const T (&field)[N])
{
    std::array<T, N> copy;
    for (std::size_t i = 0; i < N; ++i)
        copy[i] = field[i];
    return copy;
}

Watched watchedNow()
{
    const SupervisorReport report = supervisorReport();
    Watched now{};
    for (const UnitReadingRow& row : UNIT_READINGS)
        now.readings[row.id] = readingFields(row, report);
    for (const UnitOutputRow& row : UNIT_OUTPUTS)
        now.outputs[row.id] = report.output[row.id];
    now.setTemperature = copied(report.setTemperature);
    now.setHumidity = copied(report.setHumidity);
    now.temperatureMode = report.temperatureMode;
    now.humidityMode = report.humidityMode;
    now.audibleOn = report.audibleOn;
    now.unitNotResponding = report.unitNotResponding;
    now.linked = readingsLinked();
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

Store* supervisorStore()
{
    return store().get();
}

void setHistoryClock(std::function<std::int64_t()> source)
{
    clock() = std::move(source);
}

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
    const Watched now = watchedNow();
    HouseState house;
    for (const UnitReadingRow& row : UNIT_READINGS)
        house.set(row.history.quantity, readingValue(row, now.readings[row.id]));
    for (const UnitOutputRow& row : UNIT_OUTPUTS)
        house.value[row.history.quantity] = now.outputs[row.id];
    house.value[SET_TEMPERATURE] = decimalValue(now.setTemperature.data());
    house.value[TEMPERATURE_MODE] = now.temperatureMode;
    house.value[SET_HUMIDITY] = decimalValue(now.setHumidity.data());
    house.value[HUMIDITY_MODE] = now.humidityMode;
    house.value[AUDIBLE_SWITCH] = now.audibleOn;
    house.value[UNIT_NOT_RESPONDING] = now.unitNotResponding;
    house.value[UNIT_LINKED] = now.linked ? 1 : 0;
    return house;
}

}  // namespace history

// SPDX-License-Identifier: MIT
// The benchmarks' two houses, written through the history's store as the
// supervisor hands them over and folded as the days go by: a synthetic one
// (temperature and humidity changing every minute, 10,000 events a year) and
// a realistic one (the temperature changing every 30 seconds, the humidity
// every minute, the heating cycling three times an hour with its records,
// three zone alarms a week).
#pragma once

#include "history/quantities.h"
#include "history/store.h"
#include "storage/event_texts.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>

namespace bench_houses {

constexpr std::int64_t START = 1704067200;  // 2024-01-01 00:00 UTC
constexpr std::int64_t MINUTE = 60;
constexpr std::int64_t DAY = 86400;

const char* const EVENTS[] = {"Alarm Zone 2 in alarm  ", "Zone 2 alarm cleared   ", "Heating unit started   ",
                              "Temperature normal     ", "Humidifier on          ", "Humidifier off         "};

// The two houses of the figures, each written minute by minute (or half
// minute by half minute) through the store, as the supervisor hands them over.
class House {
public:
    virtual ~House() = default;
    virtual const char* name() const = 0;
    virtual std::int64_t step() const = 0;  // seconds between two looks at the house
    // The house at `t`, the `n`th look: its changes and records.
    virtual void look(history::Store& store, std::int64_t t, std::int64_t n) = 0;
};

// Temperature and humidity changing every minute, 10,000 events a year.
class SyntheticHouse : public House {
public:
    SyntheticHouse()
    {
        for (int q = history::FIRST_QUANTITY; q <= history::UNIT_LINKED; ++q)
            house_.value[q] = 0;
        house_.value[history::SET_TEMPERATURE] = 68;
        house_.value[history::SET_HUMIDITY] = 50;
    }
    const char* name() const override { return "synthetic"; }
    std::int64_t step() const override { return MINUTE; }
    void look(history::Store& store, std::int64_t t, std::int64_t m) override
    {
        const std::int64_t eventEvery = 365 * 24 * 60 / 10000;  // 10,000 a year
        // Every minute a new temperature and humidity, a step up or down.
        temperature_ += temperature_ <= 55 ? 1 : temperature_ >= 85 ? -1 : (random_() % 2 ? 1 : -1);
        humidity_ += humidity_ <= 20 ? 1 : humidity_ >= 80 ? -1 : (random_() % 2 ? 1 : -1);
        house_.value[history::TEMPERATURE] = temperature_;
        house_.value[history::HUMIDITY] = humidity_;
        store.observe(t, house_);
        if (m % eventEvery == 0)
            store.logged(t, EVENTS[(m / eventEvery) % 6]);
    }

private:
    history::HouseState house_;
    std::mt19937 random_{7};
    int temperature_ = 68;
    int humidity_ = 45;
};

// A real house: the temperature changing about every 30 seconds and the
// humidity every minute, the heating cycling three times an hour with its
// records, and three zone alarms a week (the zone, the siren, their records).
class RealisticHouse : public House {
public:
    RealisticHouse()
    {
        for (int q = history::FIRST_QUANTITY; q <= history::UNIT_LINKED; ++q)
            house_.value[q] = 0;
        house_.value[history::SET_TEMPERATURE] = 68;
        house_.value[history::TEMPERATURE_MODE] = 1;
        house_.value[history::SET_HUMIDITY] = 45;
        house_.value[history::HUMIDITY_MODE] = 2;
        house_.value[history::AUDIBLE_SWITCH] = 1;
        for (int zone = history::ZONE1; zone <= history::ZONE4; ++zone)
            house_.value[zone] = 1;
        house_.value[history::UNIT_LINKED] = 1;
        house_.value[history::TEMPERATURE] = 68;
        house_.value[history::HUMIDITY] = 45;
    }
    const char* name() const override { return "realistic"; }
    std::int64_t step() const override { return 30; }
    void look(history::Store& store, std::int64_t t, std::int64_t n) override
    {
        const std::int64_t second = t % DAY;
        const std::int64_t inCycle = t % 1200;  // three cycles an hour: 8 minutes on, 12 off
        const bool heating = inCycle < 480;
        // The temperature rises while the heating runs and falls after,
        // a degree or so, and moves a little every half minute.
        const int drift = static_cast<int>(random_() % 3) - 1;
        temperature_ = std::clamp(temperature_ + (heating ? 1 : -1) * (random_() % 4 == 0 ? 1 : 0) + drift, 64, 72);
        if (temperature_ == house_.value[history::TEMPERATURE])
            temperature_ += temperature_ >= 70 ? -1 : 1;
        house_.value[history::TEMPERATURE] = temperature_;
        if (n % 2 == 0) {
            humidity_ = std::clamp(humidity_ + (random_() % 2 ? 1 : -1), 35, 55);
            house_.value[history::HUMIDITY] = humidity_;
        }
        const bool wasHeating = house_.value[history::HEATING] != 0;
        house_.value[history::HEATING] = heating ? 1 : 0;
        // Three zone alarms a week: Monday, Wednesday and Friday at nine,
        // five minutes each.
        const std::int64_t weekday = (t / DAY + 3) % 7;  // 0 Monday
        const bool alarmDay = weekday == 0 || weekday == 2 || weekday == 4;
        const bool inAlarm = alarmDay && second >= 9 * 3600 && second < 9 * 3600 + 300;
        const bool wasInAlarm = house_.value[history::ZONE2] == history::zoneState(1, 1, 1);
        house_.value[history::ZONE2] = inAlarm ? history::zoneState(1, 1, 1) : history::zoneState(1, 0, 0);
        house_.value[history::AUDIBLE_OUTPUT] = inAlarm ? 1 : 0;
        store.observe(t, house_);
        if (heating && !wasHeating)
            store.logged(t, EVENT_HEATING_STARTED);
        if (!heating && wasHeating)
            store.logged(t, EVENT_TEMPERATURE_NORMAL);
        if (inAlarm && !wasInAlarm)
            store.logged(t, EVENT_ZONE_IN_ALARM[1]);
        if (!inAlarm && wasInAlarm)
            store.logged(t, EVENT_ZONE_CLEARED[1]);
    }

private:
    history::HouseState house_;
    std::mt19937 random_{11};
    int temperature_ = 68;
    int humidity_ = 45;
};

// Writes `years` of `house` from START into the history at `path`, folding
// as the supervisor does; returns the time of its end.
inline std::int64_t writeHouse(House& house, const std::string& path, int years)
{
    std::atomic<std::int64_t> now{START};
    history::StoreOptions options;
    options.path = path;
    options.queueLimit = 10'000'000;
    options.checkpointIntervalMs = 0;
    options.foldHoursPerPass = 0;
    options.clock = [&now] { return now.load(); };
    history::Store store(options);
    store.start(START);
    store.logged(START, EVENT_STARTED);
    const std::int64_t looks = static_cast<std::int64_t>(years) * 365 * DAY / house.step();
    const std::int64_t lookEvery = DAY / house.step();
    for (std::int64_t n = 0; n < looks; ++n) {
        const std::int64_t t = START + n * house.step();
        house.look(store, t, n);
        if (n % lookEvery == 0 && n > 0) {
            now = t;
            store.flush(600000);
            store.foldNow(48);
        }
    }
    now = START + looks * house.step();
    store.flush(600000);
    store.foldNow(1000);
    store.close(600000);
    return now.load();
}

}  // namespace bench_houses

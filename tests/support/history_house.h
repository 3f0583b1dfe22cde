// SPDX-License-Identifier: MIT
// A history database written by hand with the store's own schema: single
// changes, records and hourly rows for the plot's tests, and a synthetic
// house of many years for the decimation test and the draw benchmark.
#pragma once

#include "history/period_sums.h"
#include "history/quantities.h"
#include "history/quarter_rows.h"
#include "history/row_keys.h"
#include "history/schema.h"
#include "storage/event_texts.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class HistoryHouse {
public:
    explicit HistoryHouse(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        int code = 0;
        std::string error;
        exec("PRAGMA journal_mode = WAL");
        if (history::prepareSchema(db_, code, error) != history::Fitness::Ours || code != SQLITE_OK)
            throw std::runtime_error("no schema: " + error);
        for (const auto& [sql, statement] : {
                 std::pair{"INSERT INTO change_rows(key, value) VALUES (?1, ?2)", &change_},
                 std::pair{"INSERT INTO event_rows(key) VALUES (?1)", &event_},
                 std::pair{"INSERT INTO event_notes(key, text) VALUES (?1, ?2)", &note_},
                 std::pair{quarterWrite().c_str(), &hour_},
                 std::pair{quarterRead().c_str(), &quarter_},
                 std::pair{"SELECT max(key) FROM change_rows WHERE key >= ?1 AND key < ?2", &newestChange_},
                 std::pair{"SELECT max(key) FROM event_rows WHERE key >= ?1 AND key < ?2", &newestEvent_},
             })
            if (sqlite3_prepare_v2(db_, sql, -1, statement, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db_));
    }
    ~HistoryHouse()
    {
        remakeSums();
        for (sqlite3_stmt* statement : {change_, event_, note_, hour_, quarter_, newestChange_, newestEvent_})
            sqlite3_finalize(statement);
        sqlite3_close(db_);
    }
    HistoryHouse(const HistoryHouse&) = delete;
    HistoryHouse& operator=(const HistoryHouse&) = delete;

    sqlite3* db() const { return db_; }
    void exec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    void begin() { exec("BEGIN"); }
    void commit()
    {
        remakeSums();
        exec("COMMIT");
    }

    // std::nullopt: not heard.
    void change(std::int64_t t, int quantity, std::optional<int> value)
    {
        sqlite3_bind_int64(change_, 1, history::freeKey(newestChange_, history::changeKey(quantity, t)));
        if (value)
            sqlite3_bind_int(change_, 2, *value);
        else
            sqlite3_bind_null(change_, 2);
        step(change_);
    }
    // A record by the number of its text, or with a note of its own text.
    void record(std::int64_t t, const std::string& text)
    {
        const EventText* known = findEventText(text);
        const std::int64_t key = history::freeEventKey(newestEvent_, t, known ? known->code : history::OWN_TEXT);
        sqlite3_bind_int64(event_, 1, key);
        step(event_);
        history::addRecords(db_, t, 1, known ? static_cast<unsigned>(known->alarm) : 0);
        if (!known) {
            sqlite3_bind_int64(note_, 1, key);
            sqlite3_bind_text(note_, 2, text.c_str(), -1, SQLITE_TRANSIENT);
            step(note_);
        }
    }
    void hourly(std::int64_t hour, int quantity, int low, int meanMilli, int high, int seconds = 3600)
    {
        // Into the quantity's row of its quarter, beside the hours there.
        const std::int64_t key = history::quarterKey(quantity, hour);
        history::Quarter quarter;
        sqlite3_bind_int64(quarter_, 1, key);
        if (sqlite3_step(quarter_) == SQLITE_ROW)
            quarter = history::readQuarter(quarter_, 0);
        sqlite3_reset(quarter_);
        quarter.hours[(hour - history::quarterOf(hour)) / 3600] = history::HourSums{low, meanMilli, high, seconds};
        history::bindQuarter(hour_, key, quarter);
        step(hour_);
        // The quarters' and days' sums follow, at the commit of a transaction.
        sumsFrom_ = std::min(sumsFrom_, hour);
        sumsTo_ = std::max(sumsTo_, hour + 3600);
        if (sqlite3_get_autocommit(db_))
            remakeSums();
    }

    // The hours from `t` on taken away, as a writer that had not summed them
    // would have left them.
    void forgetHoursFrom(std::int64_t t)
    {
        sqlite3_stmt* rows = nullptr;
        const std::string sql = "SELECT key, " + history::quarterColumnsSql() +
                                " FROM quarter_rows WHERE key >= " + std::to_string(history::quarterKey(0, t));
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &rows, nullptr);
        std::vector<std::pair<std::int64_t, history::Quarter>> kept;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const std::int64_t key = sqlite3_column_int64(rows, 0);
            history::Quarter quarter = history::readQuarter(rows, 1);
            for (int hour = 0; hour < history::QUARTER_HOURS; ++hour)
                if (history::quarterStart(key) + hour * 3600 >= t)
                    quarter.hours[hour].reset();
            kept.emplace_back(key, quarter);
        }
        sqlite3_finalize(rows);
        exec("DELETE FROM quarter_rows WHERE key >= " + std::to_string(history::quarterKey(0, t)));
        for (const auto& [key, quarter] : kept) {
            sumsTo_ = std::max(sumsTo_, history::quarterStart(key) + history::QUARTER_SECONDS);
            if (quarter.empty())
                continue;
            history::bindQuarter(hour_, key, quarter);
            step(hour_);
        }
        sumsFrom_ = std::min(sumsFrom_, t);
        remakeSums();
    }

    // The day's rows made from the hourly rows, as the folding makes them.
    void summariseDays()
    {
        exec("DELETE FROM daily");
        exec("INSERT INTO daily(day, quantity, low, mean_milli, high, seconds) "
             "SELECT hour - hour % 86400, quantity, min(low), sum(mean_milli * seconds) / sum(seconds), max(high), "
             "sum(seconds) FROM hourly GROUP BY quantity, hour - hour % 86400");
    }

    // The start of a run: the supervisor tells every quantity afresh.
    void started(std::int64_t t, int temperature, int humidity, int setTemperature = 68, int setHumidity = 50)
    {
        change(t, history::RUNNING, 1);
        change(t, history::TEMPERATURE, temperature);
        change(t, history::HUMIDITY, humidity);
        change(t, history::SET_TEMPERATURE, setTemperature);
        change(t, history::SET_HUMIDITY, setHumidity);
        change(t, history::HEATING, 0);
        change(t, history::COOLING, 0);
        change(t, history::HUMIDIFIER, 0);
        for (int zone = history::ZONE1; zone <= history::ZONE4; ++zone)
            change(t, zone, 1);
    }

    // A house of `years` up to `now`: hourly rows for all but the last
    // `rawDays`, then the temperature and the humidity changing every minute,
    // the heating cycling, a record every hour or so (10,000 a year) and a
    // zone alarm a week.  `summed`: the readings' hours of the raw window
    // that have ended are summed too, as the writer sums them.
    void synthetic(std::int64_t now, int years, int rawDays = 31, bool summed = true)
    {
        const std::int64_t HOUR = 3600;
        const std::int64_t start = (now - static_cast<std::int64_t>(years) * 365 * 86400) / HOUR * HOUR;
        const std::int64_t rawFrom = (now - static_cast<std::int64_t>(rawDays) * 86400) / HOUR * HOUR;
        begin();
        for (std::int64_t hour = start; hour < rawFrom; hour += HOUR) {
            const double day = std::sin(hour * 2 * M_PI / 86400);
            const double season = std::sin(hour * 2 * M_PI / (365.25 * 86400));
            const int t = static_cast<int>(68 + 3 * day + 5 * season);
            const int h = static_cast<int>(50 + 8 * season - 4 * day);
            hourly(hour, history::TEMPERATURE, t - 1, t * 1000, t + 1);
            hourly(hour, history::HUMIDITY, h - 2, h * 1000, h + 2);
            // An output that stayed off all hour has no row; the mean of one
            // that ran is the share of the hour it ran.
            if (season < 0)
                hourly(hour, history::HEATING, 0, 400, 1);
            if (season > 0.5)
                hourly(hour, history::COOLING, 0, 300, 1);
            if (h < 46)
                hourly(hour, history::HUMIDIFIER, 0, 500, 1);
            if ((hour / HOUR) % 8 != 0)
                record(hour + 600, " 12/25/26  14:05:09 \tHeating on          ");
            if ((hour / HOUR) % 168 == 3) {
                change(hour + 900, history::ZONE2, 7);
                record(hour + 900, " 12/25/26  14:05:09 \tZone 2 alarm        ");
                change(hour + 1500, history::ZONE2, 1);
            }
            if ((hour / HOUR) % (24 * 90) == 0)
                change(hour, history::SET_TEMPERATURE, 66 + static_cast<int>((hour / HOUR / 2160) % 5));
        }
        started(rawFrom, 68, 50);
        // The readings' hours of the raw window that have ended, as the
        // writer sums them (each value holds for its minute).
        const std::int64_t ended = now / HOUR * HOUR;
        struct Sum {
            int low = 0, high = 0;
            double total = 0;
        } sums[2];
        const int readings[2] = {history::TEMPERATURE, history::HUMIDITY};
        auto account = [&](std::int64_t t, int temperature, int humidity) {
            if (!summed || t + 60 > ended)
                return;
            const int values[2] = {temperature, humidity};
            for (int i = 0; i < 2; ++i) {
                Sum& sum = sums[i];
                if (t % HOUR == 0)
                    sum = Sum{values[i], values[i], 0};
                sum.low = std::min(sum.low, values[i]);
                sum.high = std::max(sum.high, values[i]);
                sum.total += values[i] * 60.0;
                if ((t + 60) % HOUR == 0)
                    hourly(t + 60 - HOUR, readings[i], sum.low, static_cast<int>(std::llround(sum.total / 3.6)),
                           sum.high);
            }
        };
        account(rawFrom, 68, 50);
        int heating = 0;
        for (std::int64_t t = rawFrom + 60; t < now; t += 60) {
            const double day = std::sin(t * 2 * M_PI / 86400);
            const int temperature = static_cast<int>(68 + 3 * day + ((t / 60) % 3) - 1);
            const int humidity = static_cast<int>(50 - 4 * day + ((t / 60) % 2));
            change(t, history::TEMPERATURE, temperature);
            change(t, history::HUMIDITY, humidity);
            account(t, temperature, humidity);
            if ((t / 60) % 20 == 0) {
                heating = 1 - heating;
                change(t, history::HEATING, heating);
            }
            if ((t / 60) % 53 == 0)
                record(t, " 12/25/26  14:05:09 \tHeating on          ");
        }
        summariseDays();
        exec("INSERT OR REPLACE INTO meta(key, value) VALUES ('folded_until', " + std::to_string(rawFrom) + ")");
        if (summed)
            exec("INSERT OR REPLACE INTO meta(key, value) VALUES ('summed_until', " + std::to_string(ended) + ")");
        commit();
    }

private:
    void remakeSums()
    {
        if (sumsFrom_ < sumsTo_ && history::remakeSums(db_, sumsFrom_, sumsTo_) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sumsFrom_ = INT64_MAX;
        sumsTo_ = INT64_MIN;
    }

    static const std::string& quarterWrite()
    {
        static const std::string sql = "INSERT OR REPLACE INTO quarter_rows(key, " + history::quarterColumnsSql() +
                                       ") VALUES " + history::quarterValuesSql();
        return sql;
    }
    static const std::string& quarterRead()
    {
        static const std::string sql = "SELECT " + history::quarterColumnsSql() + " FROM quarter_rows WHERE key = ?1";
        return sql;
    }

    void step(sqlite3_stmt* statement)
    {
        if (sqlite3_step(statement) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* change_ = nullptr;
    sqlite3_stmt* event_ = nullptr;
    sqlite3_stmt* note_ = nullptr;
    sqlite3_stmt* hour_ = nullptr;
    sqlite3_stmt* quarter_ = nullptr;
    std::int64_t sumsFrom_ = INT64_MAX;  // the hours written since the sums were made
    std::int64_t sumsTo_ = INT64_MIN;
    sqlite3_stmt* newestChange_ = nullptr;
    sqlite3_stmt* newestEvent_ = nullptr;
};

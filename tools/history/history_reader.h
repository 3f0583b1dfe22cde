// SPDX-License-Identifier: MIT
// The plot's reading of history.sqlite: read-only (the supervisor writes it
// meanwhile), and never row by row over a long range: each pixel column's
// lowest and highest value come from one aggregate query per quantity, so a
// ten-year range costs what a day costs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace plot {

// The database's quantity numbers (see docs/history.md).
enum Quantity : int {
    TEMPERATURE = 1,
    HUMIDITY = 2,
    SET_TEMPERATURE = 3,
    SET_HUMIDITY = 5,
    HEATING = 7,
    COOLING = 8,
    HUMIDIFIER = 9,
    RUNNING = 21,
};

// One pixel column of a quantity: known, and its lowest and highest value.
struct Column {
    bool known = false;
    int low = 0;
    int high = 0;
};

struct Event {
    std::int64_t t = 0;
    std::string text;
};

// What marks an event on the event lane: an alarm, fire, panic or unit alert.
bool isAlert(const std::string& text);

class HistoryReader {
public:
    HistoryReader() = default;
    ~HistoryReader();
    HistoryReader(const HistoryReader&) = delete;
    HistoryReader& operator=(const HistoryReader&) = delete;

    // Opens the file read-only; false with a reason when it cannot.
    bool open(const std::string& path, std::string* error);
    bool isOpen() const { return db_ != nullptr; }

    // The first and last times the history holds.
    std::optional<std::pair<std::int64_t, std::int64_t>> span();

    // The quantity over [from, to) in `columns` columns.
    std::vector<Column> series(int quantity, std::int64_t from, std::int64_t to, int columns);
    // Events in [from, to), at most `limit`, in order.
    std::vector<Event> events(std::int64_t from, std::int64_t to, int limit);
    // Per column: how many alert events and how many other events.
    void eventCounts(std::int64_t from, std::int64_t to, int columns, std::vector<int>& alerts,
                     std::vector<int>& others);

    // Result rows stepped through since the last reset: what a draw reads.
    std::int64_t rowsRead() const { return rowsRead_; }
    void resetRowsRead() { rowsRead_ = 0; }

private:
    std::optional<std::int64_t> single(const char* sql, const std::vector<std::int64_t>& binds, bool* isNull = nullptr);
    void rawInto(std::vector<Column>& out, int quantity, std::int64_t from, std::int64_t to, std::int64_t a,
                 std::int64_t b, int columns, std::int64_t foldedUntil);
    void hourlyInto(std::vector<Column>& out, int quantity, std::int64_t from, std::int64_t to, std::int64_t a,
                    std::int64_t b, int columns);

    sqlite3* db_ = nullptr;
    std::int64_t rowsRead_ = 0;
};

}  // namespace plot

// SPDX-License-Identifier: MIT
// The plot's reading of history.sqlite: opened read-only beside the
// supervisor that writes it, and asked for one stretch of time as so many
// columns.  Each column's least and greatest value are made while the
// database walks the stretch's rows in key order (grouped_read.h), from the
// raw changes where they are kept and from the hourly rows before that, so
// that no stretch is ever held in memory.
//
// Long stretches are grouped into buckets of an hour, six hours or a day
// first (the same walks, with the bucket as the column), and a bucket that
// can no longer change (before the newest change, before the end of the
// folding) is kept: a year or ten years are then drawn from a few thousand
// buckets, and following now asks the database only for what is new.
#pragma once

#include "history/quantities.h"
#include "storage/event_texts.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace plot {

// UTC seconds, [from, to).
struct Span {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::int64_t length() const { return to - from; }
    bool operator==(const Span&) const = default;
};

// One quantity in one column of the stretch.
struct Cell {
    bool known = false;  // a heard value was in force somewhere in the column
    int low = 0;         // the least and the greatest of those values
    int high = 0;
    double share = 0;     // for the outputs: the part of the column they ran (0..1)
    int rows = 0;         // rows of the database this cell stands for
    bool hourly = false;  // made from hourly rows (older than the raw changes)
};

// The marks of one column on the event lane: the bits of the alarm kinds
// (AlarmKind, each shown as ALARM_KINDS says), and these two above them.
enum Mark : unsigned {
    MARK_RECORD = 1u << 30,  // any record of the log
    MARK_CLOCK = 1u << 31    // the clock went back here
};
constexpr unsigned MARK_ALARMS = allAlarmKinds();
static_assert((MARK_ALARMS & (MARK_RECORD | MARK_CLOCK)) == 0, "the alarm kinds' bits stay below the other marks");

// The quantities the plot draws (the unit's table and history/quantities.h say which).
constexpr auto PLOTTED = history::quantitiesWhere<history::countWhere(history::plotted)>(history::plotted);

struct Frame {
    Span span;
    int columns = 0;
    // cells[q][column] for each quantity in PLOTTED (the others stay empty).
    std::array<std::vector<Cell>, history::QUANTITY_SLOTS> cells;
    std::vector<unsigned> marks;  // Mark bits per column
    std::vector<int> records;     // the log's records per column
    // The groups (a column's or a bucket's rows of one quantity) the reads
    // made for this frame: in all, and the most that went into one column.
    int rowsReturned = 0;
    int mostRowsInAColumn = 0;

    std::int64_t columnStart(int column) const;
    // The column a time falls in, or -1 outside the stretch.
    int columnOf(std::int64_t t) const;
    const Cell& cell(int quantity, int column) const { return cells[quantity][column]; }
};

struct Record {
    std::int64_t t = 0;
    std::string text;
};

// A change or a record as the database holds it.
struct RawRow {
    std::int64_t t = 0;
    bool record = false;   // a record of the log (its text), else a change
    std::string quantity;  // a change's quantity by name
    bool heard = false;    // a change's value was heard
    int value = 0;
    std::string text;
};

class HistoryDatabase {
public:
    HistoryDatabase();
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    // Opens the file read-only, never creating it nor taking a lock the
    // writer would wait for.  On failure `error` says why in a sentence.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }

    // The stretch as `columns` columns.  False, with `error`, when the
    // database cannot be read now (busy for longer than a moment, gone).
    bool query(Span span, int columns, Frame& frame, std::string& error);

    // Forgets the kept buckets and values (for the benchmark's first draws).
    void forget();
    // Takes the buckets another reader of the same file kept, for each
    // length this one keeps none of yet (a reader that went ahead on a
    // thread of its own, so that a long range's first draw finds them).
    void adoptKept(HistoryDatabase& other);
    // Ends a query running on another thread at its next step (it then
    // fails); safe from any thread.
    void interrupt();

    // The first and last times anything was kept; false for an empty history.
    bool extent(Span& span, std::string& error);

    // The log's records in [from, to), oldest first, at most `limit`.
    std::vector<Record> records(std::int64_t from, std::int64_t to, int limit);

    // Every change and record of the stretch in the order they came, each
    // handed to `row`; false, with `error`, when it cannot be read.
    bool rawRows(Span span, std::string& error, const std::function<void(const RawRow&)>& row);

    // Each look at the file (the open's checks, a query, the extent, the
    // records) ends when it takes longer than this: a file made to keep a
    // reader busy never holds the window.
    static constexpr int READ_LIMIT_MS = 5000;
    void setReadLimit(int milliseconds) { readLimitMs_ = milliseconds; }
    // Whether the last look failed for taking too long.
    bool timedOut() const { return timedOut_; }

    struct Kept;

private:
    static int overTime(void* self);
    void beginLook();
    bool prepare(int version);
    void finalize();
    bool carriedIn(std::int64_t before, std::int64_t foldedUntil, std::array<int, history::QUANTITY_SLOTS>& value,
                   std::array<bool, history::QUANTITY_SLOTS>& heard);

    sqlite3* db_ = nullptr;
    std::string path_;
    int version_ = 0;  // the file's schema
    sqlite3_stmt* raw_ = nullptr;
    sqlite3_stmt* hourly_ = nullptr;
    sqlite3_stmt* lastBefore_ = nullptr;
    sqlite3_stmt* lastHour_ = nullptr;
    sqlite3_stmt* recordCounts_ = nullptr;
    sqlite3_stmt* records_ = nullptr;
    sqlite3_stmt* limits_ = nullptr;
    sqlite3_stmt* foldState_ = nullptr;
    sqlite3_stmt* forward_ = nullptr;
    sqlite3_stmt* daily_ = nullptr;
    sqlite3_stmt* quarters_ = nullptr;        // the quarters' sums (from the fourth version on)
    sqlite3_stmt* recordQuarters_ = nullptr;  // the records counted by quarters
    sqlite3_stmt* recordDays_ = nullptr;      // and by days
    std::unique_ptr<Kept> kept_;
    int readLimitMs_ = READ_LIMIT_MS;
    std::int64_t deadlineMs_ = 0;  // of the look under way (steady clock)
    bool timedOut_ = false;
    std::mutex interruptMutex_;  // db_ against interrupt() from another thread
};

}  // namespace plot

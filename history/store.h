// SPDX-License-Identifier: MIT
// The house's history in history.sqlite.  The tick only hands over what
// changed; a writer thread of the store's own commits it, checkpoints the
// file and folds old readings, so no tick ever waits on the disk.  A failure
// pauses the history (what waits is kept, up to a bound) and is told once;
// the writer tries again by itself until the cause has gone.
#pragma once

#include "history/quantities.h"
#include "history/quarter_rows.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

namespace history {

struct StoreOptions {
    std::string path;                 // the database file
    std::string vfs;                  // SQLite's file layer by name; "" its default
    int rawDays = 31;                 // raw changes kept this long, then folded
    std::size_t queueLimit = 200000;  // changes and events waiting, at most
    int commitIntervalMs = 1000;      // the longest a change waits for its commit
    int retryIntervalMs = 2000;       // how soon a paused history tries again
    int checkpointIntervalMs = 30000;
    int foldHoursPerPass = 4;  // hours folded in one pass of the writer, each its own transaction
    // UTC seconds now, for the folding's window and the name of a file moved
    // aside; the real clock when empty.
    std::function<std::int64_t()> clock;
};

// One change or one log record waiting for its commit.
struct Item {
    std::int64_t t = 0;
    int quantity = 0;          // 0: an event
    std::optional<int> value;  // a change's value; none: not heard
    std::string text;          // an event's text
    bool imported = false;
};

class Store {
public:
    explicit Store(StoreOptions options);
    ~Store();  // commits what waits (a bounded wait) and closes
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Starts the writer: the run begins at `t` (none: at a later call of
    // running()); `logPast` (the log's text as it stood before this run's
    // first record) becomes events when this database has not had them yet.
    void start(std::optional<std::int64_t> t, std::string logPast = {});
    // The run begins at `t` (once; for a start without a time).
    void running(std::int64_t t);
    // The tick: queues every quantity that differs from the last state seen
    // (all of them the first time).  Never waits on the writer's disk work.
    void observe(std::int64_t t, const HouseState& state);
    void logged(std::int64_t t, const std::string& text);
    // The run ends at `t`.
    void stopped(std::int64_t t);

    // True while changes were given up for a full queue: the next tick is
    // to hand over its whole house, quiet or not.
    bool overflowed() const { return overflowed_.load(std::memory_order_relaxed); }

    // A failure to tell the operator, once per failure.
    // `pauses`: the problem holds the history until it is gone (a lock, a
    // full disk), so that its box can go when it does.
    std::optional<std::string> takeProblem(bool* pauses = nullptr);
    // Waits until everything queued so far is committed; false when the
    // history is paused or the limit passes first.  For the stop and tests.
    bool flush(int limitMs);
    // Stops the writer after what waits is committed (within the limit).
    void close(int limitMs);

    struct Status {
        bool open = false;    // the database is open and writable
        bool paused = false;  // a failure holds the history
        std::uint64_t committedItems = 0;
        std::uint64_t droppedItems = 0;  // given up while the queue was full
        std::uint64_t commits = 0;
        std::uint64_t foldedHours = 0;
        std::uint64_t passes = 0;  // the writer's wake-ups
        std::string lastError;
    };
    Status status();

    const std::string& path() const { return options_.path; }
    int rawDays() const { return options_.rawDays; }

    // A few steps of folding now, on the writer thread (the benchmark's
    // synthetic years); returns once the writer has done them.
    void foldNow(int steps);

private:
    // The file open and its -wal and -shm, by device and inode: a file at
    // the name that is not the one open is never written through it.
    struct FileId {
        unsigned long long device = 0, inode = 0;
        bool known = false;
        bool operator==(const FileId&) const = default;
    };

    void push(Item item);
    void run();
    bool ensureOpen(bool force);
    bool openDatabase();
    bool openConnection(int& code, std::string& error);
    void closeDatabase(bool checkpoint = true);
    bool moveAside(const std::string& reason);
    std::string asideName(const char* kind);
    bool leaveChangedFile();
    void beginWithTheWholeState();
    bool writeBatch();
    int insertChange(const Item& item);
    int insertEvent(std::int64_t t, const std::string& text, bool imported);
    bool importPast();
    void markKilledRun(bool check);
    void checkpoint(bool force);
    int foldSteps(int steps);
    std::optional<std::int64_t> idleWakeMs();
    bool foldHour(std::int64_t hour, bool summing);
    int refreshDays(bool (*pick)(int), std::int64_t from, std::int64_t to, std::int64_t until);
    bool rewindSummaries();
    int loadQuarter(int q, std::int64_t quarter, Quarter& hours);
    int saveQuarter(int q, std::int64_t quarter, const Quarter& hours);
    std::array<std::optional<int>, QUANTITY_SLOTS> valuesAt(std::int64_t t);
    void loadFoldState();
    std::optional<std::int64_t> firstChangeFrom(std::int64_t t);
    void fail(int code, const std::string& detail);
    bool setMeta(const char* key, std::int64_t value);
    std::optional<std::int64_t> getMeta(const char* key);
    void tell(const std::string& message, bool pauses = false);
    void noteWritten();
    static FileId fileId(const std::string& path);
    std::int64_t now() const;

    StoreOptions options_;

    // Shared with the tick, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Item> pending_;
    std::size_t unwritten_ = 0;  // taken by the writer, not yet committed
    bool stopping_ = false;
    std::uint64_t flushRequested_ = 0;
    std::uint64_t flushServed_ = 0;
    int foldWanted_ = 0;
    bool writing_ = false;
    std::optional<std::string> problem_;
    std::atomic<bool> problemPending_{false};
    bool problemPauses_ = false;
    std::atomic<bool> overflowed_{false};
    Status status_;
    std::thread writer_;
    bool started_ = false;
    bool stopped_ = false;
    bool runBegun_ = false;

    // The tick's own (the main thread's).
    HouseState last_{};
    bool haveLast_ = false;
    std::int64_t lastT_ = INT64_MIN;
    std::optional<std::int64_t> overflowSince_;

    // The writer's own.
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insertChange_ = nullptr;
    sqlite3_stmt* insertEvent_ = nullptr;
    sqlite3_stmt* insertNote_ = nullptr;
    sqlite3_stmt* newestChange_ = nullptr;  // the last key taken in a second
    sqlite3_stmt* newestEvent_ = nullptr;
    sqlite3_stmt* countQuarter_ = nullptr;  // a record counted in its quarter's and its day's sums
    sqlite3_stmt* countDay_ = nullptr;
    sqlite3_stmt* setMeta_ = nullptr;
    std::int64_t foldedUntil_ = 0;
    std::array<std::optional<int>, QUANTITY_SLOTS> carry_{};  // values at foldedUntil_
    // The readings' hours are summed as each ends, ahead of the folding:
    // summed up to summedUntil_, with the values in force there.
    std::int64_t summedUntil_ = 0;
    std::array<std::optional<int>, QUANTITY_SLOTS> summaryCarry_{};
    std::optional<std::int64_t> lateFrom_;  // a change written among hours already summed
    std::int64_t lastCommitMs_ = 0;
    std::string logPast_;
    bool pastPending_ = false;
    std::deque<Item> batch_;
    std::int64_t nextRetryMs_ = 0;
    std::int64_t lastCheckpointMs_ = 0;
    bool dirtySinceCheckpoint_ = false;
    bool foldingBehind_ = false;  // the last pass folded all it could take: more is due
    bool failing_ = false;
    bool killedRunChecked_ = false;
    FileId opened_, openedWal_, openedShm_;  // the file open and its -wal and -shm
    bool everOpened_ = false;                // a file was open in this run before
    bool beganAnew_ = false;                 // the file at the name was moved aside or has gone
    // What the files of this run were given: each quantity's latest value
    // and the run's first record (its start), for a file begun during it.
    std::array<std::optional<int>, QUANTITY_SLOTS> latest_{};
    std::array<bool, QUANTITY_SLOTS> latestKnown_{};
    std::optional<Item> startRecord_;
    std::string changedNote_;  // what is told of a changed file once the file at the name is taken
};

// Milliseconds of a steady clock, for the writer's own pacing.
std::int64_t steadyMs();

}  // namespace history

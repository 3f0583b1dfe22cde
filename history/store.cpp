// SPDX-License-Identifier: MIT
#include "history/store.h"

#include "history/log_past.h"
#include "history/period_sums.h"
#include "history/quarter_rows.h"
#include "history/row_keys.h"
#include "history/schema.h"
#include "history/schema_check.h"
#include "platform/private_file.h"
#include "storage/event_texts.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace history {

// Keeps the changes and events of the house in an SQLite file, through a queue that one writer
// thread empties, so that callers do not wait for each commit. The callers queue items under
// mutex_; run moves them into batch_, releases the lock, then opens the file if needed, imports
// the old log, commits, checkpoints and folds old hours. The database handle, batch_ and the fold
// state belong to the writer, while the queue, the status and the request counters are shared
// under the lock. A failed commit leaves batch_ whole for a later pass. Intervals use a steady
// clock, rows use wall time.
std::int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

constexpr std::int64_t HOUR = 3600;
constexpr std::int64_t DAY = 86400;

// What the operator is told of a failure, after "history.sqlite cannot be written: " (a file
// name keeps its own case, even at the start of a sentence).
std::string reasonOf(int code, const std::string& detail)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "another program holds it locked";
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: return "it or its folder is read-only or cannot be opened";
    case SQLITE_IOERR: return "the disk reports an error (" + detail + ")";
    default: return detail.empty() ? std::string(sqlite3_errstr(code)) : detail;
    }
}

std::string baseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path)
{
    // lstat, not stat: a symbolic link that leads nowhere still occupies its name, and moveAside
    // must not choose that name.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Whether a file that is there holds anything but an SQLite database.
bool notADatabase(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;  // SQLite tells what is wrong with it
    struct stat info {};
    bool foreign = false;
    if (::fstat(fd, &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            foreign = true;
        } else if (info.st_size > 0) {
            // The header is 15 characters and the closing zero. A file shorter than 16 bytes is
            // foreign, but an empty one is not: SQLite fills it.
            char header[16] = {};
            foreign = ::read(fd, header, sizeof header) != static_cast<ssize_t>(sizeof header) ||
                      std::memcmp(header, "SQLite format 3", 16) != 0;
        }
    }
    ::close(fd);
    return foreign;
}

// Why the file at `path`, or its -wal or -shm, is not the user's alone to
// write, as the end of a sentence; "" when all that are there are.
std::string notPrivate(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string problem = privatePathProblem(path + suffix, Privacy::Written);
        if (problem.empty())
            continue;
        if (*suffix && problem.rfind("it ", 0) == 0)
            problem = baseName(path) + suffix + problem.substr(2);
        return problem;
    }
    return "";
}

}  // namespace

Store::FileId Store::fileId(const std::string& path)
{
    FileId id;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        id.device = info.st_dev;
        id.inode = info.st_ino;
        id.known = true;
    }
    return id;
}

Store::Store(StoreOptions options) : options_(std::move(options)) {}

Store::~Store()
{
    // Does nothing after an earlier close, since the writer is no longer joinable then.
    close(5000);
}

std::int64_t Store::now() const
{
    return options_.clock ? options_.clock() : static_cast<std::int64_t>(std::time(nullptr));
}

void Store::start(std::optional<std::int64_t> t, std::string logPast)
{
    {
        std::lock_guard lock(mutex_);
        if (started_)
            return;
        started_ = true;
        logPast_ = std::move(logPast);
        pastPending_ = true;
        writer_ = std::thread([this] { run(); });
    }
    if (t)
        running(*t);
}

void Store::running(std::int64_t t)
{
    {
        std::lock_guard lock(mutex_);
        if (!started_ || runBegun_)
            return;
        runBegun_ = true;
    }
    Item begun;
    begun.t = t;
    begun.quantity = RUNNING;
    begun.value = 1;
    push(begun);
    lastT_ = std::max(lastT_, t);
}

void Store::push(Item item)
{
    std::lock_guard lock(mutex_);
    // unwritten_ counts the batch in the writer's hands, which a failing disk keeps there. Without
    // it the limit would bound the queue alone, and memory would grow with each failed pass.
    if (pending_.size() + unwritten_ >= options_.queueLimit) {
        ++status_.droppedItems;
        // Only the first item dropped sets the time: the gap that observe records later begins
        // there.
        if (!overflowSince_)
            overflowSince_ = item.t;
        overflowed_ = true;
        return;
    }
    pending_.push_back(std::move(item));
    wake_.notify_one();
}

// Must be called from one thread: last_, lastT_ and haveLast_ are read and written without the
// lock, which is what makes a quiet tick cheap.
void Store::observe(std::int64_t t, const HouseState& state)
{
    // A quiet tick: the same house as the last, the clock gone forward,
    // nothing to tell.  No lock, nothing queued.
    if (haveLast_ && t >= lastT_ && state == last_) {
        lastT_ = t;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (!started_ || stopping_)
            return;
        if (overflowSince_) {
            // Room again after the queue was full: the gap is shown as a stop
            // and a start, and the whole state is written afresh.
            if (pending_.size() + unwritten_ + QUANTITY_SLOTS + 2 >= options_.queueLimit)
                return;
            // Up to 23 items follow: this stop, the start, a clock-back and a change for each of
            // the 20 observed quantities. The test above asks for more than QUANTITY_SLOTS + 2,
            // that is 25, free places, so that they fit.
            Item stop;
            stop.t = *overflowSince_;
            stop.quantity = RUNNING;
            stop.value = 0;
            Item again = stop;
            again.t = t;
            again.value = 1;
            // Added directly, since push would take the mutex that is held here.
            pending_.push_back(stop);
            pending_.push_back(again);
            overflowSince_.reset();
            overflowed_ = false;
            // With no last state to compare, the loop below queues every observed quantity, even
            // those that did not change.
            haveLast_ = false;
        }
    }
    // The row carries the new, earlier time and how far the clock fell: from 1000 to 940 it is 60
    // at 940. The difference is capped to fit an int.
    if (t < lastT_) {
        Item back;
        back.t = t;
        back.quantity = CLOCK_BACK;
        back.value = static_cast<int>(std::min<std::int64_t>(lastT_ - t, INT32_MAX));
        push(back);
    }
    lastT_ = t;
    for (int q = FIRST_QUANTITY; q <= LAST_QUANTITY; ++q) {
        if (!observed(q))
            continue;
        if (haveLast_ && last_.value[q] == state.value[q])
            continue;
        Item change;
        change.t = t;
        change.quantity = q;
        // get turns NOT_HEARD into an empty value, which writeBatch stores as NULL; the marker
        // number itself never reaches the file.
        change.value = state.get(q);
        push(change);
    }
    last_ = state;
    haveLast_ = true;
    std::lock_guard lock(mutex_);
    if (overflowSince_)
        haveLast_ = false;  // some of it was not kept: all again next time
}

void Store::logged(std::int64_t t, const std::string& text)
{
    {
        std::lock_guard lock(mutex_);
        if (!started_)
            return;
    }
    // quantity is left alone: writeBatch takes an item whose quantity is 0 for an event.
    Item event;
    event.t = t;
    event.text = text;
    while (!event.text.empty() && event.text.back() == ' ')
        event.text.pop_back();
    push(std::move(event));
}

// Only queues the stop; close has to come after it for the writer to take it along. Once it is
// written, the next run finds 0 as the last RUNNING value and markKilledRun adds nothing.
void Store::stopped(std::int64_t t)
{
    Item stop;
    stop.t = t;
    stop.quantity = RUNNING;
    stop.value = 0;
    push(stop);
}

std::optional<std::string> Store::takeProblem(bool* pauses)
{
    if (!problemPending_.load(std::memory_order_acquire))
        return std::nullopt;
    std::lock_guard lock(mutex_);
    problemPending_ = false;
    if (pauses)
        *pauses = problemPauses_;
    std::optional<std::string> problem;
    problem.swap(problem_);
    return problem;
}

Store::Status Store::status()
{
    std::lock_guard lock(mutex_);
    return status_;
}

// True only if everything queued is committed. It also returns, with false, when the history is
// paused or the time is up; before start it just tells whether the queue is empty.
bool Store::flush(int limitMs)
{
    std::unique_lock lock(mutex_);
    if (!started_ || !writer_.joinable())
        return pending_.empty();
    // Served by a pass of the writer that begins after this request.
    const std::uint64_t request = ++flushRequested_;
    wake_.notify_one();
    const bool done = done_.wait_for(lock, std::chrono::milliseconds(limitMs), [&] {
        return (flushServed_ >= request && pending_.empty() && unwritten_ == 0) || status_.paused || stopped_;
    });
    return done && pending_.empty() && unwritten_ == 0 && !status_.paused;
}

// Waits without a limit until the writer has had its pass. The steps are an upper bound: fewer
// hours are folded when fewer are old enough, and none when the file cannot be opened.
void Store::foldNow(int steps)
{
    std::unique_lock lock(mutex_);
    if (!writer_.joinable())
        return;
    foldWanted_ += steps;
    wake_.notify_one();
    done_.wait(lock, [&] { return foldWanted_ == 0 && !writing_; });
}

// Asks the writer for a last pass and waits up to limitMs for it. stopped_ is set only after the
// database is closed, so a join that follows does not wait on the disk.
void Store::close(int limitMs)
{
    std::unique_lock lock(mutex_);
    if (!writer_.joinable())
        return;
    stopping_ = true;
    wake_.notify_one();
    const bool ended = done_.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return !writing_ && stopped_; });
    lock.unlock();
    if (ended) {
        writer_.join();
    } else {
        // Still in a disk call that does not come back: the process ends
        // without it, and SQLite's journal keeps the file whole.
        writer_.detach();
    }
}

// ---------------------------------------------------------------------------
// The writer thread.

void Store::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto flushWanted = [&] { return flushRequested_ > flushServed_; };
        const auto work = [&] { return stopping_ || flushWanted() || foldWanted_ > 0 || !pending_.empty(); };
        // An idle writer sleeps until there is work, or until its own next
        // duty is due: a retry, a checkpoint, the next hour to fold.
        if (const auto due = idleWakeMs())
            wake_.wait_for(lock, std::chrono::milliseconds(std::max<std::int64_t>(*due - steadyMs(), 0)), work);
        else
            wake_.wait(lock, work);
        ++status_.passes;
        // Changes gather for a while, so that a commit holds many ticks.
        if (!stopping_ && !flushWanted() && !pending_.empty()) {
            const std::int64_t wait = lastCommitMs_ + options_.commitIntervalMs - steadyMs();
            if (wait > 0)
                wake_.wait_for(lock, std::chrono::milliseconds(wait), [&] { return stopping_ || flushWanted(); });
        }
        const std::uint64_t serving = flushRequested_;
        while (!pending_.empty()) {
            batch_.push_back(std::move(pending_.front()));
            pending_.pop_front();
        }
        unwritten_ = batch_.size();
        const bool stop = stopping_;
        const int folds = foldWanted_;
        writing_ = true;
        lock.unlock();

        // Deleted or replaced while open: looked at before every pass that
        // writes, and what follows goes to the file at the name.
        if (db_)
            leaveChangedFile();
        if (ensureOpen(stop)) {
            bool ok = true;
            if (pastPending_)
                ok = importPast();
            if (ok && !batch_.empty())
                ok = writeBatch();
            if (ok && db_) {
                checkpoint(stop);
                if (!stop) {
                    const int steps = folds > 0 ? folds : options_.foldHoursPerPass;
                    foldingBehind_ = steps > 0 && foldSteps(steps) == steps;
                }
            }
        }

        lock.lock();
        writing_ = false;
        flushServed_ = serving;
        unwritten_ = batch_.size();
        if (folds > 0)
            foldWanted_ = std::max(0, foldWanted_ - folds);
        status_.open = db_ != nullptr && !failing_;
        status_.paused = failing_;
        if (stop && (pending_.empty() || failing_))
            break;
        done_.notify_all();
    }
    lock.unlock();
    closeDatabase();
    lock.lock();
    stopped_ = true;
    status_.open = false;
    done_.notify_all();
}

// When the writer has something of its own to do though nothing is queued;
// none: nothing until it is woken.  Read on the writer thread only.
std::optional<std::int64_t> Store::idleWakeMs()
{
    const std::int64_t nowMs = steadyMs();
    std::optional<std::int64_t> due;
    auto atMost = [&](std::int64_t at) { due = due ? std::min(*due, at) : at; };
    // A retry when something waits for the file (the first open and the
    // log's past, a batch not yet committed); a paused history with nothing
    // to write tries again when something is handed over.
    if (!db_ || !batch_.empty())
        atMost(failing_ ? std::max(nextRetryMs_, nowMs) : nowMs);
    if (dirtySinceCheckpoint_)
        atMost(lastCheckpointMs_ + options_.checkpointIntervalMs);
    if (db_ && foldingBehind_)
        atMost(nowMs + 1000);
    if (db_ && options_.foldHoursPerPass > 0) {
        // The next hour passes out of the raw window at the next hour's start.
        const std::int64_t t = now();
        atMost(nowMs + (HOUR - ((t % HOUR) + HOUR) % HOUR) * 1000 + 1000);
    }
    return due;
}

bool Store::ensureOpen(bool force)
{
    if (db_)
        return true;
    // A stop tries the file once more even if the retry interval has not passed, as it is the last
    // chance for the batch.
    if (!force && steadyMs() < nextRetryMs_)
        return false;
    return openDatabase();
}

void Store::fail(int code, const std::string& detail)
{
    nextRetryMs_ = steadyMs() + options_.retryIntervalMs;
    const std::string reason = reasonOf(code, detail);
    {
        std::lock_guard lock(mutex_);
        status_.lastError = reason;
        status_.paused = true;
    }
    changedNote_.clear();
    if (failing_)
        return;
    failing_ = true;
    tell(baseName(options_.path) + " cannot be written: " + reason +
             ". The history is paused until it can be; monitoring and the log go on.",
         true);
}

void Store::tell(const std::string& message, bool pauses)
{
    std::lock_guard lock(mutex_);
    problem_ = message;
    problemPauses_ = pauses;
    problemPending_ = true;
}

// Opens the file at the name: never waiting for a lock, and with nothing of
// the file's own schema allowed to run.
bool Store::openConnection(int& code, std::string& error)
{
    code =
        sqlite3_open_v2(options_.path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        options_.vfs.empty() ? nullptr : options_.vfs.c_str());
    if (code != SQLITE_OK) {
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    guardConnection(db_);
    // Never wait for a lock: a locked file is tried again later.
    sqlite3_busy_timeout(db_, 0);
    // A small page cache: the writer appends where each table ends and folds
    // an hour at a time, so a few dozen pages serve it, and the start's check
    // of every page would otherwise leave 2 MB of them held while it idles.
    sqlite3_exec(db_, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
    return true;
}

bool Store::openDatabase()
{
    const std::string& path = options_.path;
    int code = SQLITE_OK;
    std::string error;
    bool fresh = false;
    // A file that is not a history this program may write is moved aside and
    // a new one begun, once; a second that is not is damage on the way.
    for (int attempt = 0;; ++attempt) {
        if (exists(path) && notADatabase(path) && !moveAside("is not a database"))
            return false;
        // Another user's file, or one others may change, could hand them the
        // house or feed it what they wrote: not used, whichever of the three.
        if (const std::string problem = notPrivate(path); !problem.empty() && !moveAside("is not used: " + problem))
            return false;
        // Made for the user alone; SQLite gives the -wal and -shm the file's mode.
        if (!exists(path)) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::close(fd);
        }
        struct stat before {};
        fresh = ::stat(path.c_str(), &before) != 0 || before.st_size == 0;
        if (!openConnection(code, error)) {
            fail(code, error);
            return false;
        }
        // A new file is in WAL mode from its first page, so that no kill leaves
        // a rollback journal beside it; a file that is there is looked at first
        // and changed only once it is known to be ours.
        if (fresh)
            sqlite3_exec(db_, "PRAGMA auto_vacuum = INCREMENTAL; PRAGMA journal_mode = WAL;", nullptr, nullptr,
                         nullptr);
        // The first read opens the -wal and -shm: looked at again as SQLite
        // has them open, before anything is written.
        sqlite3_exec(db_, "PRAGMA schema_version", nullptr, nullptr, nullptr);
        if (const std::string problem = notPrivate(path); !problem.empty()) {
            closeDatabase(false);
            if (attempt > 0 || !moveAside("is not used: " + problem)) {
                fail(SQLITE_PERM, problem);
                return false;
            }
            continue;
        }
        const Fitness fitness = prepareSchema(db_, code, error);
        if (fitness == Fitness::Ours)
            break;
        closeDatabase(false);
        if (attempt > 0) {
            code = code == SQLITE_OK ? SQLITE_CORRUPT : code;
            break;
        }
        if (!moveAside(fitness == Fitness::Foreign ? "is another program's database"
                       : fitness == Fitness::Newer ? "was written by a newer version of Casa Lookout"
                       : fitness == Fitness::Altered
                           ? "is not a history as Casa Lookout makes it (it holds " + error + ")"
                           : "is damaged"))
            return false;
        error.clear();
    }
    if (code == SQLITE_OK) {
        // WAL: readers (the plot) never block the writer.  The WAL is kept
        // when the writer closes, so that a reader opening the file read-only
        // finds it.  Checkpoints are the writer's own, never inside a commit.
        sqlite3_stmt* statement = nullptr;
        code = sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &statement, nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_step(statement);
            if (code == SQLITE_ROW) {
                const char* mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                code = mode && std::strcmp(mode, "wal") == 0 ? SQLITE_OK : SQLITE_BUSY;
            }
        }
        sqlite3_finalize(statement);
        if (code != SQLITE_OK)
            error = sqlite3_errmsg(db_);
    }
    if (code == SQLITE_OK) {
        int persist = 1;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        char* message = nullptr;
        code = sqlite3_exec(
            db_, "PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0; PRAGMA journal_size_limit = 1048576;",
            nullptr, nullptr, &message);
        if (message) {
            error = message;
            sqlite3_free(message);
        }
    }
    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {"INSERT INTO change_rows(key, value) VALUES (?1, ?2)", &insertChange_},
        {"INSERT INTO event_rows(key) VALUES (?1)", &insertEvent_},
        {"INSERT INTO event_notes(key, text, imported) VALUES (?1, ?2, ?3)", &insertNote_},
        {"SELECT max(key) FROM change_rows WHERE key >= ?1 AND key < ?2", &newestChange_},
        {"SELECT max(key) FROM event_rows WHERE key >= ?1 AND key < ?2", &newestEvent_},
        {countRecordSql(false), &countQuarter_},
        {countRecordSql(true), &countDay_},
    };
    for (const auto& [sql, statement] : statements)
        if (code == SQLITE_OK)
            code = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES (?1, ?2)", -1,
                                  SQLITE_PREPARE_PERSISTENT, &setMeta_, nullptr);
    if (code != SQLITE_OK) {
        if (error.empty() && db_)
            error = sqlite3_errmsg(db_);
        closeDatabase();
        fail(code, error);
        return false;
    }
    foldedUntil_ = getMeta("folded_until").value_or(0);
    loadFoldState();
    // A file whose readings were not summed ahead (an earlier build's) is
    // summed from where its folding stands.
    summedUntil_ = std::max(foldedUntil_, getMeta("summed_until").value_or(foldedUntil_));
    summaryCarry_ = valuesAt(summedUntil_);
    lateFrom_.reset();
    const FileId before = opened_;
    opened_ = fileId(path);
    openedWal_ = fileId(path + "-wal");
    openedShm_ = fileId(path + "-shm");
    // A file begun during the run, or one put in the old one's place.
    const bool newFile = everOpened_ && (beganAnew_ || !(opened_ == before));
    if (newFile)
        beginWithTheWholeState();
    everOpened_ = true;
    beganAnew_ = false;
    if (!changedNote_.empty())
        tell(changedNote_);
    changedNote_.clear();
    markKilledRun(newFile || !killedRunChecked_);
    killedRunChecked_ = true;
    return true;
}

void Store::closeDatabase(bool checkpoint)
{
    for (sqlite3_stmt** statement : {&insertChange_, &insertEvent_, &insertNote_, &newestChange_, &newestEvent_,
                                     &countQuarter_, &countDay_, &setMeta_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    if (db_) {
        if (checkpoint && dirtySinceCheckpoint_)
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (!checkpoint)
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db_);
    }
    db_ = nullptr;
    dirtySinceCheckpoint_ = false;
}

// The name of a file kept aside: the history's, its kind and the date.
std::string Store::asideName(const char* kind)
{
    const std::time_t t = static_cast<std::time_t>(now());
    std::tm local{};
    localtime_r(&t, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H%M%S", &local);
    const std::string stem = options_.path + "." + date;
    std::string aside = stem + "." + kind;
    for (int n = 2; exists(aside) || exists(aside + "-wal") || exists(aside + "-shm"); ++n)
        aside = stem + "-" + std::to_string(n) + "." + kind;
    return aside;
}

// A file that is not a history of ours is kept under a name with its date,
// never written over or deleted, and a new history is begun at its name.
bool Store::moveAside(const std::string& reason)
{
    const std::string aside = asideName("bad");
    if (::rename(options_.path.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
        fail(SQLITE_CANTOPEN, std::strerror(errno));
        return false;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (exists(options_.path + suffix))
            ::rename((options_.path + suffix).c_str(), (aside + suffix).c_str());
    beganAnew_ = true;
    changedNote_.clear();
    tell(baseName(options_.path) + " " + reason + ". It was moved to " + baseName(aside) +
         " and a new history is begun.");
    return true;
}

// Deleted or replaced while open: the connection is closed without a byte
// more (its journal, still at the name's -wal and -shm, would be taken for
// the new file's and written into it), the journal is kept aside, and the
// file at the name is taken as at a start.  False when the file is the one
// open.
bool Store::leaveChangedFile()
{
    struct stat info {};
    const bool gone = ::stat(options_.path.c_str(), &info) != 0;
    if (gone ? errno != ENOENT : fileId(options_.path) == opened_)
        return false;
    closeDatabase(false);
    std::string aside;
    for (const auto& [suffix, id] : {std::pair{"-wal", openedWal_}, std::pair{"-shm", openedShm_}}) {
        const std::string journal = options_.path + suffix;
        if (!id.known || !(fileId(journal) == id))
            continue;  // not there, or the new file's own
        if (aside.empty())
            aside = asideName("old");
        ::rename(journal.c_str(), (aside + suffix).c_str());
    }
    beganAnew_ = true;
    // Told once the file at the name is taken: one moved aside says so instead.
    changedNote_ =
        baseName(options_.path) + (gone ? " has gone. A new history is begun."
                                        : " was replaced. The file now at its name is taken as the history.");
    return true;
}

// A file begun during the run holds what one begun at the start would: the
// run, every value in force and the run's start record, then what follows.
void Store::beginWithTheWholeState()
{
    std::int64_t t = now();
    for (const Item& item : batch_)
        t = std::min(t, item.t);
    std::deque<Item> opening;
    Item running;
    running.t = t;
    running.quantity = RUNNING;
    running.value = 1;
    opening.push_back(running);
    // A quantity that the batch changes at that very second is told by it.
    std::array<bool, QUANTITY_SLOTS> changedThen{};
    for (const Item& item : batch_)
        if (item.t == t && item.quantity >= FIRST_QUANTITY && item.quantity <= LAST_QUANTITY)
            changedThen[item.quantity] = true;
    for (int q = FIRST_QUANTITY; q <= LAST_QUANTITY; ++q) {
        if (!observed(q) || !latestKnown_[q] || changedThen[q])
            continue;
        Item change;
        change.t = t;
        change.quantity = q;
        change.value = latest_[q];
        opening.push_back(change);
    }
    if (startRecord_)
        opening.push_back(*startRecord_);
    batch_.insert(batch_.begin(), opening.begin(), opening.end());
}

// What a commit gave the file, for the next file begun during the run.
void Store::noteWritten()
{
    for (const Item& item : batch_) {
        if (item.quantity == 0) {
            if (!startRecord_ && !item.imported)
                startRecord_ = item;
        } else if (item.quantity >= FIRST_QUANTITY && item.quantity <= LAST_QUANTITY) {
            latest_[item.quantity] = item.value;
            latestKnown_[item.quantity] = true;
        }
    }
}

// Empty for a missing key, a NULL or a failed read, and so distinct from a stored 0: importPast
// relies on this when the log had no records.
std::optional<std::int64_t> Store::getMeta(const char* key)
{
    sqlite3_stmt* statement = nullptr;
    std::optional<std::int64_t> value;
    if (sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE key = ?1", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
            value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
}

// Joins the transaction that is open, or commits by itself if there is none, as when foldSteps
// skips a quiet stretch. The key is bound without a copy, so it must outlive the step; the callers
// pass literals.
bool Store::setMeta(const char* key, std::int64_t value)
{
    sqlite3_bind_text(setMeta_, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_int64(setMeta_, 2, value);
    const int code = sqlite3_step(setMeta_);
    sqlite3_reset(setMeta_);
    return code == SQLITE_DONE;
}

// A run that was killed left no stop: it is taken to have ended at its
// last commit, so that the plot shows a gap, not a line across it.
void Store::markKilledRun(bool check)
{
    if (!check)
        return;  // opened again within this run: its own start is the last
    sqlite3_stmt* statement = nullptr;
    std::optional<int> running;
    if (sqlite3_prepare_v2(db_, "SELECT value FROM change_rows WHERE key >= ?1 AND key < ?2 ORDER BY key DESC LIMIT 1",
                           -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(statement, 1, changeKey(RUNNING, 0));
        sqlite3_bind_int64(statement, 2, changeKey(RUNNING + 1, 0));
        if (sqlite3_step(statement) == SQLITE_ROW)
            running = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    const auto lastCommit = getMeta("last_commit");
    if (running != 1 || !lastCommit)
        return;
    Item stop;
    stop.t = *lastCommit;
    stop.quantity = RUNNING;
    stop.value = 0;
    batch_.push_front(stop);
}

bool Store::importPast()
{
    if (getMeta("log_imported")) {
        pastPending_ = false;
        logPast_.clear();
        return true;
    }
    const std::vector<PastRecord> records = parseLogRecords(logPast_);
    int code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (std::size_t i = 0; code == SQLITE_OK && i < records.size(); ++i)
        code = insertEvent(records[i].t, records[i].text, true);
    if (code == SQLITE_OK && !setMeta("log_imported", static_cast<std::int64_t>(records.size())))
        code = sqlite3_errcode(db_);
    if (code == SQLITE_OK)
        code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (leaveChangedFile())
            return false;  // the past goes to the file at the name, on the next pass
        if ((code & 0xff) != SQLITE_BUSY)
            closeDatabase();
        fail(code, error);
        return false;
    }
    pastPending_ = false;
    logPast_.clear();
    logPast_.shrink_to_fit();
    dirtySinceCheckpoint_ = true;
    return true;
}

// A change at the next free slot of its quantity's second.
int Store::insertChange(const Item& item)
{
    const std::int64_t key = freeKey(newestChange_, changeKey(item.quantity, item.t));
    if (key < 0)
        return sqlite3_errcode(db_);
    // Among hours already summed (a clock set back, a killed run's end): they
    // are summed again.
    if ((folded(item.quantity) || item.quantity == RUNNING) && item.t < summedUntil_)
        lateFrom_ = std::min(lateFrom_.value_or(item.t), item.t);
    sqlite3_bind_int64(insertChange_, 1, key);
    if (item.value)
        sqlite3_bind_int(insertChange_, 2, *item.value);
    else
        sqlite3_bind_null(insertChange_, 2);
    const int code = sqlite3_step(insertChange_) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
    sqlite3_reset(insertChange_);
    return code;
}

// A record by the number of its text; a text outside the set, or a record of
// the log's past, has a note beside it.
int Store::insertEvent(std::int64_t t, const std::string& text, bool imported)
{
    const EventText* known = findEventText(text);
    const std::int64_t key = freeEventKey(newestEvent_, t, known ? known->code : OWN_TEXT);
    if (key < 0)
        return sqlite3_errcode(db_);
    sqlite3_bind_int64(insertEvent_, 1, key);
    int code = sqlite3_step(insertEvent_) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
    sqlite3_reset(insertEvent_);
    // Counted in its quarter and its day, for the long ranges (the log's
    // past and a clock set back count where they fall).
    for (const auto& [count, length] : {std::pair{countQuarter_, QUARTER_SECONDS}, std::pair{countDay_, DAY}}) {
        if (code != SQLITE_OK)
            break;
        sqlite3_bind_int64(count, 1, keptTime(t) / length);
        sqlite3_bind_int(count, 2, known ? static_cast<int>(known->alarm) : 0);
        code = sqlite3_step(count) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
        sqlite3_reset(count);
    }
    if (code == SQLITE_OK && (!known || imported)) {
        sqlite3_bind_int64(insertNote_, 1, key);
        if (known)
            sqlite3_bind_null(insertNote_, 2);
        else
            sqlite3_bind_text(insertNote_, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insertNote_, 3, imported ? 1 : 0);
        code = sqlite3_step(insertNote_) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
        sqlite3_reset(insertNote_);
    }
    return code;
}

bool Store::writeBatch()
{
    int code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::int64_t latest = INT64_MIN;
    for (const Item& item : batch_) {
        if (code != SQLITE_OK)
            break;
        code = item.quantity == 0 ? insertEvent(item.t, item.text, item.imported) : insertChange(item);
        latest = std::max(latest, item.t);
    }
    if (code == SQLITE_OK && !setMeta("last_commit", std::max(latest, now())))
        code = sqlite3_errcode(db_);
    if (code == SQLITE_OK)
        code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // Replaced or deleted meanwhile (SQLite then calls the file moved,
        // read-only or damaged): the batch goes to the file at the name.
        if (leaveChangedFile())
            return openDatabase() && writeBatch();
        const int primary = code & 0xff;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
            closeDatabase(false);
            return moveAside("is damaged") && openDatabase() && writeBatch();
        }
        if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED)
            closeDatabase();  // opened afresh on the next try: a folder made writable, a file put back
        fail(code, error);
        return false;
    }
    lastCommitMs_ = steadyMs();
    dirtySinceCheckpoint_ = true;
    failing_ = false;
    noteWritten();
    std::lock_guard lock(mutex_);
    status_.committedItems += batch_.size();
    ++status_.commits;
    status_.paused = false;
    batch_.clear();
    return true;
}

// The WAL is copied back into the file out of any commit and without waiting
// for readers; a reader that stays open only delays the WAL's restart.
void Store::checkpoint(bool force)
{
    if (!dirtySinceCheckpoint_)
        return;
    if (!force && steadyMs() - lastCheckpointMs_ < options_.checkpointIntervalMs)
        return;
    // Set before the attempt, so that a checkpoint that fails waits a full interval as well.
    lastCheckpointMs_ = steadyMs();
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
        dirtySinceCheckpoint_ = false;
}

// ---------------------------------------------------------------------------
// Folding: raw changes of the readings and the outputs older than the raw
// window become one row per hour and quantity (lowest, time-weighted mean,
// highest, and the seconds the value was known while the supervisor ran; for
// an output the mean is the share of those seconds it ran).  One hour is one
// short transaction; a pass folds a few.

namespace {

// The folded quantities and the runs, whose changes the folding reads.
constexpr bool foldReads(int q)
{
    return folded(q) || q == RUNNING;
}

// Rounds down to the full hour, for negative times too: 7300 gives 7200, and -1 gives -3600, where
// a plain remainder would give 0.
std::int64_t hourOf(std::int64_t t)
{
    return t - ((t % HOUR) + HOUR) % HOUR;
}

}  // namespace

// carry_ holds the values in force at foldedUntil_, where the next hour begins. It is cleared
// first, since the file opened now may be another than before.
void Store::loadFoldState()
{
    carry_.fill(std::nullopt);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT quantity, value FROM fold_state", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const int q = sqlite3_column_int(statement, 0);
            // The number comes from the file and is used as an index, so it is checked first. A
            // NULL stays unknown.
            if (q >= FIRST_QUANTITY && q <= LAST_QUANTITY && sqlite3_column_type(statement, 1) != SQLITE_NULL)
                carry_[q] = sqlite3_column_int(statement, 1);
        }
    }
    sqlite3_finalize(statement);
}

// The first change of a folded quantity or of the runs at or after `t`.
std::optional<std::int64_t> Store::firstChangeFrom(std::int64_t t)
{
    sqlite3_stmt* statement = nullptr;
    std::optional<std::int64_t> first;
    if (sqlite3_prepare_v2(db_, "SELECT min(key) FROM change_rows WHERE key >= ?1 AND key < ?2", -1, &statement,
                           nullptr) != SQLITE_OK)
        return first;
    for (int q = FIRST_QUANTITY; q <= LAST_QUANTITY; ++q) {
        if (!foldReads(q))
            continue;
        sqlite3_bind_int64(statement, 1, changeKey(q, t));
        sqlite3_bind_int64(statement, 2, changeKey(q + 1, 0));
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
            const std::int64_t found = changeTime(sqlite3_column_int64(statement, 0));
            first = first ? std::min(*first, found) : found;
        }
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    return first;
}

// The values of the folded quantities and the runs in force at `t` (at or
// after the folding's end): the last change before it, or what the folding
// kept.
std::array<std::optional<int>, QUANTITY_SLOTS> Store::valuesAt(std::int64_t t)
{
    std::array<std::optional<int>, QUANTITY_SLOTS> value = carry_;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT value FROM change_rows WHERE key >= ?1 AND key < ?2 ORDER BY key DESC LIMIT 1",
                           -1, &statement, nullptr) != SQLITE_OK)
        return value;
    for (int q = FIRST_QUANTITY; q <= LAST_QUANTITY; ++q) {
        if (!foldReads(q) || t <= foldedUntil_)
            continue;
        sqlite3_bind_int64(statement, 1, changeKey(q, foldedUntil_));
        sqlite3_bind_int64(statement, 2, changeKey(q, t));
        if (sqlite3_step(statement) == SQLITE_ROW) {
            if (sqlite3_column_type(statement, 0) == SQLITE_NULL)
                value[q].reset();
            else
                value[q] = sqlite3_column_int(statement, 0);
        }
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    return value;
}

// Hours already summed that a late change falls in are summed again: their
// rows and their days' rows go, and the summing goes back to the first.
bool Store::rewindSummaries()
{
    if (!lateFrom_)
        return true;
    const std::int64_t from = std::max(hourOf(*lateFrom_), foldedUntil_);
    lateFrom_.reset();
    if (from >= summedUntil_)
        return true;
    int code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Each quarter's hours from `from` on go; a quarter left with none, its row.
    for (int q = FIRST_QUANTITY; code == SQLITE_OK && q <= LAST_QUANTITY; ++q) {
        if (!folded(q))
            continue;
        for (std::int64_t quarter = quarterOf(from); code == SQLITE_OK && quarter < summedUntil_;
             quarter += QUARTER_SECONDS) {
            Quarter hours;
            code = loadQuarter(q, quarter, hours);
            for (int hour = 0; hour < QUARTER_HOURS; ++hour)
                if (quarter + hour * HOUR >= from)
                    hours.hours[hour].reset();
            if (code == SQLITE_OK)
                code = saveQuarter(q, quarter, hours);
        }
    }
    if (code == SQLITE_OK)
        code = refreshDays(folded, from, summedUntil_, from);
    if (code == SQLITE_OK)
        code = remakeSums(db_, from, summedUntil_);
    if (code == SQLITE_OK && !setMeta("summed_until", from))
        code = sqlite3_errcode(db_);
    if (code == SQLITE_OK)
        code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        lateFrom_ = from;
        return false;
    }
    summedUntil_ = from;
    summaryCarry_ = valuesAt(from);
    return true;
}

// The daily rows of the quantities `pick` takes, for the days of the hours
// [from, to), made again from their hours' rows before `until` (a day none
// has, none).
int Store::refreshDays(bool (*pick)(int), std::int64_t from, std::int64_t to, std::int64_t until)
{
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* make = nullptr;
    sqlite3_stmt* quarters = nullptr;
    int code = sqlite3_prepare_v2(db_, "DELETE FROM daily WHERE quantity = ?1 AND day = ?2", -1, &erase, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_prepare_v2(db_,
                                  "INSERT INTO daily(day, quantity, low, mean_milli, high, seconds) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                                  -1, &make, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_prepare_v2(db_,
                                  ("SELECT key, " + quarterColumnsSql() +
                                   " FROM quarter_rows WHERE key >= ?1 AND key < ?2 AND (key & 31) = ?3")
                                      .c_str(),
                                  -1, &quarters, nullptr);
    const std::int64_t firstDay = from - ((from % 86400) + 86400) % 86400;
    for (std::int64_t day = firstDay; code == SQLITE_OK && day < to; day += 86400) {
        for (int q = FIRST_QUANTITY; code == SQLITE_OK && q <= LAST_QUANTITY; ++q) {
            if (!pick(q))
                continue;
            sqlite3_bind_int(erase, 1, q);
            sqlite3_bind_int64(erase, 2, day);
            code = sqlite3_step(erase) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
            sqlite3_reset(erase);
            // The day's hours before `until`, summed as a day's row sums them:
            // the mean weighted by the seconds, in whole thousandths.
            std::int64_t low = 0, high = 0, seconds = 0, weighted = 0;
            bool any = false;
            sqlite3_bind_int64(quarters, 1, quarterKey(0, day));
            sqlite3_bind_int64(quarters, 2, quarterKey(0, std::min(day + 86400, until) + QUARTER_SECONDS - 1));
            sqlite3_bind_int(quarters, 3, q);
            int step;
            while (code == SQLITE_OK && (step = sqlite3_step(quarters)) == SQLITE_ROW) {
                const std::int64_t start = quarterStart(sqlite3_column_int64(quarters, 0));
                const Quarter quarter = readQuarter(quarters, 1);
                for (int hour = 0; hour < QUARTER_HOURS; ++hour) {
                    const auto& sums = quarter.hours[hour];
                    if (!sums || start + hour * HOUR >= until || start + hour * HOUR >= day + 86400)
                        continue;
                    low = any ? std::min(low, sums->low) : sums->low;
                    high = any ? std::max(high, sums->high) : sums->high;
                    seconds += sums->seconds;
                    weighted += sums->meanMilli * sums->seconds;
                    any = true;
                }
            }
            if (code == SQLITE_OK && step != SQLITE_DONE)
                code = step;
            sqlite3_reset(quarters);
            if (code != SQLITE_OK || !any || seconds == 0)
                continue;
            sqlite3_bind_int64(make, 1, day);
            sqlite3_bind_int(make, 2, q);
            sqlite3_bind_int64(make, 3, low);
            sqlite3_bind_int64(make, 4, weighted / seconds);
            sqlite3_bind_int64(make, 5, high);
            sqlite3_bind_int64(make, 6, seconds);
            code = sqlite3_step(make) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
            sqlite3_reset(make);
        }
    }
    sqlite3_finalize(erase);
    sqlite3_finalize(make);
    sqlite3_finalize(quarters);
    return code;
}

// Quantity `q`'s quarter that begins at `quarter` (none: no hours).
int Store::loadQuarter(int q, std::int64_t quarter, Quarter& hours)
{
    hours = Quarter{};
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(db_, ("SELECT " + quarterColumnsSql() + " FROM quarter_rows WHERE key = ?1").c_str(),
                                  -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_bind_int64(statement, 1, quarterKey(q, quarter));
        const int step = sqlite3_step(statement);
        if (step == SQLITE_ROW)
            hours = readQuarter(statement, 0);
        else if (step != SQLITE_DONE)
            code = sqlite3_errcode(db_);
    }
    sqlite3_finalize(statement);
    return code;
}

// Writes the quarter's row anew, or takes it away when it has no hours.
int Store::saveQuarter(int q, std::int64_t quarter, const Quarter& hours)
{
    sqlite3_stmt* statement = nullptr;
    const std::string sql = hours.empty() ? std::string("DELETE FROM quarter_rows WHERE key = ?1")
                                          : "INSERT OR REPLACE INTO quarter_rows(key, " + quarterColumnsSql() +
                                                ") VALUES " + quarterValuesSql();
    int code = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        if (hours.empty())
            sqlite3_bind_int64(statement, 1, quarterKey(q, quarter));
        else
            bindQuarter(statement, quarterKey(q, quarter), hours);
        code = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
    }
    sqlite3_finalize(statement);
    return code;
}

// Each pass sums the readings' hours that have ended (so that a long range
// reads their hours, not their raw changes), then folds what has left the
// raw window: the outputs' hours are summed and the raw changes go.
int Store::foldSteps(int steps)
{
    if (!db_ || !rewindSummaries())
        return 0;
    const std::int64_t cutoff = hourOf(now() - static_cast<std::int64_t>(options_.rawDays) * 86400);
    const std::int64_t ended = hourOf(now());
    // Nothing known and nothing running carries into an hour without
    // changes: the summing or the folding goes straight to the next change.
    auto anyKnown = [](const std::array<std::optional<int>, QUANTITY_SLOTS>& carry, bool (*pick)(int)) {
        if (carry[RUNNING] != 1)
            return false;
        for (int q = FIRST_QUANTITY; q <= LAST_QUANTITY; ++q)
            if (pick(q) && carry[q].has_value())
                return true;
        return false;
    };
    int done = 0;
    while (done < steps) {
        // The folding never passes the summing.
        const bool folding = foldedUntil_ < std::min(cutoff, summedUntil_);
        if (!folding && summedUntil_ >= ended)
            break;
        std::int64_t& until = folding ? foldedUntil_ : summedUntil_;
        const std::int64_t limit = folding ? std::min(cutoff, summedUntil_) : ended;
        if (!anyKnown(folding ? carry_ : summaryCarry_, folding ? foldedAsOutput : foldedAsReading)) {
            const auto next = firstChangeFrom(until);
            const std::int64_t hour = next ? hourOf(*next) : limit;
            if (hour > until) {
                until = std::min(hour, limit);
                if (!setMeta(folding ? "folded_until" : "summed_until", until))
                    return done;
                continue;
            }
        }
        if (!foldHour(until, !folding))
            break;
        ++done;
    }
    if (done > 0)
        sqlite3_exec(db_, "PRAGMA incremental_vacuum(64)", nullptr, nullptr, nullptr);
    return done;
}

bool Store::foldHour(std::int64_t hour, bool summing)
{
    const std::int64_t end = hour + HOUR;
    struct Sum {
        std::int64_t seconds = 0;
        double total = 0;
        int low = INT32_MAX;
        int high = INT32_MIN;
    };
    Sum sums[QUANTITY_SLOTS];
    // Summing: the hour as it ends, so that the hours' rows are appended in
    // the order of their keys; the readings' days take it in at once, the
    // outputs' once it is folded (their raw changes are drawn till then).
    // Folding: the raw changes go.
    std::array<std::optional<int>, QUANTITY_SLOTS> value = summing ? summaryCarry_ : carry_;
    std::int64_t cursor = hour;
    auto account = [&](std::int64_t until) {
        if (until <= cursor)
            return;
        if (value[RUNNING] == 1) {
            for (int q = FIRST_QUANTITY; q <= LAST_QUANTITY; ++q) {
                if (!folded(q) || !value[q])
                    continue;
                Sum& sum = sums[q];
                sum.seconds += until - cursor;
                sum.total += static_cast<double>(*value[q]) * static_cast<double>(until - cursor);
                sum.low = std::min(sum.low, *value[q]);
                sum.high = std::max(sum.high, *value[q]);
            }
        }
        cursor = until;
    };

    int code = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* rows = nullptr;
    // The hour's changes of the folded quantities and the runs, in the order
    // of time (and of arrival within a second).
    static const std::string HOUR_ROWS =
        "SELECT " + changeTimeSql("c.key") +
        " AS t, q.id, c.value FROM quantities q JOIN change_rows c ON c.key >= " + changeKeySql("q.id", "?1") +
        " AND c.key < " + changeKeySql("q.id", "?2") + " WHERE q.id IN " + quantityList(foldReads) +
        " ORDER BY t, c.key";
    if (code == SQLITE_OK)
        code = sqlite3_prepare_v2(db_, HOUR_ROWS.c_str(), -1, &rows, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_bind_int64(rows, 1, keptTime(hour));
        sqlite3_bind_int64(rows, 2, keptTime(end));
        int step;
        while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
            const int q = sqlite3_column_int(rows, 1);
            if (!foldReads(q))
                continue;
            account(sqlite3_column_int64(rows, 0));
            if (sqlite3_column_type(rows, 2) == SQLITE_NULL)
                value[q].reset();
            else
                value[q] = sqlite3_column_int(rows, 2);
        }
        code = step == SQLITE_DONE ? SQLITE_OK : step;
        account(end);
    }
    sqlite3_finalize(rows);

    // Each quantity's sums of the hour in its quarter's row, and its day's
    // row made again with the hour in.  An output that stayed off all hour
    // has no hour: its share is 0 wherever the readings' rows show the
    // supervisor ran.
    for (int q = FIRST_QUANTITY; q <= LAST_QUANTITY; ++q) {
        if (code != SQLITE_OK || !summing || !folded(q))
            continue;
        const Sum& sum = sums[q];
        std::optional<HourSums> hourSums;
        if (sum.seconds > 0 && !(foldedAsOutput(q) && sum.high == 0)) {
            const std::int64_t meanMilli = std::llround(sum.total * 1000.0 / static_cast<double>(sum.seconds));
            hourSums = HourSums{sum.low, std::max<std::int64_t>(meanMilli, std::int64_t{sum.low} * 1000), sum.high,
                                sum.seconds};
        }
        const std::int64_t quarter = quarterOf(hour);
        const int slot = static_cast<int>((hour - quarter) / HOUR);
        Quarter hours;
        code = loadQuarter(q, quarter, hours);
        if (code == SQLITE_OK && hours.hours[slot] != hourSums) {
            hours.hours[slot] = hourSums;
            code = saveQuarter(q, quarter, hours);
        }
    }
    if (code == SQLITE_OK && summing)
        code = refreshDays(folded, hour, end, end);
    if (code == SQLITE_OK && summing)
        code = remakeSums(db_, hour, end);
    if (summing) {
        if (code == SQLITE_OK && !setMeta("summed_until", end))
            code = sqlite3_errcode(db_);
        if (code == SQLITE_OK)
            code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        summaryCarry_ = value;
        summedUntil_ = end;
        dirtySinceCheckpoint_ = true;
        return true;
    }

    sqlite3_stmt* erase = nullptr;
    if (code == SQLITE_OK)
        code = sqlite3_prepare_v2(db_, "DELETE FROM change_rows WHERE key >= ?1 AND key < ?2", -1, &erase, nullptr);
    for (int q = FIRST_QUANTITY; code == SQLITE_OK && q <= LAST_QUANTITY; ++q) {
        if (!folded(q))
            continue;
        sqlite3_bind_int64(erase, 1, changeKey(q, hour));
        sqlite3_bind_int64(erase, 2, changeKey(q, end));
        code = sqlite3_step(erase) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
        sqlite3_reset(erase);
    }
    sqlite3_finalize(erase);

    sqlite3_stmt* keep = nullptr;
    if (code == SQLITE_OK)
        code = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO fold_state(quantity, value) VALUES (?1, ?2)", -1, &keep,
                                  nullptr);
    for (int q = FIRST_QUANTITY; code == SQLITE_OK && q <= LAST_QUANTITY; ++q) {
        if (!foldReads(q))
            continue;
        sqlite3_bind_int(keep, 1, q);
        if (value[q])
            sqlite3_bind_int(keep, 2, *value[q]);
        else
            sqlite3_bind_null(keep, 2);
        code = sqlite3_step(keep) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
        sqlite3_reset(keep);
    }
    sqlite3_finalize(keep);

    if (code == SQLITE_OK && !setMeta("folded_until", end))
        code = sqlite3_errcode(db_);
    if (code == SQLITE_OK)
        code = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;  // tried again on a later pass; a commit's failure is told by the commit
    }
    carry_ = value;
    foldedUntil_ = end;
    dirtySinceCheckpoint_ = true;
    std::lock_guard lock(mutex_);
    ++status_.foldedHours;
    return true;
}

}  // namespace history

// SPDX-License-Identifier: MIT
// The history's plot drawn over a ten-year database, by range: any range at
// most 50 ms, a year's at most twice a day's.  The database is written
// directly: ten years of hourly temperature and humidity, the last 31 days of
// a change every minute, 10,000 events a year.
#include "history/store.h"
#include "tools/history/plot_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Builds a large database once, then times the plot widget painting it into an off-screen image
// over ever wider ranges. The time NOW ties the parts together: main sets it first, writeTenYears
// lays the data out backwards from it, and benchNow hands it to the plot as its clock, so the
// result does not depend on the day of the run. The reader is opened only after the data is
// committed. Goals are printed, not enforced through the exit code.
constexpr std::int64_t HOUR = 3600, DAY = 86400, YEAR = 365 * DAY;
std::int64_t NOW = 0;

std::int64_t benchNow()
{
    return NOW;
}

// An error is printed and the run carries on; the caller is not told.
void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error);
        sqlite3_free(error);
    }
}

void writeTenYears(const std::string& path)
{
    {
        // The schema, as the supervisor makes it.
        history::StoreOptions options;
        options.path = path;
        // The store lives only in this block, so it is gone before the second connection below
        // opens the same file.
        history::Store store(options);
        store.start(NOW - 10 * YEAR);
        store.flush(60000);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // One transaction around all the inserts; otherwise SQLite would commit each of several
    // hundred thousand rows on its own, which is far slower.
    exec(db, "BEGIN");
    sqlite3_stmt* hourly = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO hourly(hour, quantity, low, mean_milli, high, seconds) VALUES (?1, ?2, ?3, ?4, ?5, 3600)",
                       -1, &hourly, nullptr);
    // The border between the two kinds of data: hourly rows lie strictly before it, minute changes
    // start at it, so no time is covered twice. Subtracting NOW % HOUR puts it on a full hour.
    const std::int64_t folded = NOW - 31 * DAY - NOW % HOUR;
    for (std::int64_t hour = NOW - 10 * YEAR - NOW % HOUR; hour < folded; hour += HOUR) {
        for (int q : {1, 2, 7}) {
            // Quantity 1 follows the hour of the day: at 13:00 UTC the low is 73, the mean 73,500
            // thousandths and the high 76. Quantity 7 gets a row only every fifth hour, going from
            // 0 to 1.
            const int base = q == 1 ? 60 + static_cast<int>(hour / HOUR % 24) : q == 2 ? 45 : 0;
            if (q == 7 && hour / HOUR % 5 != 0)
                continue;
            sqlite3_bind_int64(hourly, 1, hour);
            sqlite3_bind_int(hourly, 2, q);
            sqlite3_bind_int(hourly, 3, base);
            sqlite3_bind_int(hourly, 4, base * 1000 + 500);
            sqlite3_bind_int(hourly, 5, q == 7 ? 1 : base + 3);
            sqlite3_step(hourly);
            // A stepped statement must be reset before it can be bound again; all its parameters
            // are then overwritten in the next round.
            sqlite3_reset(hourly);
        }
    }
    sqlite3_finalize(hourly);
    sqlite3_stmt* change = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO changes(t, quantity, seq, value) VALUES (?1, ?2, ?3, ?4)", -1, &change, nullptr);
    // One counter numbers both changes and events, raised before each use, so the first number is
    // 1001 and none repeats across the two tables.
    std::int64_t seq = 1000;
    for (std::int64_t t = folded; t < NOW; t += 60)
        for (int q : {1, 2}) {
            sqlite3_bind_int64(change, 1, t);
            sqlite3_bind_int(change, 2, q);
            sqlite3_bind_int64(change, 3, ++seq);
            // Climbs by one a minute and falls back after 17 minutes, giving 60 to 76 for quantity
            // 1 and 40 to 56 for quantity 2, so each row is a real change.
            sqlite3_bind_int(change, 4, (q == 1 ? 60 : 40) + static_cast<int>(t / 60 % 17));
            sqlite3_step(change);
            sqlite3_reset(change);
        }
    sqlite3_finalize(change);
    sqlite3_stmt* event = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO events(t, seq, text, imported, alert) VALUES (?1, ?2, ?3, 0, ?4)", -1, &event,
                       nullptr);
    for (std::int64_t t = NOW - 10 * YEAR; t < NOW; t += YEAR / 10000) {
        sqlite3_bind_int64(event, 1, t);
        sqlite3_bind_int64(event, 2, ++seq);
        // SQLITE_STATIC tells SQLite not to copy the text, which holds because both strings are
        // literals.
        sqlite3_bind_text(event, 3, t % 3 == 0 ? "Alarm Zone 2 in alarm" : "Humidifier on", -1, SQLITE_STATIC);
        sqlite3_bind_int(event, 4, t % 3 == 0 ? 1 : 0);
        sqlite3_step(event);
        sqlite3_reset(event);
    }
    sqlite3_finalize(event);
    // Must agree with the rows above: folded is where the hourly rows end, and next_seq is one
    // past the last number used.
    const std::string meta = "INSERT OR REPLACE INTO meta(key, value) VALUES ('folded_until', " + std::to_string(folded) +
                             "), ('next_seq', " + std::to_string(seq + 1) + ")";
    exec(db, meta.c_str());
    exec(db, "INSERT OR REPLACE INTO fold_state(quantity, value) VALUES (1, 70), (2, 45), (21, 1)");
    // The days, as the folding sums them up.
    exec(db, "INSERT INTO daily(day, quantity, low, mean_milli, high, seconds) SELECT hour - hour % 86400, quantity, "
             "min(low), sum(mean_milli * seconds) / sum(seconds), max(high), sum(seconds) FROM hourly "
             "GROUP BY quantity, hour - hour % 86400");
    // The daily rows were summed from hourly rows of this same open transaction, so they cover
    // only the time before the border. Other connections see the data from here on.
    exec(db, "COMMIT");
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first; no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    NOW = 1766620800;  // 2025-12-25 00:00 UTC
    const fs::path folder = fs::temp_directory_path() / ("lookout-history-draw-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "history.sqlite").string();
    writeTenYears(path);
    std::printf("history draw: a ten-year database of %.1f MB, a plot of 1000 x 400 at ratio 1\n",
                static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0));

    plot::HistoryReader reader;
    std::string error;
    if (!reader.open(path, &error)) {
        std::fprintf(stderr, "history draw: %s\n", error.c_str());
        return 1;
    }
    PlotWidget plot(&reader);
    plot.setClock(benchNow);
    plot.resize(1000, 400);
    const std::pair<const char*, std::int64_t> ranges[] = {
        {"hour", HOUR}, {"day", DAY}, {"week", 7 * DAY}, {"month", 31 * DAY}, {"year", 366 * DAY}, {"all", 10 * YEAR}};
    std::map<std::string, double> ms;
    bool met = true;
    for (const auto& [name, seconds] : ranges) {
        plot.setRange(NOW - seconds, NOW, false);
        QImage image(plot.size(), QImage::Format_RGB32);
        constexpr int DRAWS = 20;
        QElapsedTimer timer;
        timer.start();
        // Cleared for each range, so the count printed below belongs to these draws alone.
        reader.resetRowsRead();
        for (int i = 0; i < DRAWS; ++i) {
            // A new painter for each draw, ended at the close of the loop body; its set-up is part
            // of the time measured.
            QPainter painter(&image);
            plot.render(painter, plot.size(), 1.0);
        }
        // Nanoseconds to milliseconds, averaged over the draws: 400,000,000 ns is 400 ms, or 20 ms
        // each. A slower first draw is averaged in.
        const double each = static_cast<double>(timer.nsecsElapsed()) / 1e6 / DRAWS;
        ms[name] = each;
        met = met && each <= 50.0;
        std::printf("history draw, %-5s: %6.2f ms a draw, %5lld rows read  goal <= 50 ms  %s\n", name, each,
                    static_cast<long long>(reader.rowsRead() / DRAWS), each <= 50.0 ? "met" : "MISSED");
    }
    // The keys must match the names in the ranges table, since a map lookup of an unknown name
    // would yield 0.
    const double ratio = ms["year"] / ms["day"];
    std::printf("history draw, a year against a day: %.2fx  goal <= 2x  %s\n", ratio, ratio <= 2.0 ? "met" : "MISSED");
    // With an error code, a failed clean-up does not throw after the figures are printed.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}

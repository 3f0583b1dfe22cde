// SPDX-License-Identifier: MIT
// The history's plot on a house the store wrote: a line where the reading
// is, a band where the heating ran, a mark where an alarm was logged, a gap
// where the supervisor was off; a ten-year range read in a few rows per
// column; sharp at a device pixel ratio of 2; the keys; CSV and the table.
#include "history/store.h"
#include "tests/support/temp_folder.h"
#include "tools/history/history_window.h"

#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include <sqlite3.h>

#include <atomic>

namespace {

// Most tests write a small history through history::Store, open it in a HistoryWindow and judge
// the plot by its pixels, hover text, range and exports. writeDay() has to run before
// openWindow(), because the window opens the file the store made. Store and window then live side
// by side, except in the ten-year test, which drops the store and adds rows straight through
// SQLite. Times are offsets from H0 and the clock is fixed, so no result hangs on the day of the
// run.
constexpr std::int64_t H0 = 1709251200;  // 2024-03-01 00:00 UTC
constexpr std::int64_t HOUR = 3600;
constexpr std::int64_t DAY = 86400;

// One day past H0, the right end of the range openWindow() shows.
std::int64_t fixedNow()
{
    return H0 + DAY;
}

class HistoryPlot : public TempFolderTest {
protected:
    // A day of the house: 70 degrees for six hours, 80 for six, the
    // supervisor off for six, then 75; humidity 40; the heating on from the
    // second hour to the fourth; a zone alarm at the eighth hour.
    void writeDay()
    {
        // Kept for both runs, so the second store gets the same path and clock as the first.
        history::StoreOptions options;
        options.path = inWork("history.sqlite");
        options.clock = [] { return fixedNow(); };
        store = std::make_unique<history::Store>(options);
        store->start(H0);
        store->observe(H0, house(70, 0));
        // Only the heating changes here and at the fourth hour; the temperature stays 70, so band
        // and line can be checked apart.
        store->observe(H0 + 2 * HOUR, house(70, 1));
        store->observe(H0 + 4 * HOUR, house(70, 0));
        store->observe(H0 + 6 * HOUR, house(80, 0));
        // The texts carry trailing blanks, and the hover test asks for the words before them.
        store->logged(H0 + 8 * HOUR, "Alarm Zone 2 in alarm    ");
        store->logged(H0 + 10 * HOUR, "Humidifier on            ");
        // The next observation is at the eighteenth hour, which leaves the gap that is looked at
        // in its middle, hour 15.
        store->stopped(H0 + 12 * HOUR);
        ASSERT_TRUE(store->flush(20000));
        // The next run: a new store, as a new start of the supervisor.
        store.reset();
        // The reset comes first because make_unique would otherwise build the second store while
        // the first still exists.
        store = std::make_unique<history::Store>(options);
        store->start(H0 + 18 * HOUR);
        store->observe(H0 + 18 * HOUR, house(75, 0));
        ASSERT_TRUE(store->flush(20000));  // kept open: the plot reads beside the writer
    }

    // Everything is zeroed first, so two states differ only by the arguments. The fixed 40, 72 and
    // 45 come back in the hover text and the CSV row.
    static history::HouseState house(int temperature, int heating)
    {
        history::HouseState state;
        for (int q = history::FIRST_QUANTITY; q <= history::UNIT_LINKED; ++q)
            state.value[q] = 0;
        state.value[history::TEMPERATURE] = temperature;
        state.value[history::HUMIDITY] = 40;
        state.value[history::SET_TEMPERATURE] = 72;
        state.value[history::SET_HUMIDITY] = 45;
        state.value[history::HEATING] = heating;
        return state;
    }

    void openWindow()
    {
        window = std::make_unique<HistoryWindow>();
        window->plot()->setClock(fixedNow);
        QString error;
        ASSERT_TRUE(window->openFile(QString::fromStdString(inWork("history.sqlite")), &error))
            << error.toStdString();
        // Later checks count on this size: 1600 pixels across at a ratio of 2, and a PNG of 800 by
        // 300.
        window->plot()->resize(800, 300);
        window->plot()->setRange(H0, H0 + DAY, false);
    }

    // The plot area's rows at the time's column that show `colour`.
    std::vector<int> rowsOf(const QImage& image, std::int64_t t, const QColor& colour, double ratio = 1.0)
    {
        // The rows run from top to bottom, so front() is the upper edge and back() the lower. The
        // colour must match exactly; a blended pixel does not count. The ratio has to be the one
        // the image was drawn with: a logical row of 100 is looked for at 200 when it is 2.
        std::vector<int> rows;
        PlotWidget* plot = window->plot();
        const QRect area = plot->plotArea(plot->size());
        const int x = static_cast<int>(plot->xOfTime(t) * ratio);
        for (int y = static_cast<int>(area.top() * ratio); y < static_cast<int>(area.bottom() * ratio); ++y)
            if (image.pixelColor(x, y) == colour)
                rows.push_back(y);
        return rows;
    }

    std::unique_ptr<history::Store> store;
    std::unique_ptr<HistoryWindow> window;
};

TEST_F(HistoryPlot, ALineABandAMarkAndAGap)
{
    writeDay();
    openWindow();
    const QImage image = window->plot()->image(1.0);
    PlotWidget* plot = window->plot();

    // The temperature's line at 70, then at 80.
    const auto at3 = rowsOf(image, H0 + 3 * HOUR, plotcolours::TEMPERATURE);
    ASSERT_FALSE(at3.empty());
    EXPECT_NEAR(at3.front(), plot->yOfValue(70), 2);
    EXPECT_NEAR(at3.back(), plot->yOfValue(70), 2);
    const auto at9 = rowsOf(image, H0 + 9 * HOUR, plotcolours::TEMPERATURE);
    ASSERT_FALSE(at9.empty());
    EXPECT_NEAR(at9.front(), plot->yOfValue(80), 2);
    EXPECT_FALSE(rowsOf(image, H0 + 3 * HOUR, plotcolours::HUMIDITY).empty()) << "the humidity's line";

    // The heating's band where it ran, and none after.
    const int clear = plot->yOfValue(plot->shown().columns ? 73 : 0);
    EXPECT_EQ(image.pixelColor(plot->xOfTime(H0 + 3 * HOUR), clear), plotcolours::HEATING);
    EXPECT_EQ(image.pixelColor(plot->xOfTime(H0 + 5 * HOUR), clear), plotcolours::BACKGROUND);

    // The alarm's mark on the event lane; the humidifier's record a grey tick.
    const int laneMiddle = plot->eventLane(plot->size()).center().y();
    EXPECT_EQ(image.pixelColor(plot->xOfTime(H0 + 8 * HOUR), laneMiddle), plotcolours::ALERT);
    EXPECT_NE(image.pixelColor(plot->xOfTime(H0 + 9 * HOUR), laneMiddle), plotcolours::ALERT);
    // The tick is looked for just above the lane's bottom, while the alarm's mark is looked for at
    // the middle.
    EXPECT_EQ(image.pixelColor(plot->xOfTime(H0 + 10 * HOUR), plot->eventLane(plot->size()).bottom() - 1),
              plotcolours::EVENT);

    // The supervisor was off: no line, not a line across.
    EXPECT_TRUE(rowsOf(image, H0 + 15 * HOUR, plotcolours::TEMPERATURE).empty());
    EXPECT_TRUE(rowsOf(image, H0 + 15 * HOUR, plotcolours::HUMIDITY).empty());
    // The second run has a single reading, at hour 18, so a line at hour 20 means that the reading
    // is held on.
    const auto at20 = rowsOf(image, H0 + 20 * HOUR, plotcolours::TEMPERATURE);
    ASSERT_FALSE(at20.empty());
    EXPECT_NEAR(at20.front(), plot->yOfValue(75), 2);
}

TEST_F(HistoryPlot, HoveringTellsTheValuesAndTheRecords)
{
    writeDay();
    openWindow();
    PlotWidget* plot = window->plot();
    // The picture is thrown away; the call makes sure that hovering is asked of a plot that has
    // been drawn.
    plot->image(1.0);
    const QString reading = plot->describeAt(QPoint(plot->xOfTime(H0 + 3 * HOUR), plot->yOfValue(70)));
    EXPECT_TRUE(reading.contains(QStringLiteral("Temperature 70 (set 72)"))) << reading.toStdString();
    EXPECT_TRUE(reading.contains(QStringLiteral("Humidity 40 (set 45)"))) << reading.toStdString();
    EXPECT_TRUE(reading.contains(QStringLiteral("Running: heating"))) << reading.toStdString();
    const QString mark =
        plot->describeAt(QPoint(plot->xOfTime(H0 + 8 * HOUR), plot->eventLane(plot->size()).center().y()));
    EXPECT_TRUE(mark.contains(QStringLiteral("Alarm Zone 2 in alarm"))) << mark.toStdString();
}

TEST_F(HistoryPlot, SharpAtADevicePixelRatioOfTwo)
{
    writeDay();
    openWindow();
    const QImage image = window->plot()->image(2.0);
    EXPECT_EQ(image.width(), 1600);
    const auto rows = rowsOf(image, H0 + 3 * HOUR, plotcolours::TEMPERATURE, 2.0);
    ASSERT_FALSE(rows.empty()) << "the line's own colour, not a blend";
    // Two logical pixels of tolerance are four device pixels here.
    EXPECT_NEAR(rows.front(), 2 * window->plot()->yOfValue(70), 4);
    // Rows 200 to 203 would be four rows, 203 - 200 + 1; a hole in the line would make the count
    // smaller.
    EXPECT_EQ(static_cast<int>(rows.size()), rows.back() - rows.front() + 1) << "one solid line";
    EXPECT_EQ(window->plot()->shown().columns, 2 * window->plot()->plotArea(window->plot()->size()).width())
        << "a column per device pixel";
}

// Ten years of hourly rows: the range reads a few rows per column, not the
// 175,000 rows the years hold.
TEST_F(HistoryPlot, TenYearsAreReadAFewRowsPerColumn)
{
    writeDay();
    // The store goes before a second connection writes to its file.
    store.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(inWork("history.sqlite").c_str(), &db), SQLITE_OK);
    // One transaction for all the rows: without it each of the 175,200 inserts would commit by
    // itself. The COMMIT stands in the last statement below.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO hourly(hour, quantity, low, mean_milli, high, seconds) VALUES (?1, ?2, ?3, ?4, ?5, 3600)",
                       -1, &insert, nullptr);
    const std::int64_t start = H0 - 10 * 365 * DAY;
    for (std::int64_t hour = start; hour < H0; hour += HOUR)
        for (int q : {1, 2}) {
            // Temperatures cycle from 60 to 79 over twenty hours, and the high is one more, so a
            // full cycle spans 60 to 80. The range has 87,624 hours for at most 800 columns, over
            // 100 hours a column, so a filled column sees a whole cycle.
            const int value = q == 1 ? 60 + static_cast<int>(hour / HOUR % 20) : 40;
            sqlite3_bind_int64(insert, 1, hour);
            sqlite3_bind_int(insert, 2, q);
            sqlite3_bind_int(insert, 3, value);
            sqlite3_bind_int(insert, 4, value * 1000);
            sqlite3_bind_int(insert, 5, value + 1);
            sqlite3_step(insert);
            // A statement has to be reset before it is bound and stepped again.
            sqlite3_reset(insert);
        }
    sqlite3_finalize(insert);
    // The number is H0, the hour at which the loop above stops.
    sqlite3_exec(db, "INSERT OR REPLACE INTO meta(key, value) VALUES ('folded_until', 1709251200); COMMIT", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);

    openWindow();
    PlotWidget* plot = window->plot();
    plot->setRange(start, H0 + DAY, false);
    // A reader of its own, so that rowsRead() counts this one call and not what the window reads.
    plot::HistoryReader reader;
    ASSERT_TRUE(reader.open(inWork("history.sqlite"), nullptr));
    const int columns = plot->plotArea(plot->size()).width();
    const auto series = reader.series(plot::TEMPERATURE, start, H0 + DAY, columns);
    EXPECT_LE(reader.rowsRead(), 3 * columns) << "one aggregate row per column, and a few more";
    int known = 0;
    for (const plot::Column& c : series)
        known += c.known ? 1 : 0;
    EXPECT_GE(known, columns - 2) << "every column of the ten years has its values";
    EXPECT_EQ(series[columns / 2].low, 60);
    EXPECT_EQ(series[columns / 2].high, 80);

    const QImage image = plot->image(1.0);
    const auto rows = rowsOf(image, start + 5 * 365 * DAY, plotcolours::TEMPERATURE);
    ASSERT_FALSE(rows.empty());
    // The column is drawn from its low to its high; 80 is the upper end and so the smaller row.
    EXPECT_NEAR(rows.front(), plot->yOfValue(80), 2);
    EXPECT_NEAR(rows.back(), plot->yOfValue(60), 2);
}

TEST_F(HistoryPlot, TheKeysPanZoomAndReturnToNow)
{
    writeDay();
    openWindow();
    PlotWidget* plot = window->plot();
    QTest::keyClick(plot, Qt::Key_Left);
    // A quarter of the shown range: six hours of the day.
    EXPECT_EQ(plot->from(), H0 - DAY / 4);
    QTest::keyClick(plot, Qt::Key_Plus);
    EXPECT_EQ(plot->to() - plot->from(), DAY / 2);
    QTest::keyClick(plot, Qt::Key_Minus);
    EXPECT_EQ(plot->to() - plot->from(), DAY);
    QTest::keyClick(plot, Qt::Key_Home);
    // One second later than the end openWindow() set, so the check fails if the key does nothing.
    EXPECT_EQ(plot->to(), fixedNow() + 1);
    EXPECT_TRUE(plot->following());
    window->rangeAction(QStringLiteral("Week"))->trigger();
    EXPECT_EQ(plot->to() - plot->from(), 7 * DAY);
    window->rangeAction(QStringLiteral("All"))->trigger();
    EXPECT_LE(plot->from(), H0);
}

TEST_F(HistoryPlot, CsvAndTheTableHoldTheShownRows)
{
    writeDay();
    openWindow();
    const QString path = QString::fromStdString(inWork("shown.csv"));
    QString error;
    ASSERT_TRUE(window->exportCsv(path, &error)) << error.toStdString();
    // Empty parts are skipped so that the final line break adds no row; the header is then the
    // only line the table lacks.
    const QStringList lines = QString::fromStdString(readFile(inWork("shown.csv"))).split(QLatin1Char('\n'),
                                                                                           Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 100);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("time,temperature_low,temperature_high,humidity_low")));
    const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d,"));
    EXPECT_TRUE(iso.match(lines[1]).hasMatch()) << lines[1].toStdString();
    // The first row lies before the heating starts, so low and high agree and the quantities after
    // the set values are still 0.
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",70,70,40,40,72,45,0,0,0,"))) << lines[1].toStdString();

    window->tabs()->setCurrentWidget(window->table());
    EXPECT_EQ(window->table()->rowCount(), lines.size() - 1);
    EXPECT_EQ(window->table()->item(0, 1)->text(), QStringLiteral("70"));

    ASSERT_TRUE(window->exportPng(QString::fromStdString(inWork("shown.png")), &error)) << error.toStdString();
    QImage png(QString::fromStdString(inWork("shown.png")));
    EXPECT_EQ(png.size(), QSize(800, 300));
}

TEST_F(HistoryPlot, AFileThatIsNoHistoryIsToldWhy)
{
    writeFile(inWork("notes.sqlite"), "just some notes\n");
    // SQLite does not read a file's header on opening, so text under this name is only found out
    // when something is first read from it.
    HistoryWindow w;
    QString error;
    EXPECT_FALSE(w.openFile(QString::fromStdString(inWork("notes.sqlite")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be opened"))) << error.toStdString();
}

}  // namespace

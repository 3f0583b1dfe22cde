// SPDX-License-Identifier: MIT
// The history's plot on a house the store itself wrote: a line where the
// reading is, a band where the heating ran, a mark where an alarm was
// logged, a gap where the supervisor was off; a ten-year range read in a
// few rows per column; sharp at a device pixel ratio of 2; the keys; CSV and
// the table.
#include "history/store.h"
#include "tests/support/history_house.h"
#include "tests/support/temp_folder.h"
#include "tools/plot/history_window.h"

#include <QAction>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <sqlite3.h>

using namespace plot;

namespace {

constexpr std::int64_t H0 = 1709251200;  // 2024-03-01 00:00 UTC
constexpr std::int64_t HOUR = 3600;
constexpr std::int64_t DAY = 86400;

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
        history::StoreOptions options;
        options.path = inWork("history.sqlite");
        options.clock = [] { return fixedNow(); };
        store = std::make_unique<history::Store>(options);
        store->start(H0);
        store->observe(H0, house(70, 0));
        store->observe(H0 + 2 * HOUR, house(70, 1));
        store->observe(H0 + 4 * HOUR, house(70, 0));
        store->observe(H0 + 6 * HOUR, house(80, 0));
        store->logged(H0 + 8 * HOUR, "Alarm Zone 2 in alarm    ");
        store->logged(H0 + 10 * HOUR, "Humidifier on            ");
        store->stopped(H0 + 12 * HOUR);
        ASSERT_TRUE(store->flush(20000));
        // The next run: a new store, as a new start of the supervisor.
        store.reset();
        store = std::make_unique<history::Store>(options);
        store->start(H0 + 18 * HOUR);
        store->observe(H0 + 18 * HOUR, house(75, 0));
        ASSERT_TRUE(store->flush(20000));  // kept open: the plot reads beside the writer
    }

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
        window->setClock(fixedNow);
        window->resize(900, 500);
        window->show();
        QApplication::processEvents();
        QString error;
        ASSERT_TRUE(window->openDatabase(QString::fromStdString(inWork("history.sqlite")), &error))
            << error.toStdString();
        window->showSpan(Span{H0, H0 + DAY});
    }

    PlotWidget* plot() const { return window->plotWidget(); }

    double xOfTime(std::int64_t t) const { return plot()->columnX(plot()->frame().columnOf(t)); }

    // The temperature lane's rows at the time's column that show `colour`.
    std::vector<int> rowsOf(const QImage& image, std::int64_t t, const QColor& colour, double ratio = 1.0)
    {
        std::vector<int> rows;
        const QRectF area = plot()->laneRect(Lane::Temperature);
        const int x = static_cast<int>(xOfTime(t) * ratio);
        for (int y = static_cast<int>(area.top() * ratio); y < static_cast<int>(area.bottom() * ratio); ++y)
            if (image.pixelColor(x, y) == colour)
                rows.push_back(y);
        return rows;
    }

    QColor pixel(const QImage& image, double x, double y) const
    {
        return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
    }

    std::unique_ptr<history::Store> store;
    std::unique_ptr<HistoryWindow> window;
};

TEST_F(HistoryPlot, ALineABandAMarkAndAGap)
{
    writeDay();
    openWindow();
    const QImage image = window->picture(1.0);

    // The temperature's line at 70, then at 80.
    const auto at3 = rowsOf(image, H0 + 3 * HOUR, Colours::temperature());
    ASSERT_FALSE(at3.empty());
    EXPECT_NEAR(at3.front(), plot()->valueY(Lane::Temperature, 70), 2);
    EXPECT_NEAR(at3.back(), plot()->valueY(Lane::Temperature, 70), 2);
    const auto at9 = rowsOf(image, H0 + 9 * HOUR, Colours::temperature());
    ASSERT_FALSE(at9.empty());
    EXPECT_NEAR(at9.front(), plot()->valueY(Lane::Temperature, 80), 2);
    EXPECT_EQ(pixel(image, xOfTime(H0 + 3 * HOUR), plot()->valueY(Lane::Humidity, 40)), Colours::humidity())
        << "the humidity's line";

    // The heating's band where it ran, and none after.
    const double band = plot()->laneRect(Lane::Heating).center().y();
    EXPECT_EQ(pixel(image, xOfTime(H0 + 3 * HOUR), band), Colours::heating());
    EXPECT_NE(pixel(image, xOfTime(H0 + 5 * HOUR), band), Colours::heating());

    // The alarm's mark on the event lane; the humidifier's record a grey tick.
    const QRectF lane = plot()->laneRect(Lane::Events);
    EXPECT_EQ(pixel(image, xOfTime(H0 + 8 * HOUR), lane.center().y()), Colours::zone());
    EXPECT_NE(pixel(image, xOfTime(H0 + 9 * HOUR), lane.center().y()), Colours::zone());
    EXPECT_EQ(pixel(image, xOfTime(H0 + 10 * HOUR), lane.bottom() - 1), Colours::record());

    // The supervisor was off: no line, not a line across.
    EXPECT_TRUE(rowsOf(image, H0 + 15 * HOUR, Colours::temperature()).empty());
    EXPECT_NE(pixel(image, xOfTime(H0 + 15 * HOUR), plot()->valueY(Lane::Humidity, 40)), Colours::humidity());
    const auto at20 = rowsOf(image, H0 + 20 * HOUR, Colours::temperature());
    ASSERT_FALSE(at20.empty());
    EXPECT_NEAR(at20.front(), plot()->valueY(Lane::Temperature, 75), 2);
}

TEST_F(HistoryPlot, HoveringTellsTheValuesAndTheRecords)
{
    writeDay();
    openWindow();
    const QString reading = plot()->describeAt(QPointF(xOfTime(H0 + 3 * HOUR), plot()->valueY(Lane::Temperature, 70)));
    EXPECT_TRUE(reading.contains(QStringLiteral("temperature 70°, set 72°"))) << reading.toStdString();
    EXPECT_TRUE(reading.contains(QStringLiteral("humidity 40%, set 45%"))) << reading.toStdString();
    EXPECT_TRUE(reading.contains(QStringLiteral("heating ran"))) << reading.toStdString();
    const QString mark =
        plot()->describeAt(QPointF(xOfTime(H0 + 8 * HOUR), plot()->laneRect(Lane::Events).center().y()));
    EXPECT_TRUE(mark.contains(QStringLiteral("Alarm Zone 2 in alarm"))) << mark.toStdString();
}

TEST_F(HistoryPlot, SharpAtADevicePixelRatioOfTwo)
{
    writeDay();
    openWindow();
    const QImage image = window->picture(2.0);
    EXPECT_EQ(image.width(), 2 * plot()->width());
    const auto rows = rowsOf(image, H0 + 3 * HOUR, Colours::temperature(), 2.0);
    ASSERT_FALSE(rows.empty()) << "the line's own colour, not a blend";
    EXPECT_NEAR(rows.front(), 2 * plot()->valueY(Lane::Temperature, 70), 4);
    EXPECT_EQ(static_cast<int>(rows.size()), rows.back() - rows.front() + 1) << "one solid line";
    // A column per device pixel: the columns' edges fall on device pixels,
    // so a curve's every device column is its own colour.
    const QRectF area = plot()->laneRect(Lane::Temperature);
    const int y = static_cast<int>(2 * plot()->valueY(Lane::Temperature, 70));
    for (int x = static_cast<int>(2 * xOfTime(H0 + 1 * HOUR)); x < static_cast<int>(2 * xOfTime(H0 + 5 * HOUR)); ++x)
        ASSERT_EQ(image.pixelColor(x, y), Colours::temperature()) << x;
    EXPECT_GT(area.width(), 100);
}

// Ten years of hourly rows: the range reads a few rows per column, not the
// 175,000 rows the years hold.
TEST_F(HistoryPlot, TenYearsAreReadAFewRowsPerColumn)
{
    writeDay();
    store.reset();
    const std::int64_t start = H0 - 10 * 365 * DAY;
    {
        HistoryHouse house(inWork("history.sqlite"));
        house.begin();
        for (std::int64_t hour = start; hour < H0; hour += HOUR)
            for (int q : {history::TEMPERATURE, history::HUMIDITY}) {
                const int value = q == history::TEMPERATURE ? 60 + static_cast<int>(hour / HOUR % 20) : 40;
                house.hourly(hour, q, value, value * 1000, value + 1);
            }
        // The days, as the folding sums them up.
        house.summariseDays();
        house.exec("INSERT OR REPLACE INTO meta(key, value) VALUES ('folded_until', 1709251200)");
        house.commit();
    }
    openWindow();
    window->showSpan(Span{start, H0 + DAY});
    const Frame& frame = plot()->frame();
    const int columns = frame.columns;
    // A day's bucket of each quantity from the hourly rows, the raw
    // changes' and the records' buckets: some rows for each column's few
    // days, not the hours' thousands.
    EXPECT_LE(frame.rowsReturned, 12 * columns) << "aggregate rows, a few per column";
    int known = 0;
    for (int col = 0; col < columns; ++col)
        known += frame.cell(history::TEMPERATURE, col).known ? 1 : 0;
    EXPECT_GE(known, columns - 2) << "every column of the ten years has its values";
    EXPECT_EQ(frame.cell(history::TEMPERATURE, columns / 2).low, 60);
    EXPECT_EQ(frame.cell(history::TEMPERATURE, columns / 2).high, 80);

    // Drawn again (following, or the same range once more): only what can
    // still change is asked for.
    window->refresh();
    EXPECT_LE(plot()->frame().rowsReturned, 2 * columns);

    const QImage image = window->picture(1.0);
    const auto rows = rowsOf(image, start + 5 * 365 * DAY, Colours::temperature());
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(rows.front(), plot()->valueY(Lane::Temperature, 80), 2);
    EXPECT_NEAR(rows.back(), plot()->valueY(Lane::Temperature, 60), 2);
}

TEST_F(HistoryPlot, TheKeysPanZoomAndReturnToNow)
{
    writeDay();
    openWindow();
    plot()->setFocus();
    QTest::keyClick(plot(), Qt::Key_Left);
    EXPECT_EQ(window->span().from, H0 - DAY / 4);
    QTest::keyClick(plot(), Qt::Key_Plus);
    EXPECT_EQ(window->span().length(), DAY / 2);
    QTest::keyClick(plot(), Qt::Key_Minus);
    EXPECT_EQ(window->span().length(), DAY);
    QTest::keyClick(plot(), Qt::Key_Home);
    EXPECT_EQ(window->span().to, fixedNow() + 1);
    EXPECT_TRUE(window->following());
    window->rangeAction(2)->trigger();  // Week
    EXPECT_EQ(window->span().length(), 7 * DAY);
    window->rangeAction(5)->trigger();  // All
    EXPECT_LE(window->span().from, H0);
}

TEST_F(HistoryPlot, CsvAndTheTableHoldTheShownRows)
{
    writeDay();
    openWindow();
    const QString path = QString::fromStdString(inWork("shown.csv"));
    QString error;
    ASSERT_TRUE(window->exportCsv(path, &error)) << error.toStdString();
    const QStringList lines =
        QString::fromStdString(readFile(inWork("shown.csv"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 100);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("from,to,temperature_low,temperature_high,")))
        << lines[0].toStdString();
    const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d,"));
    EXPECT_TRUE(iso.match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",70,70,72,72,40,40,45,45,0.00,0.00,0.00,1,")))
        << lines[1].toStdString();

    QTest::mouseClick(window->tabs()->tabBar(), Qt::LeftButton, {},
                      window->tabs()->tabBar()->tabRect(1).center());  // the Table tab
    EXPECT_EQ(window->tableView()->model()->rowCount(), lines.size() - 1);
    EXPECT_EQ(window->tableView()->model()->index(0, 2).data().toString(), QStringLiteral("70"));

    ASSERT_TRUE(window->exportPng(QString::fromStdString(inWork("shown.png")), &error)) << error.toStdString();
    QImage png(QString::fromStdString(inWork("shown.png")));
    EXPECT_EQ(png.size(),
              (plot()->size() + QSize(0, HistoryWindow::pictureHeaderHeight())) * plot()->devicePixelRatioF());
}

TEST_F(HistoryPlot, AFileThatIsNoHistoryIsToldWhy)
{
    writeFile(inWork("notes.sqlite"), "just some notes\n");
    HistoryWindow w;
    QString error;
    EXPECT_FALSE(w.openDatabase(QString::fromStdString(inWork("notes.sqlite")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("is not a history database"))) << error.toStdString();
}

}  // namespace

namespace {

// A clock set back an hour: the store keeps the order of arrival and the
// jump; the plot marks the jump on the event lane (a dark line).
TEST_F(HistoryPlot, AClockSetBackIsMarkedOnTheEventLane)
{
    history::StoreOptions options;
    options.path = inWork("history.sqlite");
    options.clock = [] { return fixedNow(); };
    store = std::make_unique<history::Store>(options);
    store->start(H0);
    store->observe(H0, house(70, 0));
    store->observe(H0 + 10 * HOUR, house(71, 0));
    store->observe(H0 + 9 * HOUR, house(72, 0));  // the clock went back an hour
    ASSERT_TRUE(store->flush(20000));

    plot::HistoryDatabase database;
    std::string error;
    ASSERT_TRUE(database.open(inWork("history.sqlite"), error)) << error;
    plot::Frame frame;
    ASSERT_TRUE(database.query(plot::Span{H0, H0 + DAY}, 240, frame, error)) << error;
    const int jump = frame.columnOf(H0 + 9 * HOUR);
    EXPECT_NE(frame.marks[jump] & plot::MARK_CLOCK, 0u);
    int marked = 0;
    for (unsigned marks : frame.marks)
        marked += (marks & plot::MARK_CLOCK) ? 1 : 0;
    EXPECT_EQ(marked, 1);
}

}  // namespace

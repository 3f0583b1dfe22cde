// SPDX-License-Identifier: MIT
// The history plot on known databases written with the store's schema: the
// curves, bands, marks and gaps where they must be in real pixels, the
// decimation of a ten-year range, the ranges and keys, the following of new
// data, the export, the table, and the databases it cannot show.
#include "tests/support/history_house.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/gui_helpers.h"
#include "tools/plot/history_program.h"
#include "tools/plot/history_query.h"
#include "tools/plot/history_window.h"
#include "tools/plot/plot_widget.h"
#include "tools/plot/time_labels.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace plot;
using namespace history;

namespace {

// Thu 24 Dec 2026 00:00:00 UTC, a whole day of known history before "now".
constexpr std::int64_t DAY0 = 1798070400;
constexpr std::int64_t NOW = DAY0 + 86400;

class HistoryPlotTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Local time is UTC here, so that the times in the labels and the
        // export are known.
        oldTz_ = std::getenv("TZ") ? std::getenv("TZ") : "";
        hadTz_ = std::getenv("TZ") != nullptr;
        setenv("TZ", "UTC0", 1);
        tzset();
        path = inWork("history.sqlite");
    }
    void TearDown() override
    {
        window.reset();
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        TempFolderTest::TearDown();
    }

    // The known day: 70 degrees and 50 % all day, set points 68 and 45;
    // heating from 02:00 to 04:00; a zone alarm at 06:00 with its record;
    // the supervisor stopped from 10:00 to 12:00; the temperature not heard
    // from 14:00 to 15:00; 75 degrees from 18:00.
    void writeKnownDay()
    {
        HistoryHouse house(path);
        house.begin();
        house.started(DAY0, 70, 50, 68, 45);
        house.change(DAY0 + 2 * 3600, HEATING, 1);
        house.change(DAY0 + 4 * 3600, HEATING, 0);
        house.change(DAY0 + 6 * 3600, ZONE1, 7);
        house.record(DAY0 + 6 * 3600, " 12/24/26   6:00:00 AM \tZone 1 alarm");
        house.change(DAY0 + 6 * 3600 + 300, ZONE1, 1);
        house.change(DAY0 + 10 * 3600, RUNNING, 0);
        house.started(DAY0 + 12 * 3600, 70, 50, 68, 45);
        house.change(DAY0 + 14 * 3600, TEMPERATURE, std::nullopt);
        house.change(DAY0 + 15 * 3600, TEMPERATURE, 70);
        house.change(DAY0 + 18 * 3600, TEMPERATURE, 75);
        house.commit();
    }

    HistoryWindow& openWindow(std::int64_t now = NOW)
    {
        window = std::make_unique<HistoryWindow>();
        clock = now;
        window->setClock([this] { return clock; });
        window->resize(1000, 600);
        window->show();
        QApplication::processEvents();
        QString error;
        EXPECT_TRUE(window->openDatabase(QString::fromStdString(path), &error)) << error.toStdString();
        QApplication::processEvents();
        return *window;
    }

    QImage picture() const { return window->plotWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The colour at a point of the plot in logical coordinates.
    QColor pixelAt(const QImage& image, double x, double y) const
    {
        const double ratio = image.devicePixelRatio();
        return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
    }

    double xAt(std::int64_t t) const
    {
        const PlotWidget* plot = window->plotWidget();
        return plot->columnX(plot->frame().columnOf(t));
    }

    std::string path;
    std::int64_t clock = NOW;
    std::unique_ptr<HistoryWindow> window;

private:
    std::string oldTz_;
    bool hadTz_ = false;
};

TEST_F(HistoryPlotTest, TheCurvesLieAtTheirValuesAndTheSetPointsBesideThem)
{
    writeKnownDay();
    HistoryWindow& shown = openWindow();
    const PlotWidget* plot = shown.plotWidget();
    ASSERT_EQ(plot->frame().columns, plot->wantedColumns());
    const QImage image = picture();

    const double morning = xAt(DAY0 + 8 * 3600);
    EXPECT_EQ(pixelAt(image, morning, plot->valueY(Lane::Temperature, 70)), Colours::temperature());
    EXPECT_EQ(pixelAt(image, morning, plot->valueY(Lane::Temperature, 68)), Colours::setTemperature());
    EXPECT_EQ(pixelAt(image, morning, plot->valueY(Lane::Humidity, 50)), Colours::humidity());
    EXPECT_EQ(pixelAt(image, morning, plot->valueY(Lane::Humidity, 45)), Colours::setHumidity());
    // Nothing of the curve a degree and a half off its value.
    EXPECT_NE(pixelAt(image, morning, plot->valueY(Lane::Temperature, 71.5)), Colours::temperature());
    // From 18:00 the line is at 75.
    const double evening = xAt(DAY0 + 20 * 3600);
    EXPECT_EQ(pixelAt(image, evening, plot->valueY(Lane::Temperature, 75)), Colours::temperature());
    EXPECT_NE(pixelAt(image, evening, plot->valueY(Lane::Temperature, 70)), Colours::temperature());
}

TEST_F(HistoryPlotTest, TheHeatingRunsAsABandAndTheZoneAlarmIsAMarkWithItsRecord)
{
    writeKnownDay();
    HistoryWindow& shown = openWindow();
    const PlotWidget* plot = shown.plotWidget();
    const QImage image = picture();
    const double heatingY = plot->laneRect(Lane::Heating).center().y();
    EXPECT_EQ(pixelAt(image, xAt(DAY0 + 3 * 3600), heatingY), Colours::heating());
    EXPECT_NE(pixelAt(image, xAt(DAY0 + 5 * 3600), heatingY), Colours::heating());
    EXPECT_NE(pixelAt(image, xAt(DAY0 + 1 * 3600), heatingY), Colours::heating());
    EXPECT_NE(pixelAt(image, xAt(DAY0 + 3 * 3600), plot->laneRect(Lane::Cooling).center().y()), Colours::cooling());

    const QPointF mark(xAt(DAY0 + 6 * 3600), plot->laneRect(Lane::Events).center().y());
    EXPECT_EQ(pixelAt(image, mark.x(), mark.y()), Colours::zone());
    EXPECT_NE(pixelAt(image, xAt(DAY0 + 7 * 3600), mark.y()), Colours::zone());
    const QString told = plot->describeAt(mark);
    EXPECT_TRUE(told.contains(QStringLiteral("Zone 1 alarm"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("12/24/26 6:00:00 AM"))) << told.toStdString();

    // Hovering a point of a curve tells its values and time.
    const QString point = plot->describeAt(QPointF(xAt(DAY0 + 3 * 3600), plot->valueY(Lane::Temperature, 70)));
    EXPECT_TRUE(point.startsWith(QStringLiteral("Thu 12/24/26 2:5"))) << point.toStdString();
    EXPECT_TRUE(point.contains(QStringLiteral(" AM to "))) << point.toStdString();
    EXPECT_TRUE(point.contains(QStringLiteral("temperature 70°"))) << point.toStdString();
    EXPECT_TRUE(point.contains(QStringLiteral("humidity 50%"))) << point.toStdString();
    EXPECT_TRUE(point.contains(QStringLiteral("heating ran"))) << point.toStdString();
}

// Every alarm kind a quantity tells of marks the column where it went on in
// the kind's own colour; a column with several alarms takes the colour of
// the one that comes first among the kinds (the fire's over a zone's).
TEST_F(HistoryPlotTest, EachAlarmOfAQuantityIsAMarkInItsKindsColour)
{
    for (const AlarmKindShown& shown : ALARM_KINDS) {
        if (!shown.quantity)
            continue;
        SCOPED_TRACE(shown.quantity);
        int q = 0;
        for (int candidate = FIRST_QUANTITY; candidate <= LAST_QUANTITY; ++candidate)
            if (alarmOf(candidate) == shown.kind)
                q = candidate;
        ASSERT_NE(q, 0);
        path = inWork(std::string(shown.quantity) + ".sqlite");
        {
            HistoryHouse house(path);
            house.begin();
            house.started(DAY0, 70, 50, 68, 45);
            house.change(DAY0 + 6 * 3600, q, 1);
            house.change(DAY0 + 6 * 3600 + 300, q, 0);
            house.commit();
        }
        HistoryWindow& window = openWindow();
        const PlotWidget* plot = window.plotWidget();
        const QImage image = picture();
        const double y = plot->laneRect(Lane::Events).center().y();
        EXPECT_EQ(pixelAt(image, xAt(DAY0 + 6 * 3600), y), Colours::alarm(shown.kind));
        EXPECT_NE(pixelAt(image, xAt(DAY0 + 8 * 3600), y), Colours::alarm(shown.kind));
    }

    path = inWork("both.sqlite");
    {
        HistoryHouse house(path);
        house.begin();
        house.started(DAY0, 70, 50, 68, 45);
        house.change(DAY0 + 6 * 3600, ZONE1, 7);
        house.change(DAY0 + 6 * 3600, FIRE, 1);
        house.commit();
    }
    HistoryWindow& window = openWindow();
    const double y = window.plotWidget()->laneRect(Lane::Events).center().y();
    EXPECT_EQ(pixelAt(picture(), xAt(DAY0 + 6 * 3600), y), Colours::fire());
}

TEST_F(HistoryPlotTest, TheProgramOffAndAnUnheardReadingAreGapsNotLines)
{
    writeKnownDay();
    HistoryWindow& shown = openWindow();
    const PlotWidget* plot = shown.plotWidget();
    const QImage image = picture();
    const double y70 = plot->valueY(Lane::Temperature, 70);
    const double y50 = plot->valueY(Lane::Humidity, 50);
    // Stopped from 10:00 to 12:00: no temperature, no humidity, no set point.
    for (const std::int64_t t : {DAY0 + 10 * 3600 + 600, DAY0 + 11 * 3600, DAY0 + 12 * 3600 - 600}) {
        EXPECT_NE(pixelAt(image, xAt(t), y70), Colours::temperature()) << t - DAY0;
        EXPECT_NE(pixelAt(image, xAt(t), y50), Colours::humidity()) << t - DAY0;
        EXPECT_NE(pixelAt(image, xAt(t), plot->valueY(Lane::Temperature, 68)), Colours::setTemperature());
    }
    // Not heard from 14:00 to 15:00: a gap in the temperature only.
    const double unheard = xAt(DAY0 + 14 * 3600 + 1800);
    EXPECT_NE(pixelAt(image, unheard, y70), Colours::temperature());
    EXPECT_EQ(pixelAt(image, unheard, y50), Colours::humidity());
    // On both sides the line is there.
    EXPECT_EQ(pixelAt(image, xAt(DAY0 + 9 * 3600), y70), Colours::temperature());
    EXPECT_EQ(pixelAt(image, xAt(DAY0 + 13 * 3600), y70), Colours::temperature());
    EXPECT_EQ(pixelAt(image, xAt(DAY0 + 16 * 3600), y70), Colours::temperature());
    EXPECT_TRUE(plot->describeAt(QPointF(xAt(DAY0 + 11 * 3600), y70)).contains(QStringLiteral("not running")));
}

TEST_F(HistoryPlotTest, AYearOffIsAGapAcrossTheHourlyRows)
{
    {
        HistoryHouse house(path);
        house.begin();
        const std::int64_t yearAgo = NOW - 400 * 86400;
        for (int h = 0; h < 24 * 20; ++h)
            house.hourly(yearAgo + h * 3600, TEMPERATURE, 69, 70000, 71);
        for (int h = 0; h < 24 * 20; ++h)
            house.hourly(NOW - 60 * 86400 + h * 3600, TEMPERATURE, 69, 70000, 71);
        house.commit();
    }
    HistoryWindow& shown = openWindow();
    shown.rangeAction(4)->trigger();  // the year
    QApplication::processEvents();
    const PlotWidget* plot = shown.plotWidget();
    const QImage image = picture();
    const double y70 = plot->valueY(Lane::Temperature, 70);
    EXPECT_NE(pixelAt(image, xAt(NOW - 200 * 86400), y70), Colours::temperature());
    EXPECT_EQ(pixelAt(image, xAt(NOW - 50 * 86400), y70), Colours::temperature());
    EXPECT_TRUE(plot->frame().cell(TEMPERATURE, plot->frame().columnOf(NOW - 50 * 86400)).hourly);
}

TEST_F(HistoryPlotTest, TenYearsComeAsAtMostAFewRowsPerColumnAndDrawWithoutGaps)
{
    {
        HistoryHouse house(path);
        house.synthetic(NOW, 10);
    }
    HistoryDatabase database;
    std::string error;
    ASSERT_TRUE(database.open(path, error)) << error;
    Span all;
    ASSERT_TRUE(database.extent(all, error));
    EXPECT_LE(all.from, NOW - 10 * 365 * 86400 + 3600);
    const int columns = 900;
    Frame frame;
    ASSERT_TRUE(database.query(Span{NOW - 10 * 365 * 86400, NOW}, columns, frame, error)) << error;
    // Grouped a day at a time: at most one row for each quantity of a day
    // from the hourly rows and the raw changes, and one for the records, and
    // a column holds four days or five.
    constexpr int RAW_QUANTITIES = 15, HOURLY_QUANTITIES = 5, PER_DAY = RAW_QUANTITIES + HOURLY_QUANTITIES + 1;
    const int days = 10 * 365 + 1;
    EXPECT_LE(frame.mostRowsInAColumn, (days / columns + 2) * PER_DAY);
    EXPECT_LE(frame.rowsReturned, days * PER_DAY);
    // ... of the half million rows the years hold.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT (SELECT count(*) FROM hourly) + (SELECT count(*) FROM changes) + "
                       "(SELECT count(*) FROM events)",
                       -1, &count, nullptr);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    const std::int64_t held = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    sqlite3_close(db);
    EXPECT_GT(held, 20 * static_cast<std::int64_t>(frame.rowsReturned));
    // Asked again, as the follow timer asks: the days that can no longer
    // change are kept, and only the last is asked for.
    Frame again;
    ASSERT_TRUE(database.query(Span{NOW - 10 * 365 * 86400 + 2, NOW + 2}, columns, again, error)) << error;
    EXPECT_LE(again.rowsReturned, 3 * PER_DAY);
    for (const int col : {0, columns / 3, columns - 1}) {
        EXPECT_EQ(again.cell(TEMPERATURE, col).low, frame.cell(TEMPERATURE, col).low) << col;
        EXPECT_EQ(again.cell(TEMPERATURE, col).high, frame.cell(TEMPERATURE, col).high) << col;
    }
    // ... each made of some days of the database.
    int known = 0;
    for (int col = 0; col < columns; ++col) {
        const Cell& cell = frame.cell(TEMPERATURE, col);
        known += cell.known;
        if (col > 0 && col < columns - 10) {
            EXPECT_GE(cell.rows, 3) << col;  // three days or more
        }
    }
    EXPECT_EQ(known, columns);
    // The last month's columns come from the readings' hours the writer
    // summed ahead, and from the heating's raw changes.
    EXPECT_TRUE(frame.cell(TEMPERATURE, columns - 1).hourly);
    EXPECT_FALSE(frame.cell(HEATING, columns - 1).hourly);
    EXPECT_TRUE(frame.cell(TEMPERATURE, columns / 2).hourly);
    // The heating ran part of the winters: bands of a part's strength.
    bool someShare = false;
    for (int col = 0; col < columns; ++col)
        someShare |= frame.cell(HEATING, col).share > 0.2 && frame.cell(HEATING, col).share < 0.6;
    EXPECT_TRUE(someShare);
}

TEST_F(HistoryPlotTest, TheLongRangesAreReadAheadAtTheOpenSoTheirFirstDrawFindsThemKept)
{
    {
        HistoryHouse house(path);
        house.synthetic(NOW, 10);
    }
    HistoryWindow& shown = openWindow();
    for (int i = 0; i < 60000 && shown.readingAhead(); ++i) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
    ASSERT_FALSE(shown.readingAhead());
    shown.rangeAction(5)->trigger();  // all
    const Frame& frame = shown.plotWidget()->frame();
    EXPECT_LE(frame.rowsReturned, 100) << "only the newest buckets asked for";
    int known = 0;
    for (int col = 0; col < frame.columns; ++col)
        known += frame.cell(TEMPERATURE, col).known;
    EXPECT_GE(known, frame.columns - 2);
    shown.rangeAction(4)->trigger();  // the year
    EXPECT_LE(shown.plotWidget()->frame().rowsReturned, 200);
}

TEST_F(HistoryPlotTest, AClockThatWentBackIsMarkedAndWhatWasKeptIsAskedForAfresh)
{
    {
        HistoryHouse house(path);
        house.synthetic(NOW, 1);
    }
    HistoryDatabase database;
    std::string error;
    ASSERT_TRUE(database.open(path, error)) << error;
    const Span week{NOW - 7 * 86400, NOW};
    Frame before;
    ASSERT_TRUE(database.query(week, 700, before, error)) << error;  // five-minute buckets, kept
    const std::int64_t back = NOW - 3 * 86400;
    {
        // The clock went back three days: the supervisor goes on writing
        // among the times already kept, and says so.
        HistoryHouse house(path);
        house.change(back, CLOCK_BACK, 3 * 86400);
        house.change(back + 60, TEMPERATURE, 99);
    }
    Frame after;
    ASSERT_TRUE(database.query(week, 700, after, error)) << error;
    const int col = after.columnOf(back + 60);
    EXPECT_EQ(after.cell(TEMPERATURE, col).high, 99) << "not the kept bucket of before";
    EXPECT_TRUE(after.marks[after.columnOf(back)] & MARK_CLOCK);
    EXPECT_FALSE(before.marks[before.columnOf(back)] & MARK_CLOCK);
}

TEST_F(HistoryPlotTest, TheRangesTheKeysTheWheelAndADragChooseTheStretch)
{
    writeKnownDay();
    HistoryWindow& shown = openWindow();
    PlotWidget* plot = shown.plotWidget();
    EXPECT_EQ(shown.span().length(), 86400);
    EXPECT_TRUE(shown.following());

    struct Case {
        int action;
        std::int64_t length;
    };
    for (const Case c :
         {Case{0, 3600}, Case{2, 7 * 86400}, Case{3, 31 * 86400}, Case{4, 365 * 86400}, Case{1, 86400}}) {
        shown.rangeAction(c.action)->trigger();
        EXPECT_EQ(shown.span().length(), c.length);
        EXPECT_EQ(shown.span().to, NOW + 1);
        EXPECT_TRUE(shown.following());
    }
    shown.rangeAction(5)->trigger();  // all: from the first row to now
    EXPECT_EQ(shown.span().from, DAY0);
    EXPECT_EQ(shown.span().to, NOW + 1);

    shown.rangeAction(1)->trigger();
    plot->setFocus();
    pressKey(plot, Qt::Key_Left);
    EXPECT_FALSE(shown.following());
    EXPECT_EQ(shown.span().to, NOW + 1 - 86400 / 4);
    pressKey(plot, Qt::Key_Plus);
    EXPECT_EQ(shown.span().length(), 43200);
    pressKey(plot, Qt::Key_Minus);
    pressKey(plot, Qt::Key_Minus);
    EXPECT_EQ(shown.span().length(), 2 * 86400);
    pressKey(plot, Qt::Key_Home);
    EXPECT_TRUE(shown.following());
    EXPECT_EQ(shown.span().to, NOW + 1);
    EXPECT_EQ(shown.span().length(), 2 * 86400);

    // A drag from 02:00 to 04:00 of the day shows that stretch.
    shown.rangeAction(1)->trigger();
    const double y = plot->laneRect(Lane::Temperature).center().y();
    const QPointF from(xAt(DAY0 + 2 * 3600), y), to(xAt(DAY0 + 4 * 3600), y);
    QMouseEvent press(QEvent::MouseButtonPress, from, plot->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(plot, &press);
    QMouseEvent move(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, plot->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(plot, &release);
    EXPECT_FALSE(shown.following());
    EXPECT_NEAR(static_cast<double>(shown.span().from), DAY0 + 2 * 3600, 200);
    EXPECT_NEAR(static_cast<double>(shown.span().to), DAY0 + 4 * 3600, 200);

    // The wheel zooms in round the pointer.
    const Span before = shown.span();
    const QPointF at(xAt(DAY0 + 3 * 3600), y);
    QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    EXPECT_LT(shown.span().length(), before.length());
    EXPECT_GT(shown.span().from, before.from);
    EXPECT_LT(shown.span().to, before.to);
}

TEST_F(HistoryPlotTest, WhileItShowsNowItFollowsNewData)
{
    writeKnownDay();
    HistoryWindow& shown = openWindow();
    EXPECT_TRUE(shown.followTimer()->isActive());
    const PlotWidget* plot = shown.plotWidget();
    {
        // The supervisor goes on writing while the plot reads.
        HistoryHouse house(path);
        house.change(NOW + 100, TEMPERATURE, 90);
    }
    clock = NOW + 600;
    QMetaObject::invokeMethod(shown.followTimer(), "timeout");
    EXPECT_EQ(shown.span().to, NOW + 601);
    const int col = plot->frame().columnOf(NOW + 300);
    ASSERT_GE(col, 0);
    EXPECT_EQ(plot->frame().cell(TEMPERATURE, col).high, 90);

    // A stretch of the past stays where it is.
    pressKey(shown.plotWidget(), Qt::Key_Left);
    const Span past = shown.span();
    clock = NOW + 1200;
    QMetaObject::invokeMethod(shown.followTimer(), "timeout");
    EXPECT_EQ(shown.span(), past);
}

TEST_F(HistoryPlotTest, ItReadsWhileTheWriterHoldsATransactionOpen)
{
    writeKnownDay();
    HistoryHouse writer(path);
    writer.exec("BEGIN IMMEDIATE");
    writer.change(NOW - 10, TEMPERATURE, 80);
    HistoryWindow& shown = openWindow();
    const PlotWidget* plot = shown.plotWidget();
    EXPECT_EQ(plot->frame().cell(TEMPERATURE, plot->frame().columnOf(DAY0 + 8 * 3600)).high, 70);
    // Not yet committed: not shown.
    EXPECT_NE(plot->frame().cell(TEMPERATURE, plot->frame().columns - 1).high, 80);
    writer.commit();
    shown.refresh();
    EXPECT_EQ(plot->frame().cell(TEMPERATURE, plot->frame().columns - 1).high, 80);
}

TEST_F(HistoryPlotTest, TheExportHoldsTheShownRowsWithLocalTimesAndThePictureItsPixels)
{
    writeKnownDay();
    setenv("TZ", "CET-1", 1);  // an hour east of UTC, all year
    tzset();
    HistoryWindow& shown = openWindow();
    const std::string csv = inWork("shown.csv");
    QString error;
    ASSERT_TRUE(shown.exportCsv(QString::fromStdString(csv), &error)) << error.toStdString();
    const std::string text = readFile(csv);
    EXPECT_EQ(text.rfind("from,to,temperature_low,temperature_high,", 0), 0u) << text.substr(0, 200);
    // The first column begins at 01:00:01 local time, an hour east of UTC.
    EXPECT_NE(text.find("\n2026-12-24T01:00:01+01:00,"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find(",70,70,68,68,50,50,45,45,"), std::string::npos);
    EXPECT_NE(text.find("Zone 1 alarm"), std::string::npos);
    EXPECT_NE(text.find(",,,,,,,,,,,0,\n"), std::string::npos);  // the stop: nothing heard

    const std::string png = inWork("shown.png");
    ASSERT_TRUE(shown.exportPng(QString::fromStdString(png), &error)) << error.toStdString();
    QImage image(QString::fromStdString(png));
    const double ratio = shown.plotWidget()->devicePixelRatioF();
    EXPECT_EQ(image.width(), static_cast<int>(shown.plotWidget()->width() * ratio));
    const double header = HistoryWindow::pictureHeaderHeight();
    EXPECT_EQ(image.pixelColor(static_cast<int>(xAt(DAY0 + 8 * 3600) * ratio),
                               static_cast<int>((shown.plotWidget()->valueY(Lane::Temperature, 70) + header) * ratio)),
              Colours::temperature());

    // A folder that cannot be written: told, and nothing half-written left.
    EXPECT_FALSE(shown.exportCsv(QString::fromStdString(inWork("no-such-folder/shown.csv")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be written"))) << error.toStdString();
}

// A look that takes too long is ended and said once in a box; the plot
// stops following, so that the window is not held again and again.
TEST_F(HistoryPlotTest, AReadThatTakesTooLongIsEndedAndToldInABox)
{
    writeKnownDay();
    HistoryWindow& shown = openWindow();
    ASSERT_TRUE(shown.following());
    shown.setReadLimit(0);  // every look is over its time from its start
    shown.refresh();
    QMessageBox* box = shown.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("history.sqlite took too long to read")))
        << box->text().toStdString();
    EXPECT_FALSE(shown.following());
    EXPECT_FALSE(shown.followTimer()->isActive());
    EXPECT_EQ(shown.statusLabel()->text(), QStringLiteral("The history took too long to read."));
    clickCentre(box->buttons().first());
    QApplication::processEvents();

    shown.setReadLimit(HistoryDatabase::READ_LIMIT_MS);
    shown.refresh();
    EXPECT_EQ(shown.plotWidget()->frame().cell(TEMPERATURE, 0).high, 70) << "read again when asked";
}

// What is exported shows when the house was lived in: the user's alone,
// whatever the umask, and also where an older export stood.
TEST_F(HistoryPlotTest, ExportsAreTheUsersAlone)
{
    writeKnownDay();
    HistoryWindow& shown = openWindow();
    const mode_t before = ::umask(022);
    writeFile(inWork("older.csv"), "an older export\n");
    ::chmod(inWork("older.csv").c_str(), 0644);
    QString error;
    for (const char* name : {"shown.csv", "older.csv"})
        ASSERT_TRUE(shown.exportCsv(QString::fromStdString(inWork(name)), &error)) << error.toStdString();
    ASSERT_TRUE(shown.exportPng(QString::fromStdString(inWork("shown.png")), &error)) << error.toStdString();
    ::umask(before);
    for (const char* name : {"shown.csv", "older.csv", "shown.png"}) {
        struct stat info {};
        ASSERT_EQ(::stat(inWork(name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
    }
}

TEST_F(HistoryPlotTest, TheTableHoldsTheSameRowsForTheKeyboard)
{
    writeKnownDay();
    HistoryWindow& shown = openWindow();
    QTest::mouseClick(shown.tabs()->tabBar(), Qt::LeftButton, {},
                      shown.tabs()->tabBar()->tabRect(1).center());  // the Table tab
    QAbstractItemModel* model = shown.tableView()->model();
    const Frame& frame = shown.plotWidget()->frame();
    const std::vector<TableRow> rows = tableRows(frame);
    ASSERT_EQ(model->rowCount(), static_cast<int>(rows.size()));
    // The stop is one row of nothing heard; a column of the morning reads 70.
    int gaps = 0, seventy = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString temperature = model->index(row, 2).data().toString();
        gaps += temperature == QStringLiteral("nothing heard");
        seventy += temperature == QStringLiteral("70");
    }
    EXPECT_EQ(gaps, 1);
    EXPECT_GT(seventy, 100);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Temperature"));
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Thu 12/24/26 12:00:01 AM"));
}

struct IntlCase {
    const char* name;
    IntlFormat format;
    const char* date;
    const char* time;
    friend void PrintTo(const IntlCase& c, std::ostream* out) { *out << c.name; }
};

class IntlTimes : public testing::TestWithParam<IntlCase> {};

TEST_P(IntlTimes, TheAxisTimesFollowTheDateLinesConventions)
{
    setenv("TZ", "UTC0", 1);
    tzset();
    const std::int64_t t = DAY0 + 14 * 3600 + 5 * 60 + 9;  // Thu 24 Dec 2026, 14:05:09
    EXPECT_EQ(formatDate(t, GetParam().format), GetParam().date);
    EXPECT_EQ(formatTime(t, GetParam().format, true), GetParam().time);
    EXPECT_EQ(isoLocal(t), "2026-12-24T14:05:09+00:00");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, IntlTimes,
    testing::Values(IntlCase{"Defaults", IntlFormat{}, "12/24/26", "2:05:09 PM"},
                    IntlCase{"DayFirst24Hours", IntlFormat{1, 1, ".", ".", "AM", "PM"}, "24.12.26", "14.05.09"},
                    IntlCase{"YearFirstOwnSuffixes", IntlFormat{2, 0, "-", ":", "am", "pm"}, "26-12-24", "2:05:09 pm"}),
    [](const testing::TestParamInfo<IntlCase>& info) { return std::string(info.param.name); });

TEST_F(HistoryPlotTest, TheTimesAreReadFromWinIniAsTheDateLineReadsThem)
{
    writeFile(inConfig("win.ini"), "[intl]\r\niDate=1\r\niTime=1\r\nsDate=.\r\nsTime=.\r\n");
    const IntlFormat format = readIntlFormat();
    EXPECT_EQ(format.dateOrder, 1);
    EXPECT_EQ(format.clockMode, 1);
    EXPECT_EQ(format.dateSeparator, ".");
    EXPECT_EQ(format.timeSeparator, ".");
    writeKnownDay();
    HistoryWindow& shown = openWindow();
    QTest::mouseClick(shown.tabs()->tabBar(), Qt::LeftButton, {},
                      shown.tabs()->tabBar()->tabRect(1).center());  // the Table tab
    EXPECT_EQ(shown.tableView()->model()->index(0, 0).data().toString(), QStringLiteral("Thu 24.12.26 00.00.01"));
}

struct BadFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* told;
    friend void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }
};

class HistoryPlotBadFiles : public HistoryPlotTest, public testing::WithParamInterface<BadFile> {};

TEST_P(HistoryPlotBadFiles, AreToldPlainlyInABox)
{
    GetParam().make(path);
    MessageBoxCatcher catcher;
    const int result = runHistoryProgram({QStringLiteral("clookout-history"), QString::fromStdString(path)});
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(catcher.seen);
    EXPECT_TRUE(catcher.text.contains(QString::fromLatin1(GetParam().told))) << catcher.text.toStdString();
    EXPECT_TRUE(catcher.text.contains(QString::fromStdString(path))) << catcher.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, HistoryPlotBadFiles,
    testing::Values(
        BadFile{"Missing", [](const std::string&) {}, "history.sqlite is not there"},
        BadFile{"NotADatabase",
                [](const std::string& p) { std::ofstream(p) << "this is not a database, only some text\n"; },
                "not a history database"},
        BadFile{"AnotherProgramsDatabase",
                [](const std::string& p) {
                    sqlite3* db = nullptr;
                    sqlite3_open(p.c_str(), &db);
                    sqlite3_exec(db, "CREATE TABLE t(x); PRAGMA application_id = 42;", nullptr, nullptr, nullptr);
                    sqlite3_close(db);
                },
                "is not Casa Lookout's history"},
        BadFile{"ANewerVersion",
                [](const std::string& p) {
                    {
                        HistoryHouse house(p);
                    }
                    sqlite3* db = nullptr;
                    sqlite3_open(p.c_str(), &db);
                    sqlite3_exec(db, "PRAGMA user_version = 99;", nullptr, nullptr, nullptr);
                    sqlite3_close(db);
                },
                "written by a newer version"},
        BadFile{"AFolder", [](const std::string& p) { std::filesystem::create_directory(p); }, "is not a file"},
        // A view in place of the changes, endless and with quantities no
        // history has: neither a crash nor a hang, but a plain answer.
        BadFile{"APlantedView",
                [](const std::string& p) {
                    {
                        HistoryHouse house(p);
                    }
                    sqlite3* db = nullptr;
                    sqlite3_open(p.c_str(), &db);
                    sqlite3_exec(db,
                                 "DROP TABLE change_rows; CREATE VIEW change_rows AS WITH RECURSIVE r(key, value) "
                                 "AS (SELECT 100000 << 36, 1 UNION ALL SELECT key - 7, value FROM r) "
                                 "SELECT * FROM r;",
                                 nullptr, nullptr, nullptr);
                    sqlite3_close(db);
                },
                "is not a history as Casa Lookout makes it: it holds a view named change_rows"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// Started with no file, it looks in its working folder and says which.
TEST_F(HistoryPlotTest, AMissingHistoryOfTheWorkingFolderIsNamedWithItsFolder)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(workDir());
    MessageBoxCatcher catcher;
    const int result = runHistoryProgram({QStringLiteral("clookout-history")});
    std::filesystem::current_path(before);
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(catcher.seen);
    EXPECT_TRUE(catcher.text.contains(QString::fromStdString(
        "history.sqlite is not there (" + std::filesystem::canonical(workDir()).string() + "/history.sqlite)")))
        << catcher.text.toStdString();
}

TEST_F(HistoryPlotTest, AClosedHistoryWithoutItsWalFilesOpensReadOnly)
{
    writeKnownDay();  // closed: SQLite removes the -wal and -shm files
    EXPECT_FALSE(fileExists(path + "-wal"));
    HistoryDatabase database;
    std::string error;
    ASSERT_TRUE(database.open(path, error)) << error;
    Frame frame;
    ASSERT_TRUE(database.query(Span{DAY0, NOW}, 100, frame, error)) << error;
    EXPECT_EQ(frame.cell(TEMPERATURE, 10).high, 70);
}

}  // namespace

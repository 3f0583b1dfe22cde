// SPDX-License-Identifier: MIT
// The history window as a new user meets it: read once, at the width shown;
// the plot holding the keys from the start; a range the history fills; the
// zoom about the pointer and about now; the legend and the lanes' labels
// clear of each other and of the edge, in real pixels; and the exports that
// tell what they hold (a labelled picture, every row of the stretch, a CSV
// whose rows match its header and whose events are the records).
#include "tests/support/history_house.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/gui_helpers.h"
#include "tools/plot/history_window.h"
#include "tools/plot/plot_widget.h"

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <ctime>

using namespace plot;
using namespace history;

namespace {

// Thu 24 Dec 2026 00:00:00 UTC.
constexpr std::int64_t DAY0 = 1798070400;
constexpr std::int64_t NOW = DAY0 + 86400;
constexpr std::int64_t HOUR = 3600;

class PlotWindowTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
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

    // A whole day: 70 degrees and 50 %, set points 68 and 45, the heating
    // from 02:00 to 04:00, a zone alarm at 06:00 with its record, the
    // supervisor off from 10:00 to 12:00.
    void writeDay()
    {
        HistoryHouse house(path);
        house.begin();
        house.started(DAY0, 70, 50, 68, 45);
        house.change(DAY0 + 2 * HOUR, HEATING, 1);
        house.change(DAY0 + 4 * HOUR, HEATING, 0);
        house.change(DAY0 + 6 * HOUR, ZONE1, 7);
        house.record(DAY0 + 6 * HOUR, "Alarm Zone 1 in alarm");
        house.record(DAY0 + 6 * HOUR, "Siren on, a record with a comma");
        house.change(DAY0 + 6 * HOUR + 300, ZONE1, 1);
        house.change(DAY0 + 10 * HOUR, RUNNING, 0);
        house.started(DAY0 + 12 * HOUR, 70, 50, 68, 45);
        house.change(DAY0 + 18 * HOUR, TEMPERATURE, 75);
        house.commit();
    }

    // As the program opens it: the file opened while the window is made,
    // then the window shown.
    HistoryWindow& openAsTheProgramDoes(QSize size = QSize(1000, 600))
    {
        window = std::make_unique<HistoryWindow>(QString::fromStdString(path));
        window->setClock([this] { return clock; });
        window->resize(size);
        QString error;
        EXPECT_TRUE(window->opened(&error)) << error.toStdString();
        showActive(window.get());
        QApplication::processEvents();
        return *window;
    }

    // The window shown first, then the file opened and read at once.
    HistoryWindow& openOnAShownWindow(QSize size = QSize(1000, 600))
    {
        window = std::make_unique<HistoryWindow>();
        window->setClock([this] { return clock; });
        window->resize(size);
        showActive(window.get());
        QApplication::processEvents();
        QString error;
        EXPECT_TRUE(window->openDatabase(QString::fromStdString(path), &error)) << error.toStdString();
        QApplication::processEvents();
        return *window;
    }

    double xAt(std::int64_t t) const
    {
        const PlotWidget* plot = window->plotWidget();
        return plot->columnX(plot->frame().columnOf(t));
    }

    // What the screen shows of a widget (not painted anew, as grab() would).
    static QImage onScreen(QWidget* widget)
    {
        const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
        return widget->screen()
            ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    QImage grabPlot() const { return window->plotWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    static bool dark(QColor c) { return c.red() < 160 && c.green() < 160 && c.blue() < 160; }

    std::string path;
    std::int64_t clock = NOW;
    std::unique_ptr<HistoryWindow> window;

private:
    std::string oldTz_;
    bool hadTz_ = false;
};

TEST_F(PlotWindowTest, TheFirstReadIsOneAtTheWidthShownAndThePlotHasTheKeys)
{
    writeDay();
    HistoryWindow& shown = openAsTheProgramDoes();
    PlotWidget* plot = shown.plotWidget();
    EXPECT_EQ(shown.readsMade(), 1) << "read once, after the layout";
    EXPECT_EQ(plot->frame().columns, plot->wantedColumns());
    EXPECT_GT(plot->width(), 900);

    // The keys go to the plot, not to the tab bar: Left and Right move the
    // stretch and leave the tabs as they were.
    EXPECT_EQ(QApplication::focusWidget(), plot);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(shown.tabs()->currentWidget(), plot);
    EXPECT_FALSE(shown.following());
    EXPECT_EQ(shown.span().to, NOW + 1 - 86400 / 4);
}

TEST_F(PlotWindowTest, TheFirstReadOnItsOwnThreadPaintsWhatAReadAtOnceDoes)
{
    writeDay();
    const QImage atOnce = onScreen(openOnAShownWindow().plotWidget());
    window.reset();
    HistoryWindow& shown = openAsTheProgramDoes();
    EXPECT_EQ(shown.readsMade(), 1);
    EXPECT_EQ(shown.statusLabel()->text(), QStringLiteral("Following new data"));
    const QImage image = onScreen(shown.plotWidget());
    ASSERT_EQ(image.size(), atOnce.size());
    EXPECT_TRUE(image == atOnce) << "the same frame, pixel for pixel";
    // The plot with its data, not an empty frame: the day's 70 degrees.
    EXPECT_EQ(shown.plotWidget()->frame().cell(TEMPERATURE, 0).high, 70);
}

TEST_F(PlotWindowTest, AWindowResizedBeforeItsFirstPaintIsReadAtItsNewWidth)
{
    writeDay();
    window = std::make_unique<HistoryWindow>(QString::fromStdString(path));
    window->setClock([this] { return clock; });
    window->resize(1000, 600);
    QString error;
    ASSERT_TRUE(window->opened(&error)) << error.toStdString();
    window->show();
    window->resize(1300, 600);
    showActive(window.get());
    QApplication::processEvents();
    const PlotWidget* plot = window->plotWidget();
    EXPECT_GT(plot->width(), 1200);
    EXPECT_EQ(plot->frame().columns, plot->wantedColumns());
    EXPECT_EQ(plot->frame().cell(TEMPERATURE, 0).high, 70);
}

TEST_F(PlotWindowTest, AFirstReadThatTakesTooLongIsToldInABoxAfterThePaint)
{
    {
        // Enough rows in the day for the read to be asked about its time.
        HistoryHouse house(path);
        house.synthetic(NOW, 2);
    }
    window = std::make_unique<HistoryWindow>(QString::fromStdString(path));
    window->setClock([this] { return clock; });
    window->setReadLimit(0);  // every look is over its time from its start
    QString error;
    ASSERT_TRUE(window->opened(&error)) << error.toStdString();
    showActive(window.get());
    QApplication::processEvents();
    QApplication::processEvents();
    QMessageBox* box = window->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("history.sqlite took too long to read")))
        << box->text().toStdString();
    EXPECT_FALSE(window->following());
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("The history took too long to read."));
    box->close();
}

TEST_F(PlotWindowTest, TheReadAheadIsAtTheWidthShownAndServesANarrowerWindowToo)
{
    {
        HistoryHouse house(path);
        house.synthetic(NOW, 2);
    }
    HistoryWindow& shown = openAsTheProgramDoes(QSize(1200, 600));
    EXPECT_EQ(shown.readsMade(), 1);
    for (int i = 0; i < 60000 && shown.readingAhead(); ++i) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
    ASSERT_FALSE(shown.readingAhead());
    // The month and the year find their buckets kept, at the width shown
    // and in a window made narrower since.
    for (const QSize size : {QSize(1200, 600), QSize(700, 600)}) {
        shown.resize(size);
        QApplication::processEvents();
        for (const int range : {3, 4}) {
            shown.rangeAction(range)->trigger();
            const Frame& frame = shown.plotWidget()->frame();
            EXPECT_EQ(frame.columns, shown.plotWidget()->wantedColumns());
            EXPECT_LE(frame.rowsReturned, 400) << size.width() << " " << range << ": only the newest buckets";
            int known = 0;
            for (int col = 0; col < frame.columns; ++col)
                known += frame.cell(TEMPERATURE, col).known;
            EXPECT_GE(known, frame.columns - 2);
        }
    }
}

TEST_F(PlotWindowTest, TheHiddenTableIsSizedWhenShownFromASampleOfItsRows)
{
    writeDay();
    HistoryWindow& shown = openAsTheProgramDoes();
    QHeaderView* header = shown.tableView()->horizontalHeader();
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_LE(header->resizeContentsPrecision(), 500);
    const int before = header->sectionSize(0);
    QTest::mouseClick(shown.tabs()->tabBar(), Qt::LeftButton, {},
                      shown.tabs()->tabBar()->tabRect(1).center());  // the Table tab
    QApplication::processEvents();
    // Sized to "Thu 12/24/26 12:00:01 AM" once shown.
    const int sized = header->sectionSize(0);
    EXPECT_NE(sized, before);
    EXPECT_GE(sized, shown.tableView()->fontMetrics().horizontalAdvance(QStringLiteral("Thu 12/24/26 12:00:01 AM")));
    EXPECT_EQ(QApplication::focusWidget(), shown.tableView());
}

struct OpeningCase {
    const char* name;
    std::int64_t historyLength;  // seconds of history before now
    std::int64_t shownLength;    // what the window opens on
    int checkedRange;            // 1 day, 5 all
    friend void PrintTo(const OpeningCase& c, std::ostream* out) { *out << c.name; }
};

class OpeningRange : public PlotWindowTest, public testing::WithParamInterface<OpeningCase> {};

TEST_P(OpeningRange, IsTheRangeTheHistoryFills)
{
    {
        HistoryHouse house(path);
        house.started(NOW - GetParam().historyLength, 70, 50);
    }
    HistoryWindow& shown = openAsTheProgramDoes();
    EXPECT_EQ(shown.span().length(), GetParam().shownLength);
    EXPECT_EQ(shown.span().to, NOW + 1);
    EXPECT_TRUE(shown.following());
    EXPECT_TRUE(shown.rangeAction(GetParam().checkedRange)->isChecked());
    // The line begins at the left edge's column, not in a sliver at the right.
    const Frame& frame = shown.plotWidget()->frame();
    if (GetParam().historyLength >= 60 && GetParam().historyLength < 86400) {
        EXPECT_TRUE(frame.cell(TEMPERATURE, 2).known);
    }
    EXPECT_TRUE(frame.cell(TEMPERATURE, frame.columns * 3 / 4).known);

    // All follows from the history's start as time goes on.
    shown.rangeAction(5)->trigger();
    EXPECT_EQ(shown.span().from, std::min(NOW - GetParam().historyLength, NOW + 1 - 60));
    clock = NOW + 600;
    QMetaObject::invokeMethod(shown.followTimer(), "timeout");
    EXPECT_EQ(shown.span().from, std::min(NOW - GetParam().historyLength, NOW + 601 - 60));
    EXPECT_EQ(shown.span().to, NOW + 601);
}

INSTANTIATE_TEST_SUITE_P(Histories, OpeningRange,
                         testing::Values(OpeningCase{"TenMinutes", 600, 601, 5},
                                         OpeningCase{"FiveHours", 5 * HOUR, 5 * HOUR + 1, 5},
                                         OpeningCase{"TwoDays", 2 * 86400, 86400, 1},
                                         OpeningCase{"TwentySeconds", 20, 60, 5}),
                         [](const testing::TestParamInfo<OpeningCase>& info) { return std::string(info.param.name); });

TEST_F(PlotWindowTest, PlusAndTheWheelZoomAboutThePointerAndTheKeysAboutNow)
{
    writeDay();
    HistoryWindow& shown = openAsTheProgramDoes();
    PlotWidget* plot = shown.plotWidget();
    const double y = plot->laneRect(Lane::Temperature).center().y();

    // Now is shown and the pointer is away: + keeps now at the right edge.
    QTest::keyClick(plot, Qt::Key_Plus);
    EXPECT_EQ(shown.span().length(), 43200);
    EXPECT_EQ(shown.span().to, NOW + 1);
    EXPECT_TRUE(shown.following());
    QTest::keyClick(plot, Qt::Key_Minus);
    EXPECT_EQ(shown.span().length(), 86400);
    EXPECT_EQ(shown.span().to, NOW + 1);

    // The pointer over 06:00: + keeps 06:00 under it.
    const QPoint at(static_cast<int>(xAt(DAY0 + 6 * HOUR)), static_cast<int>(y));
    QTest::mouseMove(plot, at);
    const std::int64_t under = plot->timeAt(at.x());
    QTest::keyClick(plot, Qt::Key_Plus);
    EXPECT_EQ(shown.span().length(), 43200);
    EXPECT_NEAR(static_cast<double>(plot->timeAt(at.x())), static_cast<double>(under), 120);
    EXPECT_FALSE(shown.following());

    // The wheel too.
    QWheelEvent wheel(QPointF(at), plot->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    EXPECT_LT(shown.span().length(), 43200);
    EXPECT_NEAR(static_cast<double>(plot->timeAt(at.x())), static_cast<double>(under), 120);
}

TEST_F(PlotWindowTest, TheLegendTellsEachLineBandAndMarkInItsColour)
{
    writeDay();
    HistoryWindow& shown = openAsTheProgramDoes();
    const PlotWidget* plot = shown.plotWidget();
    const QImage image = grabPlot();
    const std::vector<PlotWidget::LegendEntry> legend = plot->legend();
    QStringList texts;
    for (const PlotWidget::LegendEntry& entry : legend) {
        texts << entry.text;
        const QPointF middle = entry.sample.center();
        EXPECT_EQ(image.pixelColor(static_cast<int>(middle.x()), static_cast<int>(middle.y())), entry.colour)
            << entry.text.toStdString();
        // Its text is drawn beside it, above the lanes.
        int inked = 0;
        for (int x = static_cast<int>(entry.label.left()); x < static_cast<int>(entry.label.right()); ++x)
            for (int y = static_cast<int>(entry.label.top()); y < static_cast<int>(entry.label.bottom()); ++y)
                inked += dark(image.pixelColor(x, y));
        EXPECT_GT(inked, 10) << entry.text.toStdString();
        EXPECT_LT(entry.label.bottom(), plot->laneRect(Lane::Temperature).top());
        EXPECT_LE(entry.label.right(), plot->width());
    }
    for (const char* wanted : {"Temperature", "Set temperature", "Humidity", "Set humidity", "Heating ran",
                               "Zone alarm", "Fire", "Panic", "Unit not responding"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(wanted))) << wanted;
}

TEST_F(PlotWindowTest, TheLanesLabelsAreReadableApartAndClearOfTheEdge)
{
    writeDay();
    HistoryWindow& shown = openAsTheProgramDoes();
    const PlotWidget* plot = shown.plotWidget();
    const QImage image = grabPlot();
    const std::vector<PlotWidget::Label> labels = plot->sideLabels();
    const int textHeight = plot->fontMetrics().height();
    // Each band is as tall as its name.
    for (const Lane lane : {Lane::Heating, Lane::Cooling, Lane::Humidifier, Lane::Events})
        EXPECT_GE(plot->laneRect(lane).height(), textHeight);
    QStringList names;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        names << labels[i].text;
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].rect.intersects(labels[j].rect))
                << labels[i].text.toStdString() << " and " << labels[j].text.toStdString();
    }
    for (const char* name : {"Heat", "Cool", "Humid.", "Events"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;

    // In the pixels: nothing drawn in the three columns at the left edge,
    // and each band's name inked only within its own lane's rows.
    const double left = plot->laneRect(Lane::Temperature).left();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 3; ++x)
            ASSERT_FALSE(dark(image.pixelColor(x, y))) << x << "," << y;
    for (const Lane lane : {Lane::Heating, Lane::Cooling, Lane::Humidifier}) {
        const QRectF r = plot->laneRect(lane);
        int inked = 0;
        for (int y = static_cast<int>(r.top()) - 1; y <= static_cast<int>(r.bottom()) + 1; ++y)
            for (int x = 0; x < static_cast<int>(left) - 2; ++x)
                if (dark(image.pixelColor(x, y))) {
                    ++inked;
                    EXPECT_GE(y, static_cast<int>(r.top()));
                    EXPECT_LT(y, static_cast<int>(std::ceil(r.bottom())));
                }
        EXPECT_GT(inked, 5);
    }
}

TEST_F(PlotWindowTest, AMarkIsHoveredWithinAFewPixels)
{
    writeDay();
    HistoryWindow& shown = openAsTheProgramDoes();
    PlotWidget* plot = shown.plotWidget();
    const QRectF events = plot->laneRect(Lane::Events);
    const double x = xAt(DAY0 + 6 * HOUR);
    for (const QPointF near : {QPointF(x + 5, events.center().y()), QPointF(x - 5, events.center().y()),
                               QPointF(x, events.top() - 3), QPointF(x + 4, events.bottom() + 2)}) {
        QTest::mouseMove(plot, near.toPoint());
        EXPECT_TRUE(shown.statusLabel()->text().contains(QStringLiteral("Alarm Zone 1 in alarm")))
            << near.x() - x << " " << shown.statusLabel()->text().toStdString();
    }
    const QString far = plot->describeAt(QPointF(x + 30, events.center().y()));
    EXPECT_FALSE(far.contains(QStringLiteral("Alarm Zone 1"))) << far.toStdString();
}

TEST_F(PlotWindowTest, TheCsvRowsMatchTheHeaderAndTheEventsAreTheRecords)
{
    writeDay();
    HistoryWindow& shown = openAsTheProgramDoes();
    const std::string csv = inWork("shown.csv");
    QString error;
    ASSERT_TRUE(shown.exportCsv(QString::fromStdString(csv), &error)) << error.toStdString();
    const QStringList lines = QString::fromStdString(readFile(csv)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 100);
    // Fields outside quotes, as a CSV reader counts them.
    auto fields = [](const QString& line) {
        int count = 1;
        bool quoted = false;
        for (const QChar c : line) {
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            else if (c == QLatin1Char(',') && !quoted)
                ++count;
        }
        return count;
    };
    const int header = fields(lines[0]);
    EXPECT_EQ(header, 15);
    int gaps = 0;
    for (const QString& line : lines) {
        EXPECT_EQ(fields(line), header) << line.toStdString();
        gaps += line.contains(QStringLiteral(",,,,,,,,,,,0,"));
    }
    EXPECT_EQ(gaps, 1) << "the stop is one row of nothing heard";
    const int alarm = static_cast<int>(lines.indexOf(QRegularExpression(QStringLiteral(".*Alarm Zone 1.*"))));
    ASSERT_GT(alarm, 0);
    EXPECT_TRUE(lines[alarm].endsWith(QStringLiteral(
        ",\"2026-12-24T06:00:00+00:00 Alarm Zone 1 in alarm; 2026-12-24T06:00:00+00:00 Siren on, a record with a "
        "comma\"")))
        << lines[alarm].toStdString();
}

// A short history spreads a second over several columns: each row of the
// CSV and of the table still ends no earlier than it begins.
TEST_F(PlotWindowTest, ARowOfLessThanASecondEndsNoEarlierThanItBegins)
{
    {
        HistoryHouse house(path);
        house.started(NOW - 600, 70, 50);
    }
    HistoryWindow& shown = openAsTheProgramDoes();
    ASSERT_GT(shown.plotWidget()->frame().columns, shown.span().length()) << "columns of less than a second";
    const std::string csv = inWork("shown.csv");
    QString error;
    ASSERT_TRUE(shown.exportCsv(QString::fromStdString(csv), &error)) << error.toStdString();
    const QStringList lines = QString::fromStdString(readFile(csv)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 600);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(','));
        ASSERT_GE(fields.size(), 2);
        // ISO 8601 with one offset: their order is the text's.
        EXPECT_LE(fields[0].toStdString(), fields[1].toStdString());
    }

    QTest::mouseClick(shown.tabs()->tabBar(), Qt::LeftButton, {}, shown.tabs()->tabBar()->tabRect(1).center());
    QAbstractItemModel* model = shown.tableView()->model();
    ASSERT_GT(model->rowCount(), 600);
    for (int row = 0; row < model->rowCount(); ++row) {
        const std::string from = model->index(row, 0).data().toString().toStdString();
        const std::string to = model->index(row, 1).data().toString().toStdString();
        if (from.size() == to.size()) {  // one day, the same clock: the text's order is the time's
            EXPECT_LE(from, to) << row;
        }
    }
}

TEST_F(PlotWindowTest, EveryRawRowOfTheStretchIsExported)
{
    writeDay();
    HistoryWindow& shown = openAsTheProgramDoes();
    shown.showSpan(Span{DAY0 + HOUR, DAY0 + 7 * HOUR});
    const std::string csv = inWork("rows.csv");
    QString error;
    ASSERT_TRUE(shown.exportRawCsv(QString::fromStdString(csv), &error)) << error.toStdString();
    EXPECT_EQ(readFile(csv), "time,quantity,value,event\n"
                             "2026-12-24T02:00:00+00:00,heating,1,\n"
                             "2026-12-24T04:00:00+00:00,heating,0,\n"
                             "2026-12-24T06:00:00+00:00,zone1,7,\n"
                             "2026-12-24T06:00:00+00:00,,,Alarm Zone 1 in alarm\n"
                             "2026-12-24T06:00:00+00:00,,,\"Siren on, a record with a comma\"\n"
                             "2026-12-24T06:05:00+00:00,zone1,1,\n");
    EXPECT_TRUE(shown.exportRawCsvAction()->isEnabled());
}

TEST_F(PlotWindowTest, TheExportedPictureCarriesATitleTheRangeAndTheLegend)
{
    writeDay();
    HistoryWindow& shown = openAsTheProgramDoes();
    const std::string png = inWork("shown.png");
    QString error;
    ASSERT_TRUE(shown.exportPng(QString::fromStdString(png), &error)) << error.toStdString();
    const QImage image(QString::fromStdString(png));
    const PlotWidget* plot = shown.plotWidget();
    const int header = HistoryWindow::pictureHeaderHeight();
    EXPECT_EQ(image.height(), plot->height() + header);
    EXPECT_EQ(image.text(QStringLiteral("Title")), QStringLiteral("Casa Lookout history: history.sqlite"));
    EXPECT_EQ(image.text(QStringLiteral("Description")),
              QStringLiteral("Thu 12/24/26 12:00:01 AM to Fri 12/25/26 12:00:00 AM"));
    // The title and the range are drawn in the header's two lines.
    for (const int line : {0, 1}) {
        int inked = 0;
        for (int y = line * header / 2; y < (line + 1) * header / 2; ++y)
            for (int x = 0; x < image.width() / 2; ++x)
                inked += dark(image.pixelColor(x, y));
        EXPECT_GT(inked, 30) << line;
    }
    // The legend below it, in its colours; the curve where the window shows it.
    for (const PlotWidget::LegendEntry& entry : plot->legend()) {
        const QPointF middle = entry.sample.center() + QPointF(0, header);
        EXPECT_EQ(image.pixelColor(static_cast<int>(middle.x()), static_cast<int>(middle.y())), entry.colour)
            << entry.text.toStdString();
    }
    EXPECT_EQ(image.pixelColor(static_cast<int>(xAt(DAY0 + 8 * HOUR)),
                               static_cast<int>(plot->valueY(Lane::Temperature, 70)) + header),
              Colours::temperature());
    // The plot has the focus; its frame is the window's, not the picture's.
    ASSERT_TRUE(plot->hasFocus());
    int framed = 0;
    for (int y = header; y < image.height(); ++y)
        framed += image.pixelColor(0, y) != Colours::background();
    EXPECT_EQ(framed, 0);
}

}  // namespace

namespace {

// The raw rows are a look of their own: the time allowed to a look begins
// with them, not with the query before.  That query's time is over (it had
// none, and was ended), and the rows still have the whole of theirs.
TEST_F(PlotWindowTest, TheRawRowsAreReadInTheirOwnTime)
{
    {
        HistoryHouse house(path);
        house.synthetic(NOW, 1);
    }
    HistoryDatabase database;
    std::string error;
    ASSERT_TRUE(database.open(path, error)) << error;
    database.setReadLimit(0);
    Frame frame;
    ASSERT_FALSE(database.query(Span{DAY0, NOW}, 100, frame, error));
    ASSERT_TRUE(database.timedOut()) << error;
    database.setReadLimit(HistoryDatabase::READ_LIMIT_MS);
    int rows = 0;
    EXPECT_TRUE(database.rawRows(Span{DAY0, NOW}, error, [&rows](const RawRow&) { ++rows; })) << error;
    EXPECT_FALSE(database.timedOut());
    EXPECT_GT(rows, 1000);
}

}  // namespace

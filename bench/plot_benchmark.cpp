// SPDX-License-Identifier: MIT
// The history plot's draw time by range on two houses of ten years: the
// synthetic one (hourly rows for all but the last 31 days, then a change a
// minute) and history_benchmark's realistic one, written through the store
// and its folding: the grouped read and the painting of a 1000 by 600
// window, at device pixel ratios 1 and 2, the median of several draws.
// Goals: any range at most 50 ms; a year's and all ten years' first draw at
// most twice a day's.
//
// Two figures for each: the first draw of a range (nothing kept yet, as
// when the range is chosen) and the draws that follow it (the stretch moved
// on by two seconds, as the follow timer does, with the buckets that can no
// longer change kept).
#include "bench/bench_houses.h"
#include "tests/support/history_house.h"
#include "tools/plot/history_query.h"
#include "tools/plot/history_window.h"
#include "tools/plot/plot_widget.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each range is drawn this many times per figure. An odd count gives median() a true middle value:
// of 15 sorted times it takes index 7.
constexpr int ROUNDS = 15;

// Takes its values by copy, so sorting leaves the caller's order alone. The list must not be
// empty. With an even count the upper of the two middle values is returned, for example index 8 of
// 16.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Notes when a widget has painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The toolkit's floor for the plot's window: a bare main window of its size
// with its menus, tool bar and status line, and one line of text drawn.
class FloorText : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.drawText(QPointF(20, 40), QStringLiteral("Temperature 70, humidity 50"));
    }
};

double untilPainted(QWidget* widget, PaintWatch& watch, QElapsedTimer& timer)
{
    for (int i = 0; i < 100000 && !watch.painted; ++i)
        QApplication::processEvents();
    (void)widget;
    return timer.nsecsElapsed() / 1e6;
}

double floorFirstFrame()
{
    QElapsedTimer timer;
    timer.start();
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    for (const char* name : {"Export &CSV...", "Export &Raw Rows as CSV...", "Export &PNG...", "&Close"})
        file->addAction(QString::fromLatin1(name));
    QMenu* view = window.menuBar()->addMenu(QStringLiteral("&View"));
    QToolBar* bar = window.addToolBar(QStringLiteral("Ranges"));
    for (const char* name : {"&Hour", "&Day", "&Week", "&Month", "&Year", "&All", "&Now"})
        bar->addAction(view->addAction(QString::fromLatin1(name)));
    auto* text = new FloorText;
    window.setCentralWidget(text);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Following new data")), 1);
    window.resize(1000, 600);
    PaintWatch watch(text);
    window.show();
    return untilPainted(text, watch, timer);
}

double plotFirstFrame(const std::string& path)
{
    // As the program opens it: the file opened while the window is made.
    QElapsedTimer timer;
    timer.start();
    plot::HistoryWindow window(QString::fromStdString(path));
    window.resize(1000, 600);
    PaintWatch watch(window.plotWidget());
    QString error;
    if (!window.opened(&error)) {
        std::fprintf(stderr, "plot_benchmark: %s\n", error.toLocal8Bit().constData());
        std::exit(1);
    }
    window.show();
    return untilPainted(window.plotWidget(), watch, timer);
}

// Each range's first draw (nothing kept) and the draws that follow it, on
// the history at `path` whose newest rows are at `now`, printed as a table.
struct RangeFigures {
    double worstFirst = 0, worstFollowing = 0, day = 0, year = 0, dayFirst = 0, yearFirst = 0, allFirst = 0;
};

RangeFigures drawRanges(const std::string& path, std::int64_t now, const char* house)
{
    RangeFigures figures;
    plot::HistoryDatabase database;
    std::string error;
    if (!database.open(path, error)) {
        std::fprintf(stderr, "plot_benchmark: %s\n", error.c_str());
        std::exit(1);
    }
    std::printf("%s house:\n", house);
    struct Range {
        const char* name;
        std::int64_t seconds;
    };
    const Range ranges[] = {{"hour", 3600},           {"day", 86400},        {"week", 7 * 86400},
                            {"month", 31 * 86400},    {"year", 365 * 86400}, {"ten years", 3650 * 86400},
                            {"a year ago, a day", -1}};
    std::printf("%-18s %5s %8s %12s %12s %10s %10s %8s\n", "range", "ratio", "columns", "first ms", "following ms",
                "query ms", "paint ms", "rows");
    double& worstFirst = figures.worstFirst;
    double& worstFollowing = figures.worstFollowing;
    double& day = figures.day;
    double& year = figures.year;
    double& dayFirst = figures.dayFirst;
    double& yearFirst = figures.yearFirst;
    for (const double ratio : {1.0, 2.0}) {
        for (const Range& range : ranges) {
            plot::PlotWidget widget;
            widget.resize(1000, 600);
            const int columns = static_cast<int>(widget.laneRect(plot::Lane::Temperature).width() * ratio);
            QImage image(static_cast<int>(1000 * ratio), static_cast<int>(600 * ratio),
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            const plot::Span start = range.seconds > 0 ? plot::Span{now - range.seconds, now}
                                                       : plot::Span{now - 365 * 86400, now - 364 * 86400};
            std::vector<double> firsts, queries, paints;
            plot::Frame frame;
            int firstRows = 0;
            auto draw = [&](plot::Span span, bool first) {
                QElapsedTimer timer;
                timer.start();
                if (!database.query(span, columns, frame, error)) {
                    std::fprintf(stderr, "plot_benchmark: %s\n", error.c_str());
                    std::exit(1);
                }
                const double query = timer.nsecsElapsed() / 1e6;
                widget.setFrame(frame);
                timer.restart();
                widget.render(&image);
                const double paint = timer.nsecsElapsed() / 1e6;
                if (first) {
                    firsts.push_back(query + paint);
                    firstRows = frame.rowsReturned;
                } else {
                    queries.push_back(query);
                    paints.push_back(paint);
                }
            };
            for (int round = 0; round < ROUNDS; ++round) {
                database.forget();
                draw(start, true);
            }
            database.forget();
            draw(start, true);
            plot::Span span = start;
            for (int round = 0; round < ROUNDS; ++round) {
                span.from += 2;
                span.to += 2;
                draw(span, false);
            }
            const double first = median(firsts), q = median(queries), p = median(paints);
            std::printf("%-18s %5.0f %8d %12.2f %12.2f %10.2f %10.2f %8d\n", range.name, ratio, columns, first, q + p,
                        q, p, firstRows);
            worstFirst = std::max(worstFirst, first);
            worstFollowing = std::max(worstFollowing, q + p);
            if (ratio == 1.0 && range.seconds == 86400) {
                day = q + p;
                dayFirst = first;
            }
            if (ratio == 1.0 && range.seconds == 365 * 86400) {
                year = q + p;
                yearFirst = first;
            }
            if (ratio == 1.0 && range.seconds == 3650 * 86400)
                figures.allFirst = first;
        }
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    // plot_benchmark --write-ten-years PATH: only the synthetic ten years, for
    // desktop_bench's first frame of the plot's window.
    if (argc == 3 && std::string(argv[1]) == "--write-ten-years") {
        HistoryHouse house(argv[2]);
        house.synthetic(static_cast<std::int64_t>(std::time(nullptr)), 10);
        return 0;
    }
    // --unsummed: a file of an earlier writer, whose readings' hours of the
    // raw window are not summed (every long range walks their raw changes).
    const bool summed = !(argc >= 2 && std::string(argv[1]) == "--unsummed");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    char folder[] = "/tmp/lookout-plot-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = std::string(folder) + "/history.sqlite";
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    QElapsedTimer writing;
    writing.start();
    {
        HistoryHouse house(path);
        house.synthetic(now, 10, 31, summed);
    }
    std::printf("plot_benchmark: a synthetic ten-year history of %.1f MB written in %.1f s%s\n",
                std::filesystem::file_size(path) / 1e6, writing.elapsed() / 1000.0,
                summed ? "" : ", the raw window's hours not summed");
    // The realistic house of history_benchmark, ten years written through
    // the store and its folding (a few minutes); --realistic PATH keeps it
    // there, or reads the one an earlier run kept there.
    std::string realisticPath = std::string(folder) + "/realistic.sqlite";
    std::int64_t realisticNow = 0;
    if (argc == 3 && std::string(argv[1]) == "--realistic")
        realisticPath = argv[2];
    if (!std::filesystem::exists(realisticPath)) {
        writing.restart();
        bench_houses::RealisticHouse house;
        bench_houses::writeHouse(house, realisticPath, 10);
        std::printf("plot_benchmark: the realistic house's ten years, %.1f MB, written through the store in %.1f s\n",
                    std::filesystem::file_size(realisticPath) / 1e6, writing.elapsed() / 1000.0);
    }
    {
        plot::HistoryDatabase reader;
        plot::Span extent;
        std::string error;
        if (!reader.open(realisticPath, error) || !reader.extent(extent, error)) {
            std::fprintf(stderr, "plot_benchmark: %s\n", error.c_str());
            return 1;
        }
        realisticNow = extent.to;
    }

    const RangeFigures synthetic = drawRanges(path, now, "synthetic");
    const RangeFigures realistic = drawRanges(realisticPath, realisticNow, "realistic");
    const double worstFirst = std::max(synthetic.worstFirst, realistic.worstFirst);
    const double worstFollowing = std::max(synthetic.worstFollowing, realistic.worstFollowing);
    plot::HistoryDatabase database;
    std::string error;
    if (!database.open(path, error)) {
        std::fprintf(stderr, "plot_benchmark: %s\n", error.c_str());
        return 1;
    }
    // What the window does at its open: a reader of its own goes ahead on a
    // thread for the year and the whole history; the first draw of either
    // then finds their buckets kept.
    {
        plot::PlotWidget widget;
        widget.resize(1000, 600);
        const int columns = static_cast<int>(widget.laneRect(plot::Lane::Temperature).width());
        QImage image(1000, 600, QImage::Format_ARGB32_Premultiplied);
        std::vector<double> aheads, months, years, alls;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer timer;
            timer.start();
            plot::HistoryDatabase ahead;
            plot::Span all;
            plot::Frame frame;
            if (!ahead.open(path, error) || !ahead.extent(all, error) ||
                !ahead.query(plot::Span{now - 31 * 86400, now}, columns, frame, error) ||
                !ahead.query(plot::Span{now - 365 * 86400, now}, columns, frame, error) ||
                !ahead.query(plot::Span{all.from, now}, columns, frame, error)) {
                std::fprintf(stderr, "plot_benchmark: %s\n", error.c_str());
                return 1;
            }
            aheads.push_back(timer.nsecsElapsed() / 1e6);
            database.forget();
            database.adoptKept(ahead);
            for (const auto& [span, into] : {std::pair{plot::Span{now - 31 * 86400 + 2, now + 2}, &months},
                                             std::pair{plot::Span{now - 365 * 86400 + 2, now + 2}, &years},
                                             std::pair{plot::Span{all.from + 2, now + 2}, &alls}}) {
                timer.restart();
                database.query(span, columns, frame, error);
                widget.setFrame(frame);
                widget.render(&image);
                into->push_back(timer.nsecsElapsed() / 1e6);
            }
        }
        std::printf(
            "read ahead at the open, on a thread of its own: %.2f ms; then the first draw of the month %.2f ms, "
            "of the year %.2f ms, of all ten years %.2f ms\n",
            median(aheads), median(months), median(years), median(alls));
    }
    // The window as it opens on the ten years: its first frame beside the
    // toolkit's floor (each in turn, after one of each to warm the toolkit),
    // then each range's first draw in it once the read-ahead is done.
    double windowDay = 0, windowYear = 0;
    {
        floorFirstFrame();
        plotFirstFrame(path);
        std::vector<double> floors, plots;
        for (int round = 0; round < 11; ++round) {
            floors.push_back(floorFirstFrame());
            plots.push_back(plotFirstFrame(path));
        }
        const double floor = median(floors), plot = median(plots);
        // In this process, on the offscreen platform: the window's own work
        // (its read, its widgets, its paint) against a window that paints one
        // line.  The goal (at most 1.3x) is for the whole start on a display,
        // beside bare_window of the same size: desktop_bench, phase plot.
        std::printf("first frame in this process, 1000 by 600, ten years: the plot's window %.2f ms, a bare window "
                    "%.2f ms (%.2fx; the goal is desktop_bench's, from the start on a display)\n",
                    plot, floor, plot / floor);

        std::printf("%-18s %12s\n", "in the window", "first ms");
        std::vector<std::vector<double>> times(6);
        for (int round = 0; round < 5; ++round) {
            plot::HistoryWindow window;
            window.resize(1000, 600);
            QString error;
            window.openDatabase(QString::fromStdString(path), &error);
            window.show();
            for (int i = 0; i < 100000 && window.readingAhead(); ++i) {
                QApplication::processEvents();
                QThread::msleep(1);
            }
            QApplication::processEvents();
            for (const int range : {0, 1, 2, 3, 4, 5}) {
                QElapsedTimer timer;
                timer.start();
                window.rangeAction(range)->trigger();
                window.plotWidget()->repaint();
                times[range].push_back(timer.nsecsElapsed() / 1e6);
            }
        }
        const char* const names[] = {"hour", "day", "week", "month", "year", "all"};
        for (int range = 0; range < 6; ++range)
            std::printf("%-18s %12.2f\n", names[range], median(times[range]));
        windowDay = median(times[1]);
        windowYear = median(times[4]);
    }
    std::printf("following draws: slowest %.2f ms (goal at most 50 ms): %s\n", worstFollowing,
                worstFollowing <= 50 ? "met" : "NOT met");
    std::printf("first draws (nothing kept): slowest %.2f ms (goal at most 50 ms): %s\n", worstFirst,
                worstFirst <= 50 ? "met" : "NOT met: a long range's first draw reads its rows once");
    for (const auto& [name, f] : {std::pair{"synthetic", synthetic}, std::pair{"realistic", realistic}}) {
        std::printf("%s house, against a day's first draw (%.2f ms), nothing kept (goal at most 2x): a year's %.2f ms "
                    "%.2fx %s, all ten years' %.2f ms %.2fx %s; following draws: a year's %.2fx a day's %s\n",
                    name, f.dayFirst, f.yearFirst, f.yearFirst / f.dayFirst,
                    f.yearFirst <= 2 * f.dayFirst ? "met" : "NOT met", f.allFirst, f.allFirst / f.dayFirst,
                    f.allFirst <= 2 * f.dayFirst ? "met" : "NOT met", f.year / f.day,
                    f.year <= 2 * f.day ? "met" : "NOT met");
    }
    std::printf("a year's first draw in the window, once read ahead: %.2fx a day's (goal at most 2x): %s\n",
                windowYear / windowDay, windowYear <= 2 * windowDay ? "met" : "NOT met");
    std::filesystem::remove_all(folder);
    return 0;
}

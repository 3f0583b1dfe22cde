// SPDX-License-Identifier: MIT
// The history plot's draw time by range on a synthetic house of ten years
// (hourly rows for all but the last 31 days, then a change a minute): the
// aggregate query and the painting of a 1000 by 600 window, at device pixel
// ratios 1 and 2, the median of several draws.  Goals: any range at most
// 50 ms, a year's at most twice a day's.
//
// Two figures for each: the first draw of a range (nothing kept yet, as
// when the range is chosen) and the draws that follow it (the stretch moved
// on by two seconds, as the follow timer does, with the buckets that can no
// longer change kept).
#include "tests/support/history_house.h"
#include "tools/history/history_query.h"
#include "tools/history/plot_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ROUNDS = 15;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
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
        house.synthetic(now, 10);
    }
    std::printf("plot_benchmark: a synthetic ten-year history of %.1f MB written in %.1f s\n",
                std::filesystem::file_size(path) / 1e6, writing.elapsed() / 1000.0);

    plot::HistoryDatabase database;
    std::string error;
    if (!database.open(path, error)) {
        std::fprintf(stderr, "plot_benchmark: %s\n", error.c_str());
        return 1;
    }
    struct Range {
        const char* name;
        std::int64_t seconds;
    };
    const Range ranges[] = {{"hour", 3600},           {"day", 86400},          {"week", 7 * 86400},
                            {"month", 31 * 86400},    {"year", 365 * 86400},   {"ten years", 3650 * 86400},
                            {"a year ago, a day", -1}};
    std::printf("%-18s %5s %8s %12s %12s %10s %10s %8s\n", "range", "ratio", "columns", "first ms", "following ms",
                "query ms", "paint ms", "rows");
    double worstFirst = 0, worstFollowing = 0, day = 0, year = 0, dayFirst = 0, yearFirst = 0;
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
        }
    }
    std::printf("slowest first draw %.2f ms, slowest following draw %.2f ms (goal at most 50 ms): %s\n", worstFirst,
                worstFollowing, std::max(worstFirst, worstFollowing) <= 50 ? "met" : "NOT met");
    std::printf("a year's draw %.2fx a day's first, %.2fx following (goal at most 2x): %s\n", yearFirst / dayFirst,
                year / day, yearFirst <= 2 * dayFirst && year <= 2 * day ? "met" : "NOT met");
    std::filesystem::remove_all(folder);
    return 0;
}

// SPDX-License-Identifier: MIT
// The history's plot: temperature and humidity against time with their set
// points, the heating, cooling and humidifier as coloured bands, the alerts
// as marks on an event lane below.  One column of values per device pixel,
// each from the reader's aggregate queries, so any range draws alike.
#pragma once

#include "tools/history/history_reader.h"
#include "tools/history/time_labels.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <vector>

class QTimer;

// Colours the plot draws in (the tests look for them).
namespace plotcolours {
const QColor TEMPERATURE(200, 40, 40);
const QColor HUMIDITY(30, 90, 200);
const QColor HEATING(255, 214, 204);
const QColor COOLING(204, 226, 255);
const QColor HUMIDIFIER(120, 190, 120);
const QColor ALERT(220, 0, 0);
const QColor EVENT(120, 120, 120);
const QColor BACKGROUND(255, 255, 255);
}  // namespace plotcolours

// What one draw shows, column by column (the table view and CSV share it).
struct PlotData {
    std::int64_t from = 0, to = 0;
    int columns = 0;
    std::vector<plot::Column> temperature, humidity, setTemperature, setHumidity, heating, cooling, humidifier;
    std::vector<int> alerts, others;
    std::int64_t columnStart(int c) const { return from + (to - from) * c / columns; }
};

class PlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlotWidget(plot::HistoryReader* reader, QWidget* parent = nullptr);

    // The range shown, [from, to) in UTC seconds.  Following: the range's end
    // stays at now as time goes on.
    void setRange(std::int64_t from, std::int64_t to, bool following);
    std::int64_t from() const { return from_; }
    std::int64_t to() const { return to_; }
    bool following() const { return following_; }
    // The last `seconds` up to now, following.
    void showLast(std::int64_t seconds);
    // From the first to the last time of the history.
    void showAll();
    void pan(double fraction);    // of the range; negative: back in time
    void zoom(double factor, double at = 0.5);  // factor < 1 zooms in, around `at` of the width
    void goToNow();

    // Draws the plot into a painter of a device `size` logical pixels at `ratio`.
    void render(QPainter& painter, QSize size, double ratio);
    // The data at the widget's size (and device pixel ratio).
    PlotData data(int columns);
    const PlotData& shown() const { return shown_; }
    // The plot at the widget's size, as an image at `ratio`.
    QImage image(double ratio);

    // Replaces the clock (UTC seconds) for tests.
    void setClock(std::int64_t (*clock)());
    std::int64_t now() const;

    // The plot area inside the widget: value axis left, time axis and event lane below.
    QRect plotArea(QSize size) const;
    QRect eventLane(QSize size) const;

    // Where the last draw put a value and a time, in logical pixels.
    int yOfValue(double value) const;
    int xOfTime(std::int64_t t) const;

    // What hovering at a point of the widget tells.
    QString describeAt(QPoint point);

    TimeConventions conventions;

signals:
    void rangeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void follow();

    plot::HistoryReader* reader_;
    std::int64_t from_ = 0, to_ = 3600;
    bool following_ = true;
    PlotData shown_;
    int valueLow_ = 0, valueHigh_ = 100;
    bool dragging_ = false;
    QPoint dragStart_;
    std::int64_t dragFrom_ = 0, dragTo_ = 0;
    QTimer* followTimer_;
    std::int64_t (*clock_)() = nullptr;
};

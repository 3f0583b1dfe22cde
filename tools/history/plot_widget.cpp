// SPDX-License-Identifier: MIT
#include "tools/history/plot_widget.h"

#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// Draws the history for a time range and lets mouse, wheel and keys move that range. Panning,
// zooming and dragging go through setRange, which bounds the span, asks for a repaint and emits
// rangeChanged; a timer moves the end along with the clock while following. Each paint runs
// render, which fetches one column of values per device pixel through data and keeps them in
// shown_ with the value scale. Hover texts and yOfValue read that kept state, so they match the
// last draw.
constexpr std::int64_t MIN_SPAN = 60;
constexpr std::int64_t MAX_SPAN = 50LL * 366 * 86400;
constexpr int LEFT = 44, RIGHT = 12, TOP = 10, LANE = 14, AXIS = 22;

std::int64_t realClock()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Steps for the time axis, the smallest whose labels stay apart.
constexpr std::int64_t STEPS[] = {60,    300,    900,    1800,    3600,     3 * 3600,  6 * 3600,   12 * 3600,
                                  86400, 2 * 86400, 7 * 86400, 14 * 86400, 30 * 86400, 91 * 86400, 365 * 86400,
                                  2 * 365 * 86400, 5 * 365 * 86400, 10 * 365 * 86400};

// The local time at or after `t` that is a whole `step` (days in local time).
std::int64_t nextTick(std::int64_t t, std::int64_t step)
{
    // Rounds up to a multiple of the step: t = 1000 with step 300 gives 1299 / 300 = 4, so 1200. A
    // t already on a multiple stays.
    if (step < 86400)
        return ((t + step - 1) / step) * step;
    std::time_t at = static_cast<std::time_t>(t);
    std::tm local{};
    localtime_r(&at, &local);
    // Back to midnight, and for long steps on to the first of the month or year. The result is at
    // or before t, so the loop below has to move forward.
    local.tm_sec = local.tm_min = local.tm_hour = 0;
    if (step >= 365 * 86400) {
        local.tm_mon = 0;
        local.tm_mday = 1;
    } else if (step >= 30 * 86400) {
        local.tm_mday = 1;
    }
    // -1 makes mktime work out whether daylight saving applies on that day; a flag left from t
    // could shift the tick by an hour.
    local.tm_isdst = -1;
    std::int64_t tick = std::mktime(&local);
    // mktime brings a day 32 or a month 12 into the next month or year, so the fields can simply
    // be counted up.
    while (tick < t) {
        if (step >= 365 * 86400)
            ++local.tm_year;
        else if (step >= 30 * 86400)
            ++local.tm_mon;
        else
            ++local.tm_mday;
        local.tm_isdst = -1;
        tick = std::mktime(&local);
    }
    return tick;
}

// Steps by calendar fields from a day upwards, because days, months and years differ in length in
// seconds. 91 days becomes 91 / 30 = 3 months, and 2 * 365 days becomes 2 years. The result must
// lie after the tick, or the axis loop in render would not end.
std::int64_t advance(std::int64_t tick, std::int64_t step)
{
    if (step < 86400)
        return tick + step;
    std::time_t at = static_cast<std::time_t>(tick);
    std::tm local{};
    localtime_r(&at, &local);
    if (step >= 365 * 86400)
        local.tm_year += static_cast<int>(step / (365 * 86400));
    else if (step >= 30 * 86400)
        local.tm_mon += static_cast<int>(step / (30 * 86400));
    else
        local.tm_mday += static_cast<int>(step / 86400);
    local.tm_isdst = -1;
    return std::mktime(&local);
}

}  // namespace

// The reader is kept as a plain pointer and not owned, so it must outlive the widget. The timer is
// a child and goes with it.
PlotWidget::PlotWidget(plot::HistoryReader* reader, QWidget* parent)
    : QWidget(parent), reader_(reader), followTimer_(new QTimer(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and hovering would show no
    // tooltip.
    setMouseTracking(true);
    setMinimumSize(320, 160);
    setAccessibleName(QStringLiteral("History plot"));
    setAccessibleDescription(QStringLiteral("Temperature and humidity against time; the table view reads it row by row"));
    conventions = TimeConventions::fromWinIni();
    followTimer_->setInterval(2000);
    connect(followTimer_, &QTimer::timeout, this, &PlotWidget::follow);
    followTimer_->start();
    // Sets the first range, the last day. clock_ is still null here, so the real time is used; a
    // clock set later counts from the next call of now().
    showLast(86400);
}

void PlotWidget::setClock(std::int64_t (*clock)())
{
    clock_ = clock;
}

std::int64_t PlotWidget::now() const
{
    return clock_ ? clock_() : realClock();
}

// A span outside the limits is widened or narrowed around its middle: 1000 to 1020 is 20 s, so it
// becomes 60 s around 1010, 980 to 1040. The lower limit also keeps the divisions by the span away
// from zero.
void PlotWidget::setRange(std::int64_t from, std::int64_t to, bool following)
{
    std::int64_t span = std::clamp<std::int64_t>(to - from, MIN_SPAN, MAX_SPAN);
    if (to - from != span) {
        const std::int64_t middle = from + (to - from) / 2;
        from = middle - span / 2;
        to = from + span;
    }
    from_ = from;
    to_ = to;
    following_ = following;
    update();
    emit rangeChanged();
}

void PlotWidget::showLast(std::int64_t seconds)
{
    // The end is exclusive, so one second is added to keep the present second inside the range.
    const std::int64_t end = now() + 1;
    setRange(end - seconds, end, true);
}

void PlotWidget::showAll()
{
    const auto span = reader_->span();
    // An empty history has no span; the last day is shown instead.
    if (!span) {
        showLast(86400);
        return;
    }
    const std::int64_t end = std::max(span->second, now()) + 1;
    const std::int64_t begin = span->first;
    // Leaves a margin of a fiftieth before the first record: a span of 1000 s starts 20 s early.
    setRange(begin - (end - begin) / 50, end, true);
}

void PlotWidget::pan(double fraction)
{
    const auto shift = static_cast<std::int64_t>(std::llround(static_cast<double>(to_ - from_) * fraction));
    // Going back in time ends following, otherwise the next timer tick would pull the range
    // forward again.
    const bool stillNow = following_ && shift >= 0;
    setRange(from_ + shift, to_ + shift, stillNow);
}

// Keeps the time under `at` in place. With 0 to 1000, factor 0.5 and at 0.25 the pivot is 250 and
// the new span 500, giving 125 to 625, where 250 is again a quarter of the way in. The span is
// clamped first, so that setRange does not recentre the result and move the pivot.
void PlotWidget::zoom(double factor, double at)
{
    const double span = static_cast<double>(to_ - from_);
    const double pivot = static_cast<double>(from_) + span * at;
    const double newSpan = std::clamp(span * factor, double(MIN_SPAN), double(MAX_SPAN));
    auto from = static_cast<std::int64_t>(std::llround(pivot - newSpan * at));
    auto to = static_cast<std::int64_t>(std::llround(pivot + newSpan * (1 - at)));
    if (following_) {
        // Zooming while at now keeps the end at now.
        to = to_;
        from = to - static_cast<std::int64_t>(newSpan);
    }
    setRange(from, to, following_);
}

void PlotWidget::goToNow()
{
    showLast(to_ - from_);
}

// Runs on every timer tick. It moves both ends by the same amount, so the span stays as it was,
// and does nothing for a hidden widget, which saves the queries of a redraw.
void PlotWidget::follow()
{
    if (!following_ || !isVisible())
        return;
    const std::int64_t span = to_ - from_;
    to_ = now() + 1;
    from_ = to_ - span;
    update();
    emit rangeChanged();
}

// At 320 by 160 this is 264 by 108 pixels at (44, 10). The lower bound of 10 keeps width and
// height positive in a very small widget, since other methods divide by them.
QRect PlotWidget::plotArea(QSize size) const
{
    return QRect(LEFT, TOP, std::max(10, size.width() - LEFT - RIGHT),
                 std::max(10, size.height() - TOP - LANE - AXIS - 6));
}

QRect PlotWidget::eventLane(QSize size) const
{
    // QRect's bottom() is the last row inside the area, so the lane starts after three free rows.
    const QRect area = plotArea(size);
    return QRect(area.left(), area.bottom() + 4, area.width(), LANE);
}

// Every series is asked for with the same range and column count, so index c means the same
// stretch of time in all of them. render and describeAt index them by c without checking their
// sizes.
PlotData PlotWidget::data(int columns)
{
    PlotData d;
    d.from = from_;
    d.to = to_;
    d.columns = columns;
    d.temperature = reader_->series(plot::TEMPERATURE, from_, to_, columns);
    d.humidity = reader_->series(plot::HUMIDITY, from_, to_, columns);
    d.setTemperature = reader_->series(plot::SET_TEMPERATURE, from_, to_, columns);
    d.setHumidity = reader_->series(plot::SET_HUMIDITY, from_, to_, columns);
    d.heating = reader_->series(plot::HEATING, from_, to_, columns);
    d.cooling = reader_->series(plot::COOLING, from_, to_, columns);
    d.humidifier = reader_->series(plot::HUMIDIFIER, from_, to_, columns);
    reader_->eventCounts(from_, to_, columns, d.alerts, d.others);
    return d;
}

void PlotWidget::render(QPainter& painter, QSize size, double ratio)
{
    painter.fillRect(QRect(QPoint(0, 0), size), plotcolours::BACKGROUND);
    const QRect area = plotArea(size);
    const QRect lane = eventLane(size);
    // One column per device pixel, not per logical one: 264 logical pixels at ratio 1.5 give 396
    // columns.
    const int columns = std::max(1, static_cast<int>(std::lround(area.width() * ratio)));
    // Kept for describeAt, so that hovering tells the values drawn and needs no new series
    // queries.
    shown_ = data(columns);
    const PlotData& d = shown_;

    // The value scale: what the readings and set points reach, with room.
    int low = INT32_MAX, high = INT32_MIN;
    for (const auto* series : {&d.temperature, &d.humidity, &d.setTemperature, &d.setHumidity})
        for (const plot::Column& c : *series)
            if (c.known) {
                low = std::min(low, c.low);
                high = std::max(high, c.high);
            }
    // Still crossed when no column is known; a plain 0 to 100 then stands in.
    if (low > high) {
        low = 0;
        high = 100;
    }
    // Rounds to tens with at least 5 to spare. Division cuts towards zero, so negative values need
    // the extra 10: a low of 18 gives 10, a low of 3 gives -10. A high of 24 gives 30, one of 26
    // gives 40.
    low = (low - 5) / 10 * 10 - (low - 5 < 0 ? 10 : 0);
    high = (high + 14) / 10 * 10;
    if (high - low < 20)
        high = low + 20;
    valueLow_ = low;
    valueHigh_ = high;

    // Device pixels from here: one column each.
    painter.save();
    // Undoes the device's own scaling, so one unit is one device pixel and the columns meet
    // without gaps or blurred edges.
    painter.scale(1.0 / ratio, 1.0 / ratio);
    const int left = static_cast<int>(std::lround(area.left() * ratio));
    const int top = static_cast<int>(std::lround(area.top() * ratio));
    const int bottom = static_cast<int>(std::lround((area.bottom() + 1) * ratio)) - 1;
    const int height = bottom - top + 1;
    // The high value falls on the top row and the low one on the bottom row, hence height - 1. The
    // divisor is at least 20 after the widening above.
    auto yOf = [&](double value) {
        return top + static_cast<int>(std::lround((high - value) * (height - 1) / double(high - low)));
    };
    // Painted first, so that grid and curves stay visible on top. The test uses the column's high
    // value, so a run shorter than a column still shows; where both ran, cooling covers heating.
    for (int c = 0; c < columns; ++c) {
        if (d.heating[c].known && d.heating[c].high >= 1)
            painter.fillRect(left + c, top, 1, height, plotcolours::HEATING);
        if (d.cooling[c].known && d.cooling[c].high >= 1)
            painter.fillRect(left + c, top, 1, height, plotcolours::COOLING);
    }
    // The value grid.
    const int gridStep = (high - low) > 60 ? 20 : 10;
    // Starts from low, which is a multiple of ten. The label loop further down uses the same start
    // and step, so each number stands at its line.
    for (int v = low; v <= high; v += gridStep)
        painter.fillRect(left, yOf(v), columns, 1, QColor(228, 228, 228));
    for (int c = 0; c < columns; ++c)
        if (d.humidifier[c].known && d.humidifier[c].high >= 1)
            painter.fillRect(left + c, top, 1, static_cast<int>(std::lround(6 * ratio)), plotcolours::HUMIDIFIER);

    const int width = std::max(1, static_cast<int>(std::lround(2 * ratio)));
    auto drawSetPoint = [&](const std::vector<plot::Column>& series, QColor colour) {
        // The colour is passed by value, so the alpha set here does not reach the shared constant.
        colour.setAlpha(150);
        const int dash = std::max(1, static_cast<int>(std::lround(4 * ratio)));
        // At ratio 1 a dash is 4 columns: 0 to 3 are drawn, 4 to 7 are left out. Scaling the dash
        // by the ratio keeps it the same size on finer screens.
        for (int c = 0; c < columns; ++c)
            if (series[c].known && (c / dash) % 2 == 0)
                painter.fillRect(left + c, yOf(series[c].high), 1, std::max(1, width / 2), colour);
    };
    drawSetPoint(d.setTemperature, plotcolours::TEMPERATURE);
    drawSetPoint(d.setHumidity, plotcolours::HUMIDITY);
    auto drawCurve = [&](const std::vector<plot::Column>& series, const QColor& colour) {
        for (int c = 0; c < columns; ++c) {
            const plot::Column& column = series[c];
            if (!column.known)
                continue;
            int lo = column.low, hi = column.high;
            // After a column at 20, one at 23 has its lo lowered to 20 and is drawn from 20 to 23.
            // A column after an unknown one is not joined, so gaps in the history stay gaps.
            if (c > 0 && series[c - 1].known) {
                // Joined to the column before, so that a step is a line.
                if (lo > series[c - 1].high)
                    lo = series[c - 1].high;
                if (hi < series[c - 1].low)
                    hi = series[c - 1].low;
            }
            const int yTop = yOf(hi), yBottom = yOf(lo);
            // Adding the width keeps a level stretch visible, where yTop and yBottom are equal.
            painter.fillRect(left + c, yTop - width / 2, 1, yBottom - yTop + width, colour);
        }
    };
    drawCurve(d.humidity, plotcolours::HUMIDITY);
    drawCurve(d.temperature, plotcolours::TEMPERATURE);

    // The event lane: alerts as red marks, other events as grey ticks.
    const int laneTop = static_cast<int>(std::lround(lane.top() * ratio));
    const int laneHeight = static_cast<int>(std::lround(lane.height() * ratio));
    painter.fillRect(left, laneTop, columns, laneHeight, QColor(246, 246, 246));
    const int markWidth = std::max(2, static_cast<int>(std::lround(3 * ratio)));
    for (int c = 0; c < columns; ++c) {
        if (d.others[c] > 0)
            painter.fillRect(left + c, laneTop + laneHeight / 2, 1, laneHeight / 2, plotcolours::EVENT);
    }
    // A second pass, so that no grey tick lands on top of an alert. Marks are wider than their
    // column and centred on it, to be seen even when alone.
    for (int c = 0; c < columns; ++c) {
        if (d.alerts[c] > 0)
            painter.fillRect(left + c - markWidth / 2, laneTop, markWidth, laneHeight, plotcolours::ALERT);
    }
    painter.restore();

    // Frame, value labels, time axis: in logical pixels.
    painter.setPen(QColor(160, 160, 160));
    // drawRect with a thin pen reaches one pixel past the rectangle's width and height; the
    // adjustment keeps the frame inside the area.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (int v = low; v <= high; v += gridStep) {
        const double y = area.top() + (high - v) * (area.height() - 1) / double(high - low);
        painter.drawText(QRect(0, static_cast<int>(y) - 6, LEFT - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(v));
    }
    const std::int64_t span = to_ - from_;
    const double perPixel = double(span) / std::max(1, area.width());
    std::int64_t step = STEPS[std::size(STEPS) - 1];
    const bool clockLabels = span <= 3 * 86400;
    // Measured on the label of time 0, with two M's added as room for wider ones.
    const int labelWidth = metrics.horizontalAdvance(clockLabels ? conventions.clock(0, false) + QStringLiteral("MM")
                                                                 : conventions.date(0) + QStringLiteral("MM"));
    // Takes the first step whose labels fit, the steps being in rising order. A day over 264
    // pixels is about 327 s per pixel: 3 hours make 33 pixels and 6 hours 66, so a label width of
    // 40, needing 48, gets 6 hours. If none fits, the longest step stays.
    for (std::int64_t candidate : STEPS)
        if (candidate / perPixel >= labelWidth + 8) {
            step = candidate;
            break;
        }
    const int axisTop = lane.bottom() + 2;
    for (std::int64_t tick = nextTick(from_, step); tick < to_; tick = advance(tick, step)) {
        const int x = area.left() + static_cast<int>((tick - from_) / perPixel);
        painter.setPen(QColor(160, 160, 160));
        painter.drawLine(x, axisTop, x, axisTop + 3);
        painter.setPen(Qt::black);
        const QString label = clockLabels ? conventions.clock(tick, false) : conventions.date(tick);
        painter.drawText(QRect(x - labelWidth / 2 - 4, axisTop + 3, labelWidth + 8, 14), Qt::AlignCenter, label);
    }
}

// Uses the scale of the last render, or 0 to 100 before the first.
int PlotWidget::yOfValue(double value) const
{
    const QRect area = plotArea(size());
    return area.top() + static_cast<int>(std::lround((valueHigh_ - value) * (area.height() - 1) /
                                                     double(valueHigh_ - valueLow_)));
}

int PlotWidget::xOfTime(std::int64_t t) const
{
    const QRect area = plotArea(size());
    return area.left() + static_cast<int>((t - from_) * area.width() / (to_ - from_));
}

QImage PlotWidget::image(double ratio)
{
    QImage picture(size() * ratio, QImage::Format_RGB32);
    // Must be set before the painter is made, so that render can work in logical sizes as it does
    // on screen. Rendering an image also replaces shown_, with the image's column count.
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    render(painter, size(), ratio);
    return picture;
}

void PlotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    render(painter, size(), devicePixelRatioF());
}

QString PlotWidget::describeAt(QPoint point)
{
    const QRect area = plotArea(size());
    const QRect lane = eventLane(size());
    if (point.x() < area.left() || point.x() > area.right() || shown_.columns <= 0)
        return {};
    // Taken from the columns last drawn rather than the screen's ratio, so it also holds after an
    // image was made at another ratio.
    const double ratio = double(shown_.columns) / area.width();
    const int c = std::clamp(static_cast<int>((point.x() - area.left()) * ratio), 0, shown_.columns - 1);
    const std::int64_t begin = shown_.columnStart(c);
    // A short range can have more columns than seconds, and two neighbours then start in the same
    // second; at least one second is always covered.
    const std::int64_t end = std::max(begin + 1, shown_.columnStart(c + 1));
    // Over the event lane: the records of the column (and a pixel either side).
    if (point.y() >= lane.top() - 2 && point.y() <= lane.bottom() + 2) {
        const std::int64_t slack = end - begin;
        QStringList lines;
        for (const plot::Event& event : reader_->events(begin - slack, end + slack, 8))
            lines << conventions.dateAndClock(event.t) + QStringLiteral("  ") + QString::fromStdString(event.text);
        // Without events this is empty, and mouseMoveEvent then hides the tooltip.
        return lines.join(QLatin1Char('\n'));
    }
    auto value = [&](const std::vector<plot::Column>& series) {
        const plot::Column& column = series[static_cast<std::size_t>(c)];
        if (!column.known)
            return QStringLiteral("--");
        return column.low == column.high ? QString::number(column.low)
                                         : QStringLiteral("%1 to %2").arg(column.low).arg(column.high);
    };
    QString text = conventions.dateAndClock(begin);
    // The end is exclusive, so the last second named is end - 1.
    if (end - begin > 1)
        text += QStringLiteral(" to ") + conventions.clock(end - 1, true);
    text += QStringLiteral("\nTemperature %1 (set %2)\nHumidity %3 (set %4)")
                .arg(value(shown_.temperature), value(shown_.setTemperature), value(shown_.humidity),
                     value(shown_.setHumidity));
    QStringList running;
    if (shown_.heating[c].known && shown_.heating[c].high >= 1)
        running << QStringLiteral("heating");
    if (shown_.cooling[c].known && shown_.cooling[c].high >= 1)
        running << QStringLiteral("cooling");
    if (shown_.humidifier[c].known && shown_.humidifier[c].high >= 1)
        running << QStringLiteral("humidifier");
    if (!running.isEmpty())
        text += QStringLiteral("\nRunning: ") + running.join(QStringLiteral(", "));
    return text;
}

void PlotWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragStart_ = event->position().toPoint();
        // The range at the press is kept, and each move is worked out from it, so rounding does
        // not add up during a drag.
        dragFrom_ = from_;
        dragTo_ = to_;
    }
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (dragging_) {
        const double perPixel = double(dragTo_ - dragFrom_) / plotArea(size()).width();
        // The content follows the pointer: dragging right goes back in time. Ten pixels right at
        // 327 s per pixel shift the range by about -3270 s.
        const auto shift = static_cast<std::int64_t>(std::llround((dragStart_.x() - at.x()) * perPixel));
        // Following is switched off, or the timer would pull the range away under the pointer.
        setRange(dragFrom_ + shift, dragTo_ + shift, false);
        return;
    }
    const QString text = describeAt(at);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void PlotWidget::mouseReleaseEvent(QMouseEvent*)
{
    // A drag that ends with now in view takes up following again.
    if (dragging_ && to_ >= now())
        following_ = true;
    dragging_ = false;
}

void PlotWidget::wheelEvent(QWheelEvent* event)
{
    const QRect area = plotArea(size());
    const double at = std::clamp((event->position().x() - area.left()) / double(area.width()), 0.0, 1.0);
    // 120 units are one notch of a common wheel. One notch up makes the span 0.8 times as long,
    // two 0.64, and one down 1.25.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        zoom(std::pow(0.8, notches), at);
    event->accept();
}

void PlotWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        pan(-0.25);
        break;
    case Qt::Key_Right:
        pan(0.25);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoom(0.5);
        break;
    case Qt::Key_Minus:
        zoom(2.0);
        break;
    case Qt::Key_Home:
        goToNow();
        break;
    default:
        // The base class ignores keys it has no use for, so they go on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool PlotWidget::event(QEvent* event)
{
    // Another screen can have another pixel ratio, and the columns must be fetched anew to match
    // its pixels.
    if (event->type() == QEvent::ScreenChangeInternal)
        update();
    return QWidget::event(event);
}

// SPDX-License-Identifier: MIT
#include "tools/plot/plot_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace plot {

using namespace history;

namespace {

// The margins and lanes are measured in the widget's font, so that every
// label fits its lane and the widest one stands clear of the left edge.
constexpr double RIGHT = 12;
constexpr double SIDE_PAD = 6;   // left of the side labels
constexpr double LABEL_GAP = 6;  // between a side label and its lane
constexpr double LEGEND_TOP = 4;
constexpr double SAMPLE = 16;  // a legend entry's sample
constexpr double GAP = 6;
// valueY() also keeps this much free at the top and bottom of a lane, so a curve at the very end
// of its scale is not cut by the lane's clip.
constexpr double LINE = 2;         // a curve's thickness, in logical pixels
constexpr double HOVER_REACH = 6;  // how near a mark the pointer tells its records

constexpr std::int64_t MINUTE = 60;
constexpr std::int64_t HOUR = 3600;
constexpr std::int64_t DAY = 86400;

// The shortest stretch the plot zooms to: a minute.
constexpr std::int64_t SHORTEST = MINUTE;

// The smallest of 1, 2, 5 or 10 times a power of ten that is not below range / wanted. A range of
// 20 in 5 parts gives raw 4 and power 1, so the step is 5; in 2 parts raw is 10 and the step 10.
// The two lower bounds keep the division and the logarithm defined for a count or a range of zero.
double niceStep(double range, int wanted)
{
    const double raw = range / std::max(wanted, 1);
    const double power = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-9))));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw)
            return m * power;
    }
    return 10 * power;
}

// The start of the local day that holds t. It goes through the calendar fields, as a local day is
// not always 86400 seconds long and does not start at a multiple of them in UTC.
std::int64_t localMidnight(std::int64_t t)
{
    const std::time_t seconds = static_cast<std::time_t>(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Minus one lets mktime() work out whether summer time holds at midnight; the flag found for t
    // would be an hour out on a day when the clocks change between the two.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

// The first of a month (or a year) at or after t, `months` at a time.
std::int64_t nextMonthStart(std::int64_t t, int months)
{
    const std::time_t seconds = static_cast<std::time_t>(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Year and month become one running number, so that rounding up to a multiple of `months`
    // carries over the year's end. For May 2024 it is 124 * 12 + 4 = 1492, and with months = 3 the
    // next line gives 1494, July 2024.
    int month = local.tm_year * 12 + local.tm_mon;
    month = (month + months - 1) / months * months;
    // A month already on a multiple is not rounded up, and its first day lies before a t later in
    // that month; then the loop goes on by one more step.
    for (;;) {
        std::tm start{};
        start.tm_year = month / 12;
        start.tm_mon = month % 12;
        start.tm_mday = 1;
        start.tm_isdst = -1;
        const std::int64_t at = std::mktime(&start);
        if (at >= t)
            return at;
        month += months;
    }
}

// mktime() carries a month past December into the next year. A day that the new month lacks would
// roll over into the month after it, so t should be a day all months have; timeTicks() passes only
// the first.
std::int64_t addMonths(std::int64_t t, int months)
{
    const std::time_t seconds = static_cast<std::time_t>(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    local.tm_mon += months;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The grid's times in rising order, which paintEvent() relies on when it leaves out labels that
// would run into the one before.
struct Ticks {
    std::vector<std::int64_t> at;
    bool dates = false;  // the labels are dates, not times
};

// Chooses the smallest step whose labels stand far enough apart, then walks it through the span in
// local time. A day across 900 pixels is 96 seconds a pixel, so 10560 seconds are wanted and the
// step is 3 hours. Stretches too long for a step of a week go by calendar months.
Ticks timeTicks(Span span, double width)
{
    Ticks ticks;
    const double secondsPerPixel = span.length() / std::max(width, 1.0);
    const double wanted = secondsPerPixel * 110;  // a label every 110 pixels or more
    static const std::int64_t STEPS[] = {MINUTE,   5 * MINUTE, 10 * MINUTE, 15 * MINUTE, 30 * MINUTE, HOUR,   2 * HOUR,
                                         3 * HOUR, 6 * HOUR,   12 * HOUR,   DAY,         2 * DAY,     7 * DAY};
    // The steps rise, so the first one large enough is also the finest that fits.
    for (const std::int64_t step : STEPS) {
        if (step >= wanted) {
            ticks.dates = step >= DAY;
            // Counting starts at a midnight before the span, not at span.from, so that the ticks
            // fall on round local times; those before the span are passed over in the loop.
            std::int64_t t = localMidnight(span.from) - DAY;
            if (step == 7 * DAY) {
                // Weeks from a Monday.
                const std::time_t seconds = static_cast<std::time_t>(t);
                std::tm local{};
                localtime_r(&seconds, &local);
                // tm_wday counts from Sunday as 0, so this takes off the days since Monday: none
                // for a Monday, 2 for a Wednesday, 6 for a Sunday.
                t -= static_cast<std::int64_t>((local.tm_wday + 6) % 7) * DAY;
            }
            // The limit on the count bounds the work and the memory whatever span is given.
            for (; t < span.to && ticks.at.size() < 1000;) {
                if (t >= span.from)
                    ticks.at.push_back(t);
                if (step >= DAY) {
                    t = localMidnight(t + step + 2 * HOUR);  // a day of 23 or 25 hours stays on midnight
                } else {
                    // Steps within a day are elapsed seconds, so a clock change would shift every
                    // later tick. When the next midnight is near the next tick, the tick moves
                    // onto it. With 3 hour steps on a 23 hour day, the tick after 21 hours would
                    // come at 24, an hour past midnight; it is put at 23 instead, and on a 25 hour
                    // day at 25.
                    const std::int64_t next = t + step;
                    const std::int64_t midnight = localMidnight(next + 2 * HOUR);
                    t = midnight > t && midnight <= next + step / 2 && midnight != localMidnight(t) ? midnight : next;
                }
            }
            return ticks;
        }
    }
    ticks.dates = true;
    int months = 1;
    // Taking 30.4 days for a month is enough to choose a step. Ten years across 900 pixels want
    // about 446 days a label: 12 months give 365 and are too short, so 24 are taken. If even the
    // longest is too short, it is used all the same.
    for (const int m : {1, 2, 3, 6, 12, 24, 60, 120, 240, 600}) {
        months = m;
        if (m * 30.4 * DAY >= wanted)
            break;
    }
    // The walk begins on a multiple of `months` and adds the same number each time, so panning
    // does not move the ticks to other months.
    for (std::int64_t t = nextMonthStart(span.from, months); t < span.to && ticks.at.size() < 1000;
         t = addMonths(t, months))
        ticks.at.push_back(t);
    return ticks;
}

// How an entry's sample is shaped, after the way paintEvent() draws the thing itself.
enum class Sample { Line, Band, Mark, Tick };

struct LegendItem {
    // Read as Latin-1 by flowLegend(), so the text must not hold UTF-8 beyond ASCII.
    const char* text;
    QColor colour;
    Sample sample;
};

std::vector<LegendItem> legendItems()
{
    std::vector<LegendItem> items = {{"Temperature", Colours::temperature(), Sample::Line},
                                     {"Set temperature", Colours::setTemperature(), Sample::Line},
                                     {"Humidity", Colours::humidity(), Sample::Line},
                                     {"Set humidity", Colours::setHumidity(), Sample::Line},
                                     {"Heating ran", Colours::heating(), Sample::Band},
                                     {"Cooling ran", Colours::cooling(), Sample::Band},
                                     {"Humidifier ran", Colours::humidifier(), Sample::Band}};
    // The alarms in the order of their kinds' bits.
    for (unsigned kind = 1; kind != 0 && kind <= MARK_ALARMS; kind <<= 1)
        if (const AlarmKindShown* shown = alarmKindShown(kind))
            items.push_back({shown->legend, Colours::alarm(kind), Sample::Mark});
    items.push_back({"Other record", Colours::record(), Sample::Tick});
    items.push_back({"Clock set back", Colours::clock(), Sample::Tick});
    return items;
}

// The legend's entries flowed in rows from `left`, as wide as the lanes.
std::vector<PlotWidget::LegendEntry> flowLegend(const QFontMetricsF& metrics, double left, double right)
{
    std::vector<PlotWidget::LegendEntry> entries;
    const double line = std::ceil(metrics.height());
    double x = left, y = LEGEND_TOP;
    for (const LegendItem& item : legendItems()) {
        const QString text = QString::fromLatin1(item.text);
        const double width = SAMPLE + 4 + std::ceil(metrics.horizontalAdvance(text));
        // An entry too wide for a whole row still goes at the row's start: without the first test
        // it would leave an empty row above it.
        if (x > left && x + width > right) {
            x = left;
            y += line + 2;
        }
        // The middle is a whole number, and x is too as long as `left` is, since widths are
        // rounded up; so the edges of the samples fall on whole logical pixels and stay sharp.
        const double middle = std::floor(y + line / 2);
        QRectF sample;
        switch (item.sample) {
        case Sample::Line: sample = QRectF(x, middle - LINE / 2, SAMPLE, LINE); break;
        case Sample::Band: sample = QRectF(x, middle - 4, SAMPLE, 8); break;
        case Sample::Mark: sample = QRectF(x + SAMPLE / 2 - 2, middle - 5, 4, 10); break;
        case Sample::Tick: sample = QRectF(x + SAMPLE / 2 - 1, middle - 1, 2, 6); break;
        }
        entries.push_back({text, item.colour, sample, QRectF(x + SAMPLE + 4, y, width - SAMPLE - 4, line)});
        x += width + 14;
    }
    return entries;
}

// A column may cover several readings, so it has a least and a greatest value. Equal ones are
// written once, as in 70%, and others as a range, as in 68% to 71%. The unit is read as UTF-8
// because of the degree sign.
QString lineOf(const Cell& cell, const char* unit)
{
    if (!cell.known)
        return QStringLiteral("not heard");
    if (cell.low == cell.high)
        return QStringLiteral("%1%2").arg(cell.low).arg(QString::fromUtf8(unit));
    return QStringLiteral("%1 to %2%3").arg(cell.low).arg(cell.high).arg(QString::fromUtf8(unit));
}

}  // namespace

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent)
{
    // The keys that move and zoom reach keyPressEvent() only while the plot has the focus, which
    // it can take by a click, the wheel or Tab.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, mouseMoveEvent() would come only with a button held, and the text under
    // the pointer would not follow it.
    setMouseTracking(true);
    setMinimumSize(320, 240);
    // Qt no longer clears the background before a paint, so paintEvent() has to fill the whole
    // widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("History plot"));
    setAccessibleDescription(QStringLiteral(
        "Temperature and humidity against time. Left and Right move, plus and minus zoom about the pointer or "
        "about now, Home shows now; the Table tab holds the same rows."));
}

void PlotWidget::setFrame(const Frame& frame)
{
    setFrameToPaint(frame);
    update();
}

// Takes the frame and its scales but asks for no paint, for a caller that knows one is coming;
// setFrame() is the same with the paint asked for. The scales must follow each new frame, as
// valueY() places everything by them.
void PlotWidget::setFrameToPaint(const Frame& frame)
{
    frame_ = frame;
    computeScales();
}

// The format changes only the texts of dates and times. The margins are not measured from those,
// so the kept metrics stay valid.
void PlotWidget::setIntlFormat(const IntlFormat& format)
{
    format_ = format;
    update();
}

// describeAt() calls the source with the start and end of a stretch and the most records it wants.
// With no source set, the event lane is described like the other lanes.
void PlotWidget::setRecordSource(std::function<std::vector<Record>(std::int64_t, std::int64_t, int)> source)
{
    records_ = std::move(source);
}

// The number of columns that makes each one device pixel wide: a lane of 800 logical pixels at a
// ratio of 1.5 wants 1200. It is never below 1.
int PlotWidget::wantedColumns() const
{
    const QRectF lane = laneRect(Lane::Temperature);
    return std::max(1, static_cast<int>(std::lround(lane.width() * devicePixelRatioF())));
}

const PlotWidget::Metrics& PlotWidget::metrics() const
{
    // Nothing kept here depends on the height, so the width and the font decide whether it still
    // holds; changeEvent() clears the flag for the font.
    if (metricsValid_ && metricsWidth_ == width())
        return metrics_;
    const QFontMetricsF fm(font());
    const double line = std::ceil(fm.height());
    double widest = 0;
    // The left margin is measured from fixed texts, not from the labels of the present scale, so
    // the lanes do not move sideways when new data changes the scale.
    for (const char* text : {"Heat", "Cool", "Humid.", "Events", "100%", "-100\u00b0", "1000\u00b0"})
        widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf8(text)));
    metrics_.left = std::ceil(SIDE_PAD + widest + LABEL_GAP);
    metrics_.band = std::max(9.0, line + 2);
    metrics_.events = std::max(18.0, line + 4);
    metrics_.axis = std::max(22.0, line + 8);
    // The legend's layout is kept with the rest: a paint does not measure
    // its texts again.
    legend_ = flowLegend(fm, metrics_.left, width() - RIGHT);
    // The lanes begin below the legend's last row, so a narrow widget, whose legend takes more
    // rows, has less height left for the curves.
    metrics_.top = std::ceil((legend_.empty() ? LEGEND_TOP : legend_.back().label.bottom()) + 6);
    metricsValid_ = true;
    metricsWidth_ = width();
    return metrics_;
}

void PlotWidget::changeEvent(QEvent* event)
{
    // A new font can leave the width as it was, so the width test in metrics() would not notice
    // it.
    if (event->type() == QEvent::FontChange)
        metricsValid_ = false;
    QWidget::changeEvent(event);
}

std::vector<PlotWidget::LegendEntry> PlotWidget::legend() const
{
    // Called for its effect: it fills legend_ anew if the width or the font has changed.
    metrics();
    return legend_;
}

// The axis, the events and the bands have fixed heights and are laid from the bottom up; the two
// curves share what is left below the legend. With height 400, top 30, band 9, events 18 and axis
// 22, the events start at 360 and the bands at 325, which leaves 283 for the curves: 155 for the
// temperature and 128 for the humidity.
QRectF PlotWidget::laneRect(Lane lane) const
{
    const Metrics& m = metrics();
    // At least 1, because the column and time calculations divide by the lane's width.
    const double width = std::max(1.0, this->width() - m.left - RIGHT);
    const double bottom = height() - m.axis;
    const double eventsTop = bottom - m.events;
    // The last 2 are the single pixels between the three bands, which the cases below add back.
    const double bandsTop = eventsTop - GAP - 3 * m.band - 2;
    // The lower bound keeps both curve lanes at a positive height however low the widget is.
    const double curves = std::max(40.0, bandsTop - GAP - m.top - GAP);
    const double temperatureHeight = std::floor(curves * 0.55);
    switch (lane) {
    case Lane::Temperature: return QRectF(m.left, m.top, width, temperatureHeight);
    case Lane::Humidity: return QRectF(m.left, m.top + temperatureHeight + GAP, width, curves - temperatureHeight);
    case Lane::Heating: return QRectF(m.left, bandsTop, width, m.band);
    case Lane::Cooling: return QRectF(m.left, bandsTop + m.band + 1, width, m.band);
    case Lane::Humidifier: return QRectF(m.left, bandsTop + 2 * m.band + 2, width, m.band);
    case Lane::Events: return QRectF(m.left, eventsTop, width, m.events);
    case Lane::Axis: return QRectF(m.left, bottom, width, m.axis);
    }
    return {};
}

// A label is kept only if it lies wholly inside the widget and touches none added before, so the
// order of adding is the order of precedence: lane names, then the temperature's scale, then the
// humidity's.
std::vector<PlotWidget::Label> PlotWidget::sideLabels() const
{
    const QFontMetricsF fm(font());
    const double line = std::ceil(fm.height());
    const double left = metrics().left;
    std::vector<Label> labels;
    auto add = [&](const QString& text, double top, double height) {
        const QRectF rect(SIDE_PAD, top, left - SIDE_PAD - LABEL_GAP, height);
        if (rect.top() < 0 || rect.bottom() > this->height())
            return;
        for (const Label& other : labels)
            if (other.rect.intersects(rect))
                return;  // a scale's label that would touch another is left out
        labels.push_back({text, rect});
    };
    // The lanes' names first: they are always there.
    for (const auto& [lane, name] : {std::pair{Lane::Heating, "Heat"}, std::pair{Lane::Cooling, "Cool"},
                                     std::pair{Lane::Humidifier, "Humid."}, std::pair{Lane::Events, "Events"}}) {
        const QRectF r = laneRect(lane);
        add(QString::fromLatin1(name), r.center().y() - line / 2, line);
    }
    for (const Lane lane : {Lane::Temperature, Lane::Humidity}) {
        const QRectF r = laneRect(lane);
        const auto [low, high] = valueRange(lane);
        // About one label for every 28 pixels of height. paintEvent() works out its grid lines by
        // the same formula, and the two must stay alike or labels and lines part. A range of 60 to
        // 80 in a lane 155 high asks for 5 parts of 4, so the step is 5.
        const double step = niceStep(high - low, std::max(2, static_cast<int>(r.height() / 28)));
        // Starts at the first multiple of the step inside the range; the small allowance keeps the
        // topmost value when adding steps has left a rounding error.
        for (double v = std::ceil(low / step) * step; v <= high + 1e-9; v += step) {
            const QString text =
                QString::number(v) + (lane == Lane::Humidity ? QStringLiteral("%") : QString::fromUtf8("\u00b0"));
            add(text, std::round(valueY(lane, v)) - line / 2, line);
        }
    }
    return labels;
}

// The middle of the column, hence the half. A frame without columns counts as one, which avoids
// dividing by zero.
double PlotWidget::columnX(int column) const
{
    const QRectF lane = laneRect(Lane::Temperature);
    const int columns = std::max(frame_.columns, 1);
    return lane.left() + (column + 0.5) * lane.width() / columns;
}

// Gives -1 to the left or right of the lanes and when the frame has no columns; the callers use
// that as their test for being over the plot. Only x is looked at, so the height does not matter.
// The clamp guards against rounding at the right edge.
int PlotWidget::columnAt(double x) const
{
    const QRectF lane = laneRect(Lane::Temperature);
    if (frame_.columns <= 0 || x < lane.left() || x >= lane.right())
        return -1;
    return std::clamp(static_cast<int>((x - lane.left()) * frame_.columns / lane.width()), 0, frame_.columns - 1);
}

// An x outside the lane gives the nearer end of the span, so the result never leaves the stretch
// shown.
std::int64_t PlotWidget::timeAt(double x) const
{
    const QRectF lane = laneRect(Lane::Temperature);
    const double part = std::clamp((x - lane.left()) / lane.width(), 0.0, 1.0);
    return frame_.span.from + static_cast<std::int64_t>(std::llround(part * frame_.span.length()));
}

std::pair<double, double> PlotWidget::valueRange(Lane lane) const
{
    return lane == Lane::Humidity ? humidityRange_ : temperatureRange_;
}

// Pixels count downwards, so greater values get a smaller y. In a lane from 30 to 185 with a range
// of 60 to 80, the inner height is 151 and 70 lands at 185 - 2 - 75.5 = 107.5, the lane's middle.
double PlotWidget::valueY(Lane lane, double value) const
{
    const QRectF rect = laneRect(lane);
    const auto [low, high] = valueRange(lane);
    const double inner = rect.height() - 2 * LINE;
    return rect.bottom() - LINE - (value - low) / std::max(high - low, 1e-9) * inner;
}

// A reading and its set value share one scale, so both curves fit in the lane and can be compared
// by height.
void PlotWidget::computeScales()
{
    auto rangeOf = [this](std::initializer_list<int> quantities, std::pair<double, double> fallback, double floor,
                          double ceiling) {
        bool any = false;
        int low = 0, high = 0;
        for (const int q : quantities) {
            for (const Cell& cell : frame_.cells[q]) {
                if (!cell.known)
                    continue;
                low = any ? std::min(low, cell.low) : cell.low;
                high = any ? std::max(high, cell.high) : cell.high;
                any = true;
            }
        }
        // With nothing heard there is no least or greatest value, and the lane keeps a plain
        // default scale.
        if (!any)
            return fallback;
        // Whole steps of 5 round the values, at least 10 apart.
        double from = std::floor((low - 1) / 5.0) * 5;
        double to = std::ceil((high + 1) / 5.0) * 5;
        // For values of 66 to 68 the rounding gives 65 to 70, which is widened upwards to 75, so
        // that small changes do not fill the whole lane.
        if (to - from < 10)
            to = from + 10;
        // The limits come last and win over the least width: humidity of 98 to 100 gives 95 to 105
        // first and then 95 to 100.
        return std::make_pair(std::max(from, floor), std::min(to, ceiling));
    };
    temperatureRange_ = rangeOf({TEMPERATURE, SET_TEMPERATURE}, {60, 80}, -1000, 1000);
    humidityRange_ = rangeOf({HUMIDITY, SET_HUMIDITY}, {30, 70}, 0, 100);
}

// Paints from the back to the front: grids, labels, curves, bands, events, frames and then the
// stretch being dragged. All of it comes from the frame last set; nothing is read from the
// database for it except through that frame.
void PlotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Colours::background());
    // The ratio of what is painted on: the screen's, or an exported picture's.
    const double ratio = painter.device()->devicePixelRatioF();
    const int columns = frame_.columns;
    const QRectF plotArea = laneRect(Lane::Temperature);
    // One device pixel when the frame was made for the present width; until a new frame arrives
    // after a resize, the old columns are stretched or squeezed to fit.
    const double columnWidth = columns > 0 ? plotArea.width() / columns : plotArea.width();
    const QColor frameColour(200, 200, 200);
    const QColor gridColour(235, 235, 235);
    const QColor textColour(60, 60, 60);
    painter.setFont(font());
    const QFontMetricsF metrics(font());

    // The time grid and its labels.
    const Ticks ticks = timeTicks(frame_.span, plotArea.width());
    const QRectF axis = laneRect(Lane::Axis);
    painter.setPen(textColour);
    double lastLabelRight = -1e9;
    for (const std::int64_t t : ticks.at) {
        const double x = plotArea.left() +
                         (t - frame_.span.from) * plotArea.width() / std::max<std::int64_t>(frame_.span.length(), 1);
        // Moved to a whole device pixel, so that a line one device pixel wide is not blurred over
        // two: at a ratio of 2, 100.3 becomes 201 / 2 = 100.5.
        const double px = std::round(x * ratio) / ratio;
        for (const Lane lane : {Lane::Temperature, Lane::Humidity}) {
            const QRectF r = laneRect(lane);
            painter.fillRect(QRectF(px, r.top(), 1 / ratio, r.height()), gridColour);
        }
        painter.fillRect(QRectF(px, axis.top(), 1 / ratio, 4), frameColour);
        // Among labels that are times, a midnight shows its date, so that a stretch over several
        // days tells which day is which.
        const bool midnight = localMidnight(t) == t;
        const QString label =
            QString::fromStdString(ticks.dates || midnight ? formatDate(t, format_) : formatTime(t, format_, false));
        const double w = metrics.horizontalAdvance(label);
        const double left = std::clamp(x - w / 2, 0.0, width() - w);
        // A label that would come within 6 pixels of the last one drawn is left out, but its grid
        // line stays.
        if (left > lastLabelRight + 6) {
            painter.drawText(QPointF(left, axis.top() + 4 + metrics.ascent()), label);
            lastLabelRight = left + w;
        }
    }

    // The value grids and labels of the two curves.
    for (const Lane lane : {Lane::Temperature, Lane::Humidity}) {
        const QRectF r = laneRect(lane);
        const auto [low, high] = valueRange(lane);
        const double step = niceStep(high - low, std::max(2, static_cast<int>(r.height() / 28)));
        for (double v = std::ceil(low / step) * step; v <= high + 1e-9; v += step) {
            const double y = std::round(valueY(lane, v) * ratio) / ratio;
            painter.fillRect(QRectF(r.left(), y, r.width(), 1 / ratio), gridColour);
        }
    }
    painter.setPen(textColour);
    for (const Label& label : sideLabels())
        painter.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter, label.text);

    // The legend: a sample of each line, band and mark with its meaning.
    for (const LegendEntry& entry : legend()) {
        painter.fillRect(entry.sample, entry.colour);
        painter.setPen(textColour);
        painter.drawText(entry.label, Qt::AlignLeft | Qt::AlignVCenter, entry.text);
    }

    // A quantity's columns: each one device pixel wide, from its least to
    // its greatest value, so that the columns of a changing curve touch and
    // a column with nothing heard stays empty: a gap.
    auto drawCurve = [&](Lane lane, int q, const QColor& colour, double thickness) {
        // A frame may hold no cells at all for a quantity, and then the loop below must not index
        // them.
        if (frame_.cells[q].empty())
            return;
        const QRectF r = laneRect(lane);
        painter.save();
        painter.setClipRect(r);
        // A run of columns with the same least and greatest value is one
        // rectangle: a flat line is drawn at once, not column by column.
        for (int col = 0; col < columns;) {
            const Cell& cell = frame_.cells[q][col];
            if (!cell.known) {
                ++col;
                continue;
            }
            int end = col + 1;
            while (end < columns && frame_.cells[q][end].known && frame_.cells[q][end].low == cell.low &&
                   frame_.cells[q][end].high == cell.high)
                ++end;
            // Half the thickness is added above and below, so a column whose least and greatest
            // values are equal still has a visible height.
            const double top = valueY(lane, cell.high) - thickness / 2;
            const double bottom = valueY(lane, cell.low) + thickness / 2;
            const double x = r.left() + col * columnWidth;
            painter.fillRect(QRectF(x, top, (end - col) * columnWidth, bottom - top), colour);
            col = end;
        }
        painter.restore();
    };
    // The set values are drawn first, so that the measured curves lie over them where they meet.
    drawCurve(Lane::Temperature, SET_TEMPERATURE, Colours::setTemperature(), LINE);
    drawCurve(Lane::Temperature, TEMPERATURE, Colours::temperature(), LINE);
    drawCurve(Lane::Humidity, SET_HUMIDITY, Colours::setHumidity(), LINE);
    drawCurve(Lane::Humidity, HUMIDITY, Colours::humidity(), LINE);

    // The outputs' bands: the colour's strength is the part of the column
    // the output ran.
    const struct {
        Lane lane;
        int q;
        QColor colour;
    } bands[] = {{Lane::Heating, HEATING, Colours::heating()},
                 {Lane::Cooling, COOLING, Colours::cooling()},
                 {Lane::Humidifier, HUMIDIFIER, Colours::humidifier()}};
    for (const auto& band : bands) {
        const QRectF r = laneRect(band.lane);
        painter.fillRect(r, QColor(248, 248, 248));
        if (frame_.cells[band.q].empty())
            continue;
        // A column not heard and one in which the output did not run look alike here: both leave
        // the band's pale ground.
        auto runs = [&](int col) {
            const Cell& cell = frame_.cells[band.q][col];
            return cell.known && cell.share > 0;
        };
        for (int col = 0; col < columns;) {
            const Cell& cell = frame_.cells[band.q][col];
            if (!runs(col)) {
                ++col;
                continue;
            }
            int end = col + 1;
            // Only columns of the same share are joined, since the share decides the colour.
            while (end < columns && runs(end) && frame_.cells[band.q][end].share == cell.share)
                ++end;
            QColor colour = band.colour;
            if (cell.share < 1) {
                // Mixed with white by the share, at least a quarter strong.
                const double strength = 0.25 + 0.75 * cell.share;
                // Each channel moves from white towards the band's colour. A share of 0.5 gives a
                // strength of 0.625, so a channel of 0.2 becomes 1 - 0.625 * 0.8 = 0.5. The result
                // is opaque, so the pale ground does not show through.
                colour = QColor::fromRgbF(1 - strength * (1 - colour.redF()), 1 - strength * (1 - colour.greenF()),
                                          1 - strength * (1 - colour.blueF()));
            }
            painter.fillRect(QRectF(r.left() + col * columnWidth, r.top(), (end - col) * columnWidth, r.height()),
                             colour);
            col = end;
        }
    }

    // The event lane: a mark at least three pixels wide where an alarm
    // began, a short tick for any other record of the log.
    const QRectF events = laneRect(Lane::Events);
    painter.fillRect(events, QColor(248, 248, 248));
    // Alarm marks can be wider than their column and reach over its neighbours; in a single pass,
    // a record's tick in the next column would be drawn on top of them.
    for (int pass = 0; pass < 2; ++pass) {
        for (int col = 0; col < static_cast<int>(frame_.marks.size()); ++col) {
            const unsigned marks = frame_.marks[col];
            if (!marks)
                continue;
            const bool alarm = marks & MARK_ALARMS;
            if ((pass == 0) == alarm)
                continue;  // the records first, the alarms over them
            const double x = events.left() + (col + 0.5) * columnWidth;
            // A column with both a clock change and another record shows only the clock's tick;
            // one with an alarm shows only the alarm.
            if (!alarm && (marks & MARK_CLOCK)) {
                // The clock went back: a short tick from the lane's top.
                painter.fillRect(QRectF(x - 0.5, events.top(), 1, events.height() / 2), Colours::clock());
                continue;
            }
            if (!alarm) {
                painter.fillRect(QRectF(x - 0.5, events.bottom() - events.height() / 3, 1, events.height() / 3),
                                 Colours::record());
                continue;
            }
            QColor colour;
            // When several kinds of alarm began in one column, the first of them in ALARM_KINDS
            // gives the colour, so the order of that table is an order of precedence.
            for (const AlarmKindShown& shown : ALARM_KINDS) {
                if (marks & shown.kind) {
                    colour = Colours::alarm(shown.kind);
                    break;
                }
            }
            // Centred on the column, so that a mark widened to 3 pixels still points at its time.
            const double w = std::max(3.0, columnWidth);
            painter.fillRect(QRectF(x - w / 2, events.top() + 2, w, events.height() - 4), colour);
        }
    }

    // The lanes' frames.
    painter.setPen(QPen(frameColour, 0));
    painter.setBrush(Qt::NoBrush);
    for (const Lane lane : {Lane::Temperature, Lane::Humidity, Lane::Events}) {
        const QRectF r = laneRect(lane);
        // Set outwards by half a device pixel, so that the line runs around the lane and does not
        // cover its first and last columns.
        painter.drawRect(r.adjusted(-0.5 / ratio, -0.5 / ratio, 0.5 / ratio, 0.5 / ratio));
    }
    painter.setPen(textColour);
    painter.drawText(laneRect(Lane::Temperature).adjusted(6, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Temperature"));
    painter.drawText(laneRect(Lane::Humidity).adjusted(6, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Humidity"));

    if (dragging_) {
        const double left = std::min(dragFrom_, dragTo_);
        const double right = std::max(dragFrom_, dragTo_);
        const QRectF all(left, plotArea.top(), right - left, events.bottom() - plotArea.top());
        painter.fillRect(all, QColor(40, 100, 220, 50));
    }
    // The focus frame and the painted() signal belong to the widget in use, so a picture ends
    // here.
    if (picture_)
        return;
    if (hasFocus()) {
        QPen focus(QColor(40, 100, 220), 0, Qt::DotLine);
        painter.setPen(focus);
        painter.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));
    }
    emit painted();
}

// render() calls paintEvent() before it returns, so the flag holds for just that paint. The
// painter takes its pixel ratio from `target`, which is how grid lines come out one pixel thin in
// the picture too.
void PlotWidget::renderPicture(QPaintDevice* target, QPoint offset)
{
    picture_ = true;
    render(target, offset);
    picture_ = false;
}

void PlotWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Before the first frame there is no stretch to ask for again.
    if (frame_.columns > 0)
        emit spanWanted(frame_.span);  // the same stretch in the new number of columns
}

// The text for a point of the plot, empty when it is beside the lanes. On or near the event lane
// it lists log records; elsewhere it tells the values of the one column under the pointer.
QString PlotWidget::describeAt(QPointF point) const
{
    const int col = columnAt(point.x());
    if (col < 0)
        return {};
    const std::int64_t from = frame_.columnStart(col);
    const std::int64_t to = frame_.columnStart(col + 1);
    const QRectF events = laneRect(Lane::Events);
    QString when = QString::fromStdString(formatDateTime(from, format_));
    // A column ends where the next one starts, so its last second is to - 1: a minute from
    // 12:00:00 ends at 12:00:59. A column of one second gets no end, and the date is repeated only
    // when the column is longer than a day.
    if (to - from > 1)
        when += QStringLiteral(" to ") + QString::fromStdString(to - 1 - from < DAY ? formatTime(to - 1, format_, true)
                                                                                    : formatDateTime(to - 1, format_));
    if (events.adjusted(0, -HOVER_REACH, 0, HOVER_REACH).contains(point) && records_) {
        // The records of the marks near the pointer, a few pixels either
        // side: a mark is only three pixels wide.
        const int reach =
            std::max(1, static_cast<int>(std::ceil(HOVER_REACH * frame_.columns / laneRect(Lane::Events).width())));
        // With 1200 columns in a lane of 800 pixels the reach is 9 columns either way, cut off at
        // the ends of the frame.
        int first = std::max(0, col - reach), last = std::min(frame_.columns - 1, col + reach);
        // One more record is asked for than is listed: the 21st is never shown, and only tells
        // that there are more.
        const std::vector<Record> found = records_(frame_.columnStart(first), frame_.columnStart(last + 1), 21);
        QStringList lines;
        for (int c = first; c <= last && c < static_cast<int>(frame_.marks.size()); ++c) {
            // One line stands for all the clock marks within reach.
            if (frame_.marks[c] & MARK_CLOCK) {
                lines << when + QStringLiteral(": the clock went back");
                break;
            }
        }
        if (found.empty() && lines.isEmpty())
            return when + QStringLiteral(": no records");
        for (std::size_t i = 0; i < found.size() && i < 20; ++i)
            lines << QString::fromStdString(formatDate(found[i].t, format_) + " " +
                                            formatTime(found[i].t, format_, true) + "  " + found[i].text);
        if (found.size() > 20)
            lines << QStringLiteral("...");
        return lines.join(QLatin1Char('\n'));
    }
    QStringList parts;
    // Temperature and humidity are told even when not heard, so that a gap is explained; the set
    // values are left out when unknown.
    parts << QStringLiteral("temperature %1").arg(lineOf(frame_.cell(TEMPERATURE, col), "°"));
    if (frame_.cell(SET_TEMPERATURE, col).known)
        parts << QStringLiteral("set %1").arg(lineOf(frame_.cell(SET_TEMPERATURE, col), "°"));
    parts << QStringLiteral("humidity %1").arg(lineOf(frame_.cell(HUMIDITY, col), "%"));
    if (frame_.cell(SET_HUMIDITY, col).known)
        parts << QStringLiteral("set %1").arg(lineOf(frame_.cell(SET_HUMIDITY, col), "%"));
    for (const auto& [q, name] : {std::pair{HEATING, "heating"}, {COOLING, "cooling"}, {HUMIDIFIER, "humidifier"}}) {
        const Cell& cell = frame_.cell(q, col);
        // A full share reads as plain "ran"; a quarter reads as "ran 25%".
        if (cell.known && cell.share > 0)
            parts << (cell.share >= 1 ? QStringLiteral("%1 ran").arg(QString::fromLatin1(name))
                                      : QStringLiteral("%1 ran %2%")
                                            .arg(QString::fromLatin1(name))
                                            .arg(std::lround(cell.share * 100)));
    }
    // Told only when the greatest value is 0, so not for a column in which it was running part of
    // the time.
    if (frame_.cell(RUNNING, col).known && frame_.cell(RUNNING, col).high == 0)
        parts << QStringLiteral("Casa Lookout not running");
    return when + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

void PlotWidget::mousePressEvent(QMouseEvent* event)
{
    // A drag can begin only over the columns, so it needs a frame; its other end may leave the
    // lanes and is then held at their edge.
    if (event->button() == Qt::LeftButton && columnAt(event->position().x()) >= 0) {
        dragging_ = true;
        dragFrom_ = dragTo_ = event->position().x();
    }
    QWidget::mousePressEvent(event);
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Kept for keyPressEvent(), which zooms about the last place of the pointer.
    pointerInside_ = true;
    pointer_ = event->position();
    if (dragging_) {
        const QRectF lane = laneRect(Lane::Temperature);
        dragTo_ = std::clamp(event->position().x(), lane.left(), lane.right());
        update();
        // No text is shown while dragging, as the tooltip would cover the stretch being chosen.
        return;
    }
    const QString text = describeAt(event->position());
    emit hovered(text);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void PlotWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        update();
        // Less than 4 pixels counts as a click with an unsteady hand and changes nothing.
        if (std::abs(dragTo_ - dragFrom_) >= 4) {
            std::int64_t from = timeAt(std::min(dragFrom_, dragTo_));
            std::int64_t to = timeAt(std::max(dragFrom_, dragTo_));
            if (to - from < SHORTEST)
                to = from + SHORTEST;
            // The plot does not change its own stretch: it only asks, and goes on showing the old
            // frame until setFrame() brings another. Zooming and panning work the same way.
            emit spanWanted(Span{from, to});
        }
    }
    QWidget::mouseReleaseEvent(event);
}

// Keeps `around` at the same place on the screen. For a span of 0 to 1000, around 250 and a factor
// of 0.5, the part is 0.25 and the length 500, so the new span is 125 to 625, with 250 again a
// quarter along. A span of no length takes the middle.
void PlotWidget::zoom(double factor, std::int64_t around)
{
    const Span span = frame_.span;
    const double length = std::max<double>(SHORTEST, span.length() * factor);
    const double part = span.length() > 0 ? double(around - span.from) / span.length() : 0.5;
    const std::int64_t from = around - static_cast<std::int64_t>(std::llround(part * length));
    emit spanWanted(Span{from, from + static_cast<std::int64_t>(std::llround(length))});
}

void PlotWidget::pan(double part)
{
    // Rounded once and added to both ends, so the length stays exactly the same however often the
    // plot is moved.
    const std::int64_t by = static_cast<std::int64_t>(std::llround(frame_.span.length() * part));
    emit spanWanted(Span{frame_.span.from + by, frame_.span.to + by});
}

void PlotWidget::wheelEvent(QWheelEvent* event)
{
    // Qt counts 120 for one notch of a common wheel. Smaller movements give 0 steps and are passed
    // on to the parent.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        event->ignore();
        return;
    }
    // With Shift, a notch up goes back by a tenth of the stretch. Without it, a notch up shortens
    // the stretch to 0.8 of its length and a notch down lengthens it to 1.25, about the time under
    // the pointer.
    if (event->modifiers() & Qt::ShiftModifier)
        pan(-0.1 * steps);
    else
        zoom(std::pow(0.8, steps), timeAt(event->position().x()));
    event->accept();
}

void PlotWidget::keyPressEvent(QKeyEvent* event)
{
    // The keys zoom about the pointer when it is over the plot, else about
    // now when now is shown, so that neither drops out of view; else about
    // the middle.
    std::int64_t around = frame_.span.from + frame_.span.length() / 2;
    // With no clock set, the least possible value stands for a time before the stretch shown, so
    // the middle is used.
    const std::int64_t now = clock_ ? clock_() : INT64_MIN;
    // The pointer comes before now. For a stretch that ends at now + 1, zoom() finds a part of 1,
    // so the end stays where it is and only the start moves.
    if (pointerInside_ && columnAt(pointer_.x()) >= 0)
        around = timeAt(pointer_.x());
    else if (now >= frame_.span.from && now < frame_.span.to)
        around = now + 1;
    switch (event->key()) {
    case Qt::Key_Left: pan(-0.25); break;
    case Qt::Key_Right: pan(0.25); break;
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with the equals key, so it works without Shift as well.
    case Qt::Key_Equal: zoom(0.5, around); break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: zoom(2, around); break;
    case Qt::Key_Home: emit nowWanted(); break;
    // Other keys go to the base class, and the return skips accept(), so that the window can still
    // use them.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void PlotWidget::leaveEvent(QEvent* event)
{
    // From here on the keys no longer zoom about a pointer that has left; the empty text lets a
    // listener clear what it showed.
    pointerInside_ = false;
    emit hovered(QString());
    QWidget::leaveEvent(event);
}

}  // namespace plot

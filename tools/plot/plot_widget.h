// SPDX-License-Identifier: MIT
// The plot itself, drawn with QPainter: temperature and humidity with their
// set points, the outputs as coloured bands, the alarms as marks on an event
// lane, and the time axis in the date line's conventions.  One column of the
// frame is one device pixel, so the plot is as sharp at any device pixel
// ratio as the panel is.
#pragma once

#include "tools/plot/history_query.h"
#include "tools/plot/time_labels.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace plot {

enum class Lane { Temperature, Humidity, Heating, Cooling, Humidifier, Events, Axis };

// The colours, for the eye and for the tests' pixels.
struct Colours {
    static QColor temperature() { return QColor(200, 30, 30); }
    static QColor setTemperature() { return QColor(240, 160, 160); }
    static QColor humidity() { return QColor(30, 90, 200); }
    static QColor setHumidity() { return QColor(150, 180, 240); }
    static QColor heating() { return QColor(240, 120, 20); }
    static QColor cooling() { return QColor(40, 170, 230); }
    static QColor humidifier() { return QColor(40, 170, 110); }
    // An alarm kind's mark, as ALARM_KINDS has it (black for a kind not there).
    static QColor alarm(unsigned kind)
    {
        const AlarmKindShown* shown = alarmKindShown(kind);
        return shown ? QColor(QRgb(shown->colour)) : QColor(0, 0, 0);
    }
    static QColor zone() { return alarm(ALARM_ZONE); }
    static QColor fire() { return alarm(ALARM_FIRE); }
    static QColor panic() { return alarm(ALARM_PANIC); }
    static QColor unit() { return alarm(ALARM_UNIT); }
    static QColor record() { return QColor(140, 140, 140); }
    static QColor clock() { return QColor(40, 60, 160); }
    static QColor background() { return QColor(255, 255, 255); }
};

class PlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlotWidget(QWidget* parent = nullptr);

    void setFrame(const Frame& frame);
    // The frame for a paint already under way (no other paint is asked for).
    void setFrameToPaint(const Frame& frame);
    const Frame& frame() const { return frame_; }
    void setIntlFormat(const IntlFormat& format);
    // Where the records of a stretch come from, for a mark's tooltip.
    void setRecordSource(std::function<std::vector<Record>(std::int64_t, std::int64_t, int)> source);

    // The columns a frame should have to fill the plot: one a device pixel.
    int wantedColumns() const;

    QRectF laneRect(Lane lane) const;
    // The middle of a column, and the height of a value on a lane, in the
    // widget's (logical) coordinates.
    double columnX(int column) const;
    double valueY(Lane lane, double value) const;
    int columnAt(double x) const;
    std::int64_t timeAt(double x) const;

    // What hovering over the point tells (the status line and the tooltip).
    QString describeAt(QPointF point) const;

    // The legend above the lanes: what each line, band and mark stands for,
    // each with its sample's place and colour.
    struct LegendEntry {
        QString text;
        QColor colour;
        QRectF sample;
        QRectF label;
    };
    std::vector<LegendEntry> legend() const;
    // The texts left of the lanes (the value scales, the bands' and the
    // event lane's names) and where each is drawn; none overlaps another.
    struct Label {
        QString text;
        QRectF rect;
    };
    std::vector<Label> sideLabels() const;

    // The plot drawn into a picture at `offset`, as the screen shows it but
    // without the focus frame.
    void renderPicture(QPaintDevice* target, QPoint offset);

    // Where "now" is, for the keys' zoom (nothing: no clock).
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

    // The last range the value scales took from the frame.
    std::pair<double, double> valueRange(Lane lane) const;

signals:
    // A stretch chosen on the plot: by dragging, the wheel, or the keys.
    void spanWanted(plot::Span span);
    void nowWanted();
    void hovered(const QString& text);
    // A frame has been painted on the screen.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Metrics {
        double left, top, band, events, axis;
    };
    const Metrics& metrics() const;
    void computeScales();
    void zoom(double factor, std::int64_t around);
    void pan(double part);

    Frame frame_;
    IntlFormat format_;
    std::function<std::vector<Record>(std::int64_t, std::int64_t, int)> records_;
    std::pair<double, double> temperatureRange_{60, 80};
    std::pair<double, double> humidityRange_{0, 100};
    std::function<std::int64_t()> clock_;
    mutable bool metricsValid_ = false;
    mutable Metrics metrics_{};
    mutable double metricsWidth_ = -1;
    mutable std::vector<LegendEntry> legend_;
    bool picture_ = false;  // painting an exported picture, not the screen
    bool pointerInside_ = false;
    QPointF pointer_;
    bool dragging_ = false;
    double dragFrom_ = 0;
    double dragTo_ = 0;
};

}  // namespace plot

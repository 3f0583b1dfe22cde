// SPDX-License-Identifier: MIT
// The floor of the toolkit: a bare Qt 6 Widgets window of the main window's
// size (a menu bar over a 450 x 270 client) whose one-second timer redraws one
// line of text, the current time, centred.  Help -> About opens a small modal
// dialog like the program's, so that both can be measured with a dialog open.
// With --panel, each tick draws the whole client again with as many texts as
// the program's status panel holds: the floor of a tick whose reading changes.
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStaticText>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

namespace {

constexpr int CLIENT_WIDTH = 450;
constexpr int CLIENT_HEIGHT = 270;
// Where the program puts its window on a 1024 x 768 screen.
constexpr int WINDOW_X = 192;
constexpr int WINDOW_Y = 160;

// The status panel's texts: the date line, the labels, the values and the
// fields of the program's panel, about as many and as long.
constexpr const char* PANEL_TEXTS[] = {
    "Zone 1",
    "Zone 2",
    "Zone 3",
    "Zone 4",
    "Set Temp.",
    "Current Temp.",
    "Set Humidity",
    "Current Humidity",
    "Status",
    "Heat/Cool",
    "Humidifier",
    "68",
    "70",
    "50",
    "40",
    "Audible Alarm Off",
    "Heat",
    "Off",
    "Alarms set",
    "F",
    "%",
};

class BareClock : public QWidget {
    Q_OBJECT
public:
    BareClock(QWidget* parent, bool panel) : QWidget(parent), panel_(panel)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(&timer_, &QTimer::timeout, this, &BareClock::tick);
        timer_.start(1000);
    }

    QRect lineRect() const { return QRect(0, 20, width(), fontMetrics().height() + 4); }

public slots:
    // One tick: the time line, and nothing else, is drawn again.
    void tick()
    {
        if (panel_) {
            ++ticks_;
            update();
        } else {
            update(lineRect());
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        painter.setPen(Qt::black);
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("ddd MM/dd/yy  h:mm:ss AP"));
        painter.drawText(lineRect(), Qt::AlignCenter, now);
        if (!panel_)
            return;
        // A reading that changes on every tick, as the program's does here;
        // each text laid out once, as the toolkit's static texts keep them.
        if (panelTexts_.empty()) {
            for (const char* text : PANEL_TEXTS)
                panelTexts_.emplace_back(QString::fromLatin1(text));
            readings_[0] = QStaticText(QStringLiteral("70"));
            readings_[1] = QStaticText(QStringLiteral("71"));
        }
        for (std::size_t row = 0; row < panelTexts_.size(); ++row) {
            const QPoint at(20 + int(row % 3) * 140, 60 + int(row / 3) * 24);
            painter.drawStaticText(at, row == 12 ? readings_[ticks_ % 2] : panelTexts_[row]);
        }
    }

private:
    bool panel_;
    long ticks_ = 0;
    std::vector<QStaticText> panelTexts_;
    QStaticText readings_[2];
    QTimer timer_;
};

void showAbout(QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("About Bare Window"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Bare Window"), &dialog), 0, Qt::AlignCenter);
    layout->addWidget(new QLabel(QStringLiteral("Release 1.0"), &dialog), 0, Qt::AlignCenter);
    QPixmap picture(32, 32);
    picture.fill(Qt::cyan);
    auto* icon = new QLabel(&dialog);
    icon->setPixmap(picture);
    layout->addWidget(icon, 0, Qt::AlignCenter);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    dialog.setFixedSize(214, 354);
    dialog.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget frame;
    frame.setWindowTitle(QStringLiteral("Bare Window"));

    // The same menus as the program's, so that the same clicks open About.
    auto* bar = new QMenuBar(&frame);
    QMenu* main = bar->addMenu(QStringLiteral("Main"));
    main->addAction(QStringLiteral("View Log"));
    main->addAction(QStringLiteral("View Settings"));
    main->addAction(QStringLiteral("Exit"), &application, &QApplication::quit);
    QMenu* settings = bar->addMenu(QStringLiteral("Settings"));
    settings->addAction(QStringLiteral("Set Alarms"));
    settings->addAction(QStringLiteral("Set Temperature"));
    settings->addAction(QStringLiteral("Set Humidity"));
    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("Contents"));
    help->addAction(QStringLiteral("About"), &frame, [&frame] { showAbout(&frame); });

    // --size WxH: the whole window that large (the floor of a larger
    // window, such as the history plot's), else the main window's client
    // area below the menu bar.
    const int menuHeight = bar->sizeHint().height();
    int width = CLIENT_WIDTH, height = CLIENT_HEIGHT;
    const QStringList arguments = application.arguments();
    const qsizetype size = arguments.indexOf(QStringLiteral("--size"));
    if (size >= 0 && size + 1 < arguments.size()) {
        const QStringList parts = arguments.at(size + 1).split(QLatin1Char('x'));
        if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > menuHeight) {
            width = parts[0].toInt();
            height = parts[1].toInt() - menuHeight;
        }
    }
    bar->setGeometry(0, 0, width, menuHeight);
    const bool panel = arguments.contains(QStringLiteral("--panel"));
    auto* clock = new BareClock(&frame, panel);
    clock->setGeometry(0, menuHeight, width, height);
    frame.setFixedSize(width, menuHeight + height);
    // A window of another size from the screen's corner, so that it is whole
    // on the screen.
    if (size >= 0)
        frame.move(0, 0);
    else
        frame.move(WINDOW_X, WINDOW_Y);
    frame.show();
    return application.exec();
}

#include "bare_window.moc"

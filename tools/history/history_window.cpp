// SPDX-License-Identifier: MIT
#include "tools/history/history_window.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>

namespace {

// One figure for set values and outputs, the highest in the column, so an output that was on for
// part of it shows as on. Unknown gives an empty field, not 0.
QString cell(const plot::Column& column)
{
    return column.known ? QString::number(column.high) : QString();
}

QString lowHigh(const plot::Column& column, bool high)
{
    return column.known ? QString::number(high ? column.high : column.low) : QString();
}

// Decides which columns become rows, for the CSV and the table alike. Set values and outputs do
// not count, so a column that knows nothing else is left out.
bool anyKnown(const PlotData& d, int c)
{
    return d.temperature[c].known || d.humidity[c].known || d.alerts[c] > 0 || d.others[c] > 0;
}

// The order must match rowOf(), which fills the fields by position; the table takes its column
// count from here.
const char* const HEADER[] = {"time",         "temperature_low", "temperature_high", "humidity_low",
                              "humidity_high", "set_temperature", "set_humidity",     "heating",
                              "cooling",       "humidifier",      "alerts",           "events"};

QStringList rowOf(const PlotData& d, int c)
{
    return {isoLocal(d.columnStart(c)),        lowHigh(d.temperature[c], false), lowHigh(d.temperature[c], true),
            lowHigh(d.humidity[c], false),     lowHigh(d.humidity[c], true),     cell(d.setTemperature[c]),
            cell(d.setHumidity[c]),            cell(d.heating[c]),               cell(d.cooling[c]),
            cell(d.humidifier[c]),             QString::number(d.alerts[c]),     QString::number(d.others[c])};
}

struct Range {
    const char* name;
    const char* shortcut;
    std::int64_t seconds;  // 0: all
};

// Month and Year use their longest lengths, 31 and 366 days. The order matters: the constructor
// checks entry 1, Day, which is the range openFile() shows.
const Range RANGES[] = {{"Hour", "1", 3600},          {"Day", "2", 86400},        {"Week", "3", 7 * 86400},
                        {"Month", "4", 31 * 86400},   {"Year", "5", 366 * 86400}, {"All", "6", 0}};

}  // namespace

// The header line is written even when no column has anything to show.
QString csvOf(const PlotData& data)
{
    QStringList header;
    for (const char* name : HEADER)
        header << QString::fromLatin1(name);
    QString csv = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (int c = 0; c < data.columns; ++c)
        if (anyKnown(data, c))
            csv += rowOf(data, c).join(QLatin1Char(',')) + QLatin1Char('\n');
    return csv;
}

HistoryWindow::HistoryWindow(QWidget* parent)
    : QMainWindow(parent), plot_(new PlotWidget(&reader_)), table_(new QTableWidget), tabs_(new QTabWidget),
      status_(new QLabel)
{
    setWindowTitle(QStringLiteral("House History"));
    // The widgets are made without a parent; the tabs, the window and the status bar take
    // ownership of them here.
    tabs_->addTab(plot_, QStringLiteral("&Plot"));
    tabs_->addTab(table_, QStringLiteral("&Table"));
    setCentralWidget(tabs_);
    statusBar()->addWidget(status_, 1);

    table_->setColumnCount(static_cast<int>(std::size(HEADER)));
    QStringList header;
    for (const char* name : HEADER)
        header << QString::fromLatin1(name);
    table_->setHorizontalHeaderLabels(header);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAccessibleName(QStringLiteral("History table"));
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    exportCsv_ = file->addAction(QStringLiteral("Export &CSV..."), this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"),
                                                          QStringLiteral("history.csv"), QStringLiteral("CSV (*.csv)"));
        QString error;
        // An empty path means the dialog was cancelled, which is no error.
        if (!path.isEmpty() && !exportCsv(path, &error))
            QMessageBox::warning(this, QStringLiteral("Export"), error);
    });
    exportPng_ = file->addAction(QStringLiteral("Export &PNG..."), this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export PNG"),
                                                          QStringLiteral("history.png"), QStringLiteral("PNG (*.png)"));
        QString error;
        if (!path.isEmpty() && !exportPng(path, &error))
            QMessageBox::warning(this, QStringLiteral("Export"), error);
    });
    file->addSeparator();
    file->addAction(QStringLiteral("&Close"), QKeySequence::Close, this, &QWidget::close);

    QToolBar* bar = addToolBar(QStringLiteral("Range"));
    bar->setMovable(false);
    // An action group is exclusive by default, so checking one range unchecks the others.
    auto* group = new QActionGroup(this);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    for (const Range& range : RANGES) {
        QAction* action = bar->addAction(QString::fromLatin1(range.name));
        action->setCheckable(true);
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + QString::fromLatin1(range.shortcut)));
        action->setToolTip(QStringLiteral("Show the last %1 (%2)")
                               .arg(QString::fromLatin1(range.name).toLower(), action->shortcut().toString()));
        group->addAction(action);
        // The toolbar and the menu share one action, and with it the check mark and the shortcut.
        view->addAction(action);
        const std::int64_t seconds = range.seconds;
        connect(action, &QAction::triggered, this, [this, seconds] {
            if (seconds == 0)
                plot_->showAll();
            else
                plot_->showLast(seconds);
        });
        ranges_ << action;
    }
    // setChecked does not emit triggered, so the plot is not asked for data before a file is open.
    ranges_[1]->setChecked(true);
    bar->addSeparator();
    bar->addAction(exportCsv_);
    bar->addAction(exportPng_);

    // The table is filled just while its tab is in front, sparing a query at every move of the
    // plot; the tab change below catches up.
    connect(plot_, &PlotWidget::rangeChanged, this, [this] {
        updateStatus();
        if (tabs_->currentWidget() == table_)
            fillTable();
    });
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        if (tabs_->currentWidget() == table_)
            fillTable();
    });
    resize(900, 480);
}

// Matches the names in RANGES exactly, including case, and gives nullptr for others.
QAction* HistoryWindow::rangeAction(const QString& name) const
{
    for (QAction* action : ranges_)
        if (action->text() == name)
            return action;
    return nullptr;
}

bool HistoryWindow::openFile(const QString& path, QString* error)
{
    std::string why;
    // encodeName turns the path into the bytes the file system uses. On failure the title and
    // path_ keep their values, and `error` may be null.
    if (!reader_.open(QFile::encodeName(path).toStdString(), &why)) {
        if (error)
            *error = QStringLiteral("%1 cannot be opened: %2.").arg(path, QString::fromStdString(why));
        return false;
    }
    path_ = path;
    setWindowTitle(QStringLiteral("House History - %1").arg(QFileInfo(path).fileName()));
    plot_->showLast(86400);
    return true;
}

void HistoryWindow::updateStatus()
{
    const TimeConventions& c = plot_->conventions;
    status_->setText(QStringLiteral("%1 to %2%3")
                         .arg(c.dateAndClock(plot_->from()), c.dateAndClock(plot_->to()),
                              plot_->following() ? QStringLiteral("  (following now)") : QString()));
}

void HistoryWindow::fillTable()
{
    const QRect area = plot_->plotArea(plot_->size());
    // Asks for one column per pixel of the plot area, at least one, so the table's rows follow the
    // window's width; exportCsv() does the same.
    const PlotData d = plot_->data(std::max(1, area.width()));
    int rows = 0;
    for (int c = 0; c < d.columns; ++c)
        rows += anyKnown(d, c) ? 1 : 0;
    // The rows must exist before setItem, so they are counted in a first pass.
    table_->setRowCount(rows);
    int row = 0;
    for (int c = 0; c < d.columns; ++c) {
        if (!anyKnown(d, c))
            continue;
        const QStringList values = rowOf(d, c);
        for (int i = 0; i < values.size(); ++i) {
            // The time is shown in the plot's own conventions here, while the CSV keeps rowOf()'s
            // form. The table takes ownership of the item.
            auto* item = new QTableWidgetItem(i == 0 ? plot_->conventions.dateAndClock(d.columnStart(c)) : values[i]);
            table_->setItem(row, i, item);
        }
        ++row;
    }
}

bool HistoryWindow::exportCsv(const QString& path, QString* error)
{
    const QRect area = plot_->plotArea(plot_->size());
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed export
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(csvOf(plot_->data(std::max(1, area.width()))).toUtf8());
        if (file.commit())
            return true;
    }
    if (error)
        *error = QStringLiteral("%1 cannot be written: %2.").arg(path, file.errorString());
    return false;
}

bool HistoryWindow::exportPng(const QString& path, QString* error)
{
    const QImage picture = plot_->image(std::max(1.0, plot_->devicePixelRatioF()));
    QSaveFile file(path);
    // The order matters: commit comes last, so a picture that was not fully saved does not replace
    // the old file.
    if (file.open(QIODevice::WriteOnly) && picture.save(&file, "PNG") && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("%1 cannot be written: %2.").arg(path, file.errorString());
    return false;
}

// SPDX-License-Identifier: MIT
#include "tools/plot/history_window.h"

#include "tools/common/tool_keys.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <ctime>

namespace plot {

using namespace history;

namespace {

// New data comes at most once a second; a look every two is enough for a
// plot whose shortest range is an hour.
constexpr int FOLLOW_INTERVAL_MS = 2000;

// An export shows when the house was lived in: it is the user's alone.
constexpr QFileDevice::Permissions PRIVATE = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The table's columns are sized from this many rows when it is shown, not
// from every row at every new frame.
constexpr int TABLE_SAMPLE_ROWS = 200;

// The shortest stretch "All" shows: a history of a few seconds is still a
// minute wide.
constexpr std::int64_t SHORTEST_ALL = 60;

// A CSV row's records: at most this many texts, then how many more.
constexpr int CSV_RECORDS = 50;

struct Range {
    const char* name;
    std::int64_t seconds;  // 0: everything kept
};
const Range RANGES[] = {{"&Hour", 3600},        {"&Day", 86400},        {"&Week", 7 * 86400},
                        {"&Month", 31 * 86400}, {"&Year", 365 * 86400}, {"&All", 0}};

QString valueText(const Cell& cell)
{
    if (!cell.known)
        return {};
    return cell.low == cell.high ? QString::number(cell.low) : QStringLiteral("%1-%2").arg(cell.low).arg(cell.high);
}

QString shareText(const Cell& cell)
{
    if (!cell.known)
        return {};
    return QString::number(cell.share, 'f', 2);
}

QString marksText(unsigned marks, int records)
{
    QStringList parts;
    for (const AlarmKindShown& shown : ALARM_KINDS)
        if (marks & shown.kind)
            parts << QString::fromLatin1(shown.word);
    if (marks & MARK_CLOCK)
        parts << QStringLiteral("the clock went back");
    if (records > 0)
        parts << QStringLiteral("%1 record%2").arg(records).arg(records == 1 ? "" : "s");
    return parts.join(QStringLiteral(", "));
}

// A CSV field: quoted when it holds a comma, a quote or a line end.
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

std::vector<TableRow> tableRows(const Frame& frame)
{
    std::vector<TableRow> rows;
    for (int col = 0; col < frame.columns; ++col) {
        const bool any = frame.cell(TEMPERATURE, col).known || frame.cell(HUMIDITY, col).known ||
                         frame.cell(SET_TEMPERATURE, col).known || frame.cell(SET_HUMIDITY, col).known ||
                         (col < static_cast<int>(frame.marks.size()) && frame.marks[col] != 0);
        const std::int64_t from = frame.columnStart(col);
        const std::int64_t to = frame.columnStart(col + 1);
        if (!any) {
            if (!rows.empty() && rows.back().column < 0)
                rows.back().to = to;
            else
                rows.push_back({from, to, -1});
            continue;
        }
        rows.push_back({from, to, col});
    }
    return rows;
}

// The table: the rows of the shown frame, for screen readers and the keyboard.
class FrameTableModel : public QAbstractTableModel {
public:
    static constexpr int COLUMNS = 12;

    void setFrame(const Frame& frame, const IntlFormat& format)
    {
        beginResetModel();
        frame_ = frame;
        format_ = format;
        rows_ = tableRows(frame_);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : COLUMNS; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const NAMES[COLUMNS] = {"From",       "To",           "Temperature", "Set temperature",
                                                   "Humidity",   "Set humidity", "Heating",     "Cooling",
                                                   "Humidifier", "Running",      "Events",      "Column"};
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= COLUMNS)
            return QAbstractTableModel::headerData(section, orientation, role);
        return QString::fromLatin1(NAMES[section]);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if ((role != Qt::DisplayRole && role != Qt::AccessibleTextRole) || !index.isValid() ||
            index.row() >= static_cast<int>(rows_.size()))
            return {};
        const TableRow& row = rows_[index.row()];
        switch (index.column()) {
        case 0: return QString::fromStdString(formatDateTime(row.from, format_));
        case 1: return QString::fromStdString(formatDateTime(std::max(row.from, row.to - 1), format_));
        }
        if (row.column < 0)
            return index.column() == 2 ? QStringLiteral("nothing heard") : QVariant();
        const int col = row.column;
        switch (index.column()) {
        case 2: return valueText(frame_.cell(TEMPERATURE, col));
        case 3: return valueText(frame_.cell(SET_TEMPERATURE, col));
        case 4: return valueText(frame_.cell(HUMIDITY, col));
        case 5: return valueText(frame_.cell(SET_HUMIDITY, col));
        case 6: return shareText(frame_.cell(HEATING, col));
        case 7: return shareText(frame_.cell(COOLING, col));
        case 8: return shareText(frame_.cell(HUMIDIFIER, col));
        case 9: return frame_.cell(RUNNING, col).high ? QStringLiteral("yes") : QStringLiteral("no");
        case 10: return marksText(frame_.marks[col], frame_.records[col]);
        case 11: return col;
        }
        return {};
    }

    const std::vector<TableRow>& rows() const { return rows_; }

private:
    Frame frame_;
    IntlFormat format_;
    std::vector<TableRow> rows_;
};

HistoryWindow::HistoryWindow(QWidget* parent) : HistoryWindow(QString(), parent) {}

HistoryWindow::HistoryWindow(const QString& path, QWidget* parent)
    : QMainWindow(parent),
      plot_(new PlotWidget),
      tablePage_(new QWidget),
      tabs_(new QTabWidget),
      status_(new QLabel),
      followTimer_(new QTimer(this)),
      model_(std::make_unique<FrameTableModel>())
{
    // The file's checks (its schema against one made in memory) run while
    // the window is made, which takes longer (the toolkit loads its fonts):
    // the first frame waits for the longer of the two, not for both.  The
    // window touches nothing of the database until the thread is joined.
    std::jthread opening;
    if (!path.isEmpty()) {
        openingPath_ = path;
        opening = std::jthread([this, file = QFile::encodeName(path).toStdString()] {
            openedEarly_ = database_.open(file, openingError_);
            std::string why;
            if (Span all; openedEarly_ && database_.extent(all, why))
                openingExtent_ = all;
        });
    }

    format_ = readIntlFormat();
    plot_->setIntlFormat(format_);
    plot_->setRecordSource([this](std::int64_t from, std::int64_t to, int limit) {
        settleFirstRead();
        return database_.records(from, to, limit);
    });

    // The table is made when its tab is first shown: the window's first
    // frame does not wait for it.
    auto* tableLayout = new QVBoxLayout(tablePage_);
    tableLayout->setContentsMargins(0, 0, 0, 0);

    tabs_->addTab(plot_, QStringLiteral("&Plot"));
    tabs_->addTab(tablePage_, QStringLiteral("&Table"));
    // The keys are the plot's from the start, not the tab bar's.
    tabs_->setFocusPolicy(Qt::NoFocus);
    tabs_->tabBar()->setFocusPolicy(Qt::NoFocus);
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        if (tabs_->currentWidget() == tablePage_) {
            tableView()->setFocus();
            sizeTable();
        } else {
            plot_->setFocus();
        }
    });
    plot_->setClock([this] { return now(); });
    // The first read, begun at the show, is taken as the plot is first painted.
    plot_->installEventFilter(this);
    setCentralWidget(tabs_);
    statusBar()->addWidget(status_, 1);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    exportCsv_ = file->addAction(QStringLiteral("Export &CSV..."));
    connect(exportCsv_, &QAction::triggered, this, &HistoryWindow::chooseExportCsv);
    exportRawCsv_ = file->addAction(QStringLiteral("Export &Raw Rows as CSV..."));
    connect(exportRawCsv_, &QAction::triggered, this, &HistoryWindow::chooseExportRawCsv);
    exportPng_ = file->addAction(QStringLiteral("Export &PNG..."));
    connect(exportPng_, &QAction::triggered, this, &HistoryWindow::chooseExportPng);
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("&Close"));
    close->setShortcuts(closeKeys());
    connect(close, &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QToolBar* bar = addToolBar(QStringLiteral("Ranges"));
    bar->setMovable(false);
    auto* group = new QActionGroup(this);
    for (const Range& range : RANGES) {
        QAction* action = view->addAction(QString::fromLatin1(range.name));
        action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + ranges_.size())));
        action->setCheckable(true);
        group->addAction(action);
        bar->addAction(action);
        ranges_ << action;
        const std::int64_t seconds = range.seconds;
        connect(action, &QAction::triggered, this, [this, seconds] {
            if (seconds > 0)
                showLast(seconds);
            else
                showAll();
        });
    }
    view->addSeparator();
    QAction* nowAction = view->addAction(QStringLiteral("&Now"));
    nowAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    connect(nowAction, &QAction::triggered, this, [this] { followAll_ ? showAll() : showLast(followLength_); });
    bar->addSeparator();
    bar->addAction(nowAction);
    bar->addAction(exportCsv_);
    bar->addAction(exportPng_);

    connect(plot_, &PlotWidget::spanWanted, this, [this](Span span) {
        // A stretch that reaches now goes on following it.
        const std::int64_t t = now();
        if (span == span_) {
            refresh();
            return;
        }
        if (span.to >= t && span.from < t) {
            followLength_ = span.length();
            showLast(span.length());
        } else {
            showSpan(span);
        }
    });
    // The read-ahead begins once the first frame is on the screen, at the
    // width shown, and takes nothing from it.
    connect(
        plot_, &PlotWidget::painted, this,
        [this] {
            if (database_.isOpen() && !aheadStarted_) {
                aheadStarted_ = true;
                readAhead(aheadPath_);
            }
        },
        Qt::QueuedConnection);
    connect(plot_, &PlotWidget::nowWanted, this, [this] { followAll_ ? showAll() : showLast(followLength_); });
    connect(plot_, &PlotWidget::hovered, this, [this](const QString& text) {
        status_->setText(text.isEmpty() ? problem_ : text.section(QLatin1Char('\n'), 0, 0));
    });

    followTimer_->setInterval(FOLLOW_INTERVAL_MS);
    connect(followTimer_, &QTimer::timeout, this, [this] {
        if (following_ && followAll_)
            showAll();
        else if (following_)
            showLast(followLength_);
    });

    setWindowTitle(QStringLiteral("History"));
    resize(900, 560);
    ranges_.at(1)->setChecked(true);
}

bool HistoryWindow::opened(QString* error)
{
    if (!openedEarly_) {
        if (error)
            *error = openingPath_.isEmpty() ? QStringLiteral("No history was named.")
                                            : QString::fromStdString(openingError_);
        return false;
    }
    beginShowing(openingPath_, openingExtent_);
    return true;
}

HistoryWindow::~HistoryWindow()
{
    if (firstReader_.joinable())
        database_.interrupt();
    if (aheadThread_.joinable()) {
        aheadStop_ = true;
        ahead_->interrupt();
        aheadThread_.join();
    }
}

void HistoryWindow::readAhead(const std::string& path)
{
    if (aheadThread_.joinable())
        return;
    ahead_ = std::make_unique<HistoryDatabase>();
    const int columns = plot_->wantedColumns();
    const std::int64_t t = now();
    aheadThread_ = std::thread([this, path, columns, t] {
        HistoryDatabase& ahead = *ahead_;
        std::string why;
        Span all;
        Frame frame;
        if (!aheadStop_ && ahead.open(path, why) && !aheadStop_ && ahead.extent(all, why)) {
            for (const std::int64_t seconds : {31 * 86400, 365 * 86400}) {
                if (!aheadStop_)
                    ahead.query(Span{t + 1 - seconds, t + 1}, columns, frame, why);
            }
            if (!aheadStop_)
                ahead.query(Span{std::min(all.from, t + 1 - SHORTEST_ALL), t + 1}, columns, frame, why);
        }
        QMetaObject::invokeMethod(
            this, [this] { adoptAhead(); }, Qt::QueuedConnection);
    });
}

void HistoryWindow::adoptAhead()
{
    if (!aheadThread_.joinable())
        return;
    aheadThread_.join();
    settleFirstRead();
    database_.adoptKept(*ahead_);
    ahead_.reset();
}

std::int64_t HistoryWindow::now() const
{
    return clock_ ? clock_() : static_cast<std::int64_t>(std::time(nullptr));
}

QAction* HistoryWindow::rangeAction(int index) const
{
    return ranges_.value(index);
}

bool HistoryWindow::openDatabase(const QString& path, QString* error)
{
    settleFirstRead();
    std::string why;
    if (!database_.open(QFile::encodeName(path).toStdString(), why)) {
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }
    Span all;
    beginShowing(path, database_.extent(all, why) ? std::optional(all) : std::nullopt);
    return true;
}

void HistoryWindow::beginShowing(const QString& path, std::optional<Span> all)
{
    setWindowTitle(QStringLiteral("%1 - History").arg(QFileInfo(path).fileName()));
    aheadPath_ = QFile::encodeName(path).toStdString();
    showOpeningRange(all);
    followTimer_->start();
}

void HistoryWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (laidOut_)
        return;
    // Laid out now: the first read is at the width the plot has.  It runs
    // on a thread of its own while the window is mapped and its frame,
    // menus and tool bar are painted; the plot's first paint takes it.
    laidOut_ = true;
    plot_->setFocus();
    if (!database_.isOpen())
        return;
    ++readsMade_;
    // The status line as the read will leave it, so that the paint does
    // not lay the status bar out again.
    showFollowing();
    firstRead_ = std::make_unique<Read>();
    firstReader_ = std::jthread([this, span = span_, columns = plot_->wantedColumns(), read = firstRead_.get()] {
        read->ok = database_.query(span, columns, read->frame, read->why);
        read->timedOut = !read->ok && database_.timedOut();
    });
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Taken at the plot's first paint, or before a resize that comes first
    // (the plot then asks for its stretch again at its new width).
    if (watched == plot_ && event->type() == QEvent::Paint)
        settleFirstRead(true);
    else if (watched == plot_ && event->type() == QEvent::Resize)
        settleFirstRead();
    return QMainWindow::eventFilter(watched, event);
}

void HistoryWindow::settleFirstRead(bool painting)
{
    if (!firstReader_.joinable())
        return;
    firstReader_.join();
    const std::unique_ptr<Read> read = std::move(firstRead_);
    if (painting && read->ok) {
        // For the paint under way: no other is asked for.
        plot_->setFrameToPaint(read->frame);
        showRead(*read);
    } else if (painting) {
        // A box is not opened from inside a paint.
        QMetaObject::invokeMethod(
            this, [this, failed = *read] { showRead(failed); }, Qt::QueuedConnection);
    } else {
        if (read->ok)
            plot_->setFrame(read->frame);
        showRead(*read);
    }
}

void HistoryWindow::showOpeningRange(std::optional<Span> all)
{
    if (all && all->from > now() + 1 - 86400)
        showAllOf(*all);  // a history shorter than a day: all of it, not a sliver of the day
    else
        showLast(86400);
}

void HistoryWindow::showLast(std::int64_t seconds)
{
    following_ = true;
    followAll_ = false;
    followLength_ = seconds;
    const std::int64_t t = now();
    span_ = Span{t - seconds + 1, t + 1};
    for (int i = 0; i < ranges_.size(); ++i)
        if (RANGES[i].seconds == seconds)
            ranges_.at(i)->setChecked(true);
    refresh();
}

void HistoryWindow::showAll()
{
    settleFirstRead();
    Span all;
    std::string why;
    if (!database_.extent(all, why)) {
        showLast(86400);
        return;
    }
    showAllOf(all);
}

void HistoryWindow::showAllOf(Span all)
{
    // From the first row kept to now, however short.
    const std::int64_t t = now();
    following_ = true;
    followAll_ = true;
    followLength_ = std::max<std::int64_t>(t + 1 - all.from, SHORTEST_ALL);
    span_ = Span{t + 1 - followLength_, t + 1};
    ranges_.at(5)->setChecked(true);
    refresh();
}

void HistoryWindow::showSpan(Span span)
{
    following_ = false;
    followAll_ = false;
    span_ = span;
    for (QAction* action : ranges_)
        action->setChecked(false);
    refresh();
}

void HistoryWindow::refresh()
{
    if (!laidOut_)
        return;  // read once shown, at the width shown
    settleFirstRead();
    ++readsMade_;
    Read read;
    read.ok = database_.query(span_, plot_->wantedColumns(), read.frame, read.why);
    read.timedOut = !read.ok && database_.timedOut();
    if (read.ok)
        plot_->setFrame(read.frame);
    showRead(read);
}

void HistoryWindow::showRead(const Read& read)
{
    if (!read.ok) {
        if (read.timedOut) {
            // Said once, and not asked again by itself: each look would
            // hold the window as long.
            following_ = false;
            followTimer_->stop();
            showProblem(QStringLiteral("The history took too long to read."));
            auto* box = new QMessageBox(
                QMessageBox::Warning, QStringLiteral("History"),
                QStringLiteral("%1 took too long to read, so the plot stopped there. It may not be a history "
                               "Casa Lookout wrote, or its disk is very slow. Choose a range to try again.")
                    .arg(QFileInfo(QString::fromStdString(database_.path())).fileName()),
                QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            return;
        }
        // Kept as last shown; the next look tries again.
        showProblem(QStringLiteral("The history cannot be read just now: %1.").arg(QString::fromStdString(read.why)));
        return;
    }
    problem_.clear();
    // The table's rows once it is made: the first frame does not wait for them.
    if (table_)
        model_->setFrame(read.frame, format_);
    showFollowing();
}

void HistoryWindow::showFollowing()
{
    status_->setText(following_ ? QStringLiteral("Following new data") : QString());
}

void HistoryWindow::showProblem(const QString& text)
{
    problem_ = text;
    status_->setText(text);
}

namespace {

// Written whole or not at all: a full disk leaves the old file as it was.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(PRIVATE) || file.write(bytes) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace

bool HistoryWindow::exportCsv(const QString& path, QString* error)
{
    settleFirstRead();
    const Frame& frame = plot_->frame();
    static const char* const HEADER[] = {"from",
                                         "to",
                                         "temperature_low",
                                         "temperature_high",
                                         "set_temperature_low",
                                         "set_temperature_high",
                                         "humidity_low",
                                         "humidity_high",
                                         "set_humidity_low",
                                         "set_humidity_high",
                                         "heating",
                                         "cooling",
                                         "humidifier",
                                         "running",
                                         "events"};
    QStringList header;
    for (const char* name : HEADER)
        header << QString::fromLatin1(name);
    QString text = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    auto pair = [](QStringList& fields, const Cell& cell) {
        fields << (cell.known ? QString::number(cell.low) : QString())
               << (cell.known ? QString::number(cell.high) : QString());
    };
    for (const TableRow& row : tableRows(frame)) {
        QStringList fields;
        fields << QString::fromStdString(isoLocal(row.from))
               << QString::fromStdString(isoLocal(std::max(row.from, row.to - 1)));
        if (row.column < 0) {
            // Nothing heard: every value empty, as many fields as the header.
            for (int i = 0; i < 11; ++i)
                fields << QString();
            fields << QStringLiteral("0") << QString();
            text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
            continue;
        }
        const int col = row.column;
        pair(fields, frame.cell(TEMPERATURE, col));
        pair(fields, frame.cell(SET_TEMPERATURE, col));
        pair(fields, frame.cell(HUMIDITY, col));
        pair(fields, frame.cell(SET_HUMIDITY, col));
        fields << shareText(frame.cell(HEATING, col)) << shareText(frame.cell(COOLING, col))
               << shareText(frame.cell(HUMIDIFIER, col)) << QString::number(frame.cell(RUNNING, col).high);
        // The column's records themselves, each with its time.
        QStringList events;
        if (frame.marks[col] & MARK_CLOCK)
            events << QStringLiteral("the clock went back");
        if (frame.records[col] > 0) {
            for (const Record& record : database_.records(row.from, row.to, CSV_RECORDS))
                events << QString::fromStdString(isoLocal(record.t) + " " + record.text);
            if (frame.records[col] > CSV_RECORDS)
                events << QStringLiteral("and %1 more").arg(frame.records[col] - CSV_RECORDS);
        }
        fields << csvField(events.join(QStringLiteral("; ")));
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return writeWhole(path, text.toUtf8(), error);
}

bool HistoryWindow::exportRawCsv(const QString& path, QString* error)
{
    settleFirstRead();
    QString text = QStringLiteral("time,quantity,value,event\n");
    std::string why;
    const bool read = database_.rawRows(plot_->frame().span, why, [&text](const RawRow& row) {
        text += QString::fromStdString(isoLocal(row.t)) + QLatin1Char(',');
        if (row.record)
            text += QStringLiteral(",,") + csvField(QString::fromStdString(row.text));
        else
            text += QString::fromStdString(row.quantity) + QLatin1Char(',') +
                    (row.heard ? QString::number(row.value) : QString()) + QLatin1Char(',');
        text += QLatin1Char('\n');
    });
    if (!read) {
        if (error)
            *error = QStringLiteral("The history cannot be read just now: %1.").arg(QString::fromStdString(why));
        return false;
    }
    return writeWhole(path, text.toUtf8(), error);
}

int HistoryWindow::pictureHeaderHeight()
{
    return 44;
}

QImage HistoryWindow::picture(double ratio, int header)
{
    settleFirstRead();
    const Frame shown = plot_->frame();
    const int columns = std::max(1, static_cast<int>(std::lround(plot_->laneRect(Lane::Temperature).width() * ratio)));
    Frame frame;
    std::string why;
    const bool fresh = columns != shown.columns && database_.query(shown.span, columns, frame, why);
    if (fresh)
        plot_->setFrame(frame);
    QImage image(static_cast<int>(std::lround(plot_->width() * ratio)),
                 static_cast<int>(std::lround((plot_->height() + header) * ratio)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Colours::background());
    plot_->renderPicture(&image, QPoint(0, header));
    if (fresh)
        plot_->setFrame(shown);
    return image;
}

QImage HistoryWindow::labelledPicture(double ratio)
{
    // A title and the stretch above the plot (its legend is the plot's own),
    // so that the picture tells what it shows away from the window.
    const int header = pictureHeaderHeight();
    QImage image = picture(ratio, header);
    const Span span = plot_->frame().span;
    const IntlFormat format = readIntlFormat();
    const QString title =
        QStringLiteral("Casa Lookout history: %1").arg(QFileInfo(QString::fromStdString(database_.path())).fileName());
    const QString range = QStringLiteral("%1 to %2")
                              .arg(QString::fromStdString(formatDateTime(span.from, format)),
                                   QString::fromStdString(formatDateTime(span.to - 1, format)));
    QPainter painter(&image);
    QFont bold = plot_->font();
    bold.setBold(true);
    painter.setPen(QColor(30, 30, 30));
    painter.setFont(bold);
    painter.drawText(QRectF(8, 4, plot_->width() - 16, header / 2.0 - 2), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(plot_->font());
    painter.drawText(QRectF(8, header / 2.0, plot_->width() - 16, header / 2.0 - 4), Qt::AlignLeft | Qt::AlignVCenter,
                     range);
    painter.end();
    image.setText(QStringLiteral("Title"), title);
    image.setText(QStringLiteral("Description"), range);
    return image;
}

bool HistoryWindow::exportPng(const QString& path, QString* error)
{
    // At the screen's device pixel ratio, as sharp as the window shows it.
    const QImage picture = labelledPicture(plot_->devicePixelRatioF());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(PRIVATE) || !picture.save(&file, "PNG") ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QTableView* HistoryWindow::tableView()
{
    if (table_)
        return table_;
    settleFirstRead();
    table_ = new QTableView;
    model_->setFrame(plot_->frame(), format_);
    table_->setModel(model_.get());
    table_->setAccessibleName(QStringLiteral("History table"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // Sized when shown, from a sample of its rows (sizing to every row's
    // contents at every frame took most of the window's first frame).
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setResizeContentsPrecision(TABLE_SAMPLE_ROWS);
    table_->verticalHeader()->setResizeContentsPrecision(TABLE_SAMPLE_ROWS);
    table_->setColumnHidden(FrameTableModel::COLUMNS - 1, true);
    tablePage_->layout()->addWidget(table_);
    return table_;
}

void HistoryWindow::sizeTable()
{
    if (table_ && tabs_->currentWidget() == tablePage_)
        table_->resizeColumnsToContents();
}

void HistoryWindow::chooseExportRawCsv()
{
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export Raw Rows as CSV"), QStringLiteral("history-rows.csv"),
                                     QStringLiteral("CSV files (*.csv)"));
    QString error;
    if (!path.isEmpty() && !exportRawCsv(path, &error))
        QMessageBox::warning(this, QStringLiteral("Export CSV"), error);
}

void HistoryWindow::chooseExportCsv()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"), QStringLiteral("history.csv"),
                                                      QStringLiteral("CSV files (*.csv)"));
    QString error;
    if (!path.isEmpty() && !exportCsv(path, &error))
        QMessageBox::warning(this, QStringLiteral("Export CSV"), error);
}

void HistoryWindow::chooseExportPng()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export PNG"), QStringLiteral("history.png"),
                                                      QStringLiteral("PNG images (*.png)"));
    QString error;
    if (!path.isEmpty() && !exportPng(path, &error))
        QMessageBox::warning(this, QStringLiteral("Export PNG"), error);
}

}  // namespace plot

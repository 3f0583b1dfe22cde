// SPDX-License-Identifier: MIT
// The history window: the plot and a table of the same rows, the ranges
// (hour, day, week, month, year, all, or any stretch chosen on the plot), the
// following of new data while it shows now, and the export of what is shown
// as CSV and PNG.
#pragma once

#include "tools/plot/history_query.h"
#include "tools/plot/plot_widget.h"

#include <QImage>
#include <QMainWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QAction;
class QLabel;
class QTableView;
class QTabWidget;
class QTimer;

namespace plot {

class FrameTableModel;

class HistoryWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget* parent = nullptr);
    // The window for the history at `path`, opened read-only while the
    // window is made; opened() says whether it could be.
    explicit HistoryWindow(const QString& path, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Opens the database read-only; on failure the window is unchanged and
    // `error` says why.
    bool openDatabase(const QString& path, QString* error);
    // Whether the history named at the making could be opened (else `error`
    // says why); the window then shows it as openDatabase() does.  Asked
    // before the window is shown.
    bool opened(QString* error);

    // The clock, UTC seconds (tests set their own).
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    // How long one look at the file may take (tests shorten it).
    void setReadLimit(int milliseconds) { database_.setReadLimit(milliseconds); }

    // The stretch ending now, `seconds` long, followed as new data comes.
    void showLast(std::int64_t seconds);
    void showAll();
    // A stretch of its own: it stays where it is.
    void showSpan(Span span);
    // Asks the database again for what is shown (the follow timer's look).
    void refresh();

    // The shown rows, one a column (or a run of columns with nothing heard).
    bool exportCsv(const QString& path, QString* error);
    // Every change and record of the shown stretch, as the database holds them.
    bool exportRawCsv(const QString& path, QString* error);
    // The plot as a picture at a device pixel ratio, a column of the
    // database's per device pixel (PNG export: the screen's ratio).
    // `header` logical pixels are left blank above it.
    QImage picture(double ratio, int header = 0);
    // The exported picture: a title and the stretch shown above the plot.
    QImage labelledPicture(double ratio);
    bool exportPng(const QString& path, QString* error);

    Span span() const { return span_; }
    // Whether the reader that goes ahead at the open is still to start (it
    // starts once the first frame is painted) or at work.
    bool readingAhead() const { return aheadThread_.joinable() || (database_.isOpen() && !aheadStarted_); }
    bool following() const { return following_; }
    PlotWidget* plotWidget() const { return plot_; }
    // The table (made on first asking, as when its tab is first shown).
    QTableView* tableView();
    QTabWidget* tabs() const { return tabs_; }
    QTimer* followTimer() const { return followTimer_; }
    QLabel* statusLabel() const { return status_; }
    QAction* rangeAction(int index) const;  // 0 hour ... 5 all
    QAction* exportCsvAction() const { return exportCsv_; }
    QAction* exportPngAction() const { return exportPng_; }
    QAction* exportRawCsvAction() const { return exportRawCsv_; }
    // The reads of the shown stretch made so far (not the read-ahead's).
    int readsMade() const { return readsMade_; }
    // The height of the title and range above the plot in an exported picture.
    static int pictureHeaderHeight();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What one read of the shown stretch gave.
    struct Read {
        bool ok = false;
        bool timedOut = false;
        Frame frame;
        std::string why;
    };
    // The plot, the table and the status line after a read (the plot is
    // given a read's frame before).
    void showRead(const Read& read);
    // The first read, if it is still to be taken: waited for and shown
    // (`painting`: for the plot's paint about to be made).
    void settleFirstRead(bool painting = false);
    std::int64_t now() const;
    void chooseExportCsv();
    void chooseExportRawCsv();
    void sizeTable();
    // The title, the opening range and the following, once the file is open
    // (`all`: the first and last times kept, when there are any).
    void beginShowing(const QString& path, std::optional<Span> all);
    // The range the history fills at the open: the day, or all of a shorter one.
    void showOpeningRange(std::optional<Span> all);
    // From the first time kept to now.
    void showAllOf(Span all);
    void chooseExportPng();
    void showProblem(const QString& text);
    // "Following new data" in the status line while the stretch follows now.
    void showFollowing();
    void readAhead(const std::string& path);
    void adoptAhead();

    HistoryDatabase database_;
    // The open begun at the making (the path, whether it was opened, why
    // not, the times kept).
    QString openingPath_;
    bool openedEarly_ = false;
    std::string openingError_;
    std::optional<Span> openingExtent_;
    PlotWidget* plot_;
    QWidget* tablePage_;
    QTableView* table_ = nullptr;
    IntlFormat format_;
    QTabWidget* tabs_;
    QLabel* status_;
    QTimer* followTimer_;
    std::unique_ptr<FrameTableModel> model_;
    QList<QAction*> ranges_;
    QAction* exportCsv_;
    QAction* exportPng_;
    QAction* exportRawCsv_;
    std::function<std::int64_t()> clock_;
    Span span_;
    bool following_ = true;
    std::int64_t followLength_ = 86400;
    bool followAll_ = false;  // following from the history's start, not a length
    // Nothing is read before the window is laid out: the first read is at
    // the width shown.
    bool laidOut_ = false;
    int readsMade_ = 0;
    std::string aheadPath_;
    bool aheadStarted_ = false;
    QString problem_;
    // A reader of its own that goes ahead on a thread: the month's, the
    // year's and the whole history's buckets, so that their first draw
    // finds them kept.
    std::unique_ptr<HistoryDatabase> ahead_;
    std::thread aheadThread_;
    std::atomic<bool> aheadStop_{false};
    // The first read, begun at the show (joined before anything else of
    // the window touches the database).
    std::unique_ptr<Read> firstRead_;
    std::jthread firstReader_;
};

// One row of the table and of the CSV: a column of the frame, or a run of
// columns with nothing heard, taken together.
struct TableRow {
    std::int64_t from = 0;
    std::int64_t to = 0;
    int column = -1;  // -1: nothing heard from `from` to `to`
};
std::vector<TableRow> tableRows(const Frame& frame);

}  // namespace plot

// SPDX-License-Identifier: MIT
// The history window: the range buttons, the plot, a table of the same rows
// for screen readers and keyboard users, and export as CSV and PNG.
#pragma once

#include "tools/history/history_reader.h"
#include "tools/history/plot_widget.h"

#include <QMainWindow>

class QAction;
class QTableWidget;
class QTabWidget;
class QLabel;

// The shown range's rows as CSV: one row per column that holds anything,
// the time in ISO 8601 local time with its offset.
QString csvOf(const PlotData& data);

class HistoryWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget* parent = nullptr);

    bool openFile(const QString& path, QString* error);

    PlotWidget* plot() const { return plot_; }
    QTableWidget* table() const { return table_; }
    QTabWidget* tabs() const { return tabs_; }
    QAction* rangeAction(const QString& name) const;
    QAction* exportCsvAction() const { return exportCsv_; }
    QAction* exportPngAction() const { return exportPng_; }

    bool exportCsv(const QString& path, QString* error);
    bool exportPng(const QString& path, QString* error);
    void fillTable();

private:
    void updateStatus();

    plot::HistoryReader reader_;
    PlotWidget* plot_;
    QTableWidget* table_;
    QTabWidget* tabs_;
    QLabel* status_;
    QAction* exportCsv_;
    QAction* exportPng_;
    QList<QAction*> ranges_;
    QString path_;
};

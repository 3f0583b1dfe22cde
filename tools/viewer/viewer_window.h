// SPDX-License-Identifier: MIT
// The viewer's window: one read-only text file in a monospace font, opened at
// its end and following the file as it grows or is replaced.
#pragma once

#include "tools/viewer/viewer_reading.h"

#include <QMainWindow>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QWidget;

class ViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ViewerWindow(QWidget* parent = nullptr);

    // Shows the file at path, scrolled to its end, and names the window after
    // it.  On failure the window is unchanged, and error says why.
    bool openFile(const QString& path, QString* error);

    // Reads the file again, keeping the scroll position; on failure tells the
    // user in a message box and keeps showing what was read before.
    void reload();

    // Looks at the file once, as the follow timer does: new bytes at its end
    // are added to the text; a file replaced by another (a new log after the
    // old one became the backup) or cut shorter is read afresh.  A file that
    // is briefly missing or cannot be read is left as last shown, silently.
    void follow();

    // Finds the next (or previous) place of the find bar's text from the
    // cursor, going round the end of the text once.  Returns whether found.
    bool findNext(bool backwards = false);

    QPlainTextEdit* textView() const { return text_; }
    QLineEdit* findEdit() const { return findEdit_; }
    QWidget* findBar() const { return findBar_; }
    QLabel* findStatus() const { return findStatus_; }
    QTimer* followTimer() const { return followTimer_; }
    QAction* reloadAction() const { return reload_; }
    QAction* closeAction() const { return close_; }
    QAction* historyAction() const { return history_; }
    QAction* findAction() const { return find_; }
    QAction* findNextAction() const { return findNext_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showText(const QString& text, bool keepPosition);
    void openFindBar();
    void escape();
    bool atEnd() const;
    void scrollToEnd();

    QPlainTextEdit* text_;
    QWidget* findBar_;
    QLineEdit* findEdit_;
    QLabel* findStatus_;
    QTimer* followTimer_;
    QAction* reload_;
    QAction* close_;
    QAction* history_;
    QAction* find_;
    QAction* findNext_;
    QAction* findPrevious_;
    QAction* escape_;
    QString path_;
    QString shown_;
    FileIdentity identity_;
    bool scrolledOnce_ = false;
};

// SPDX-License-Identifier: MIT
#include "tools/viewer/viewer_window.h"

#include "tools/common/tool_icon.h"
#include "tools/common/tool_keys.h"
#include "tools/viewer/history_launch.h"
#include "tools/viewer/viewer_text.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Tabs every eight columns, as the log's columns expect.
constexpr int TAB_COLUMNS = 8;

// The program writes at most one burst of records a second.
constexpr int FOLLOW_INTERVAL_MS = 1000;

QFont viewerFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent)
    : QMainWindow(parent),
      text_(new QPlainTextEdit),
      findBar_(new QWidget),
      findEdit_(new QLineEdit),
      findStatus_(new QLabel),
      followTimer_(new QTimer(this))
{
    setWindowIcon(casaLookoutIcon());
    text_->setReadOnly(true);
    // Set after setReadOnly(), which chooses interaction flags of its own. Keyboard selection lets
    // the reader move and select without a mouse.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(viewerFont());
    // The tab stop is a distance in pixels, measured in the text's own font, so setFont() must
    // come first: a space 7.5 pixels wide gives 60.
    text_->setTabStopDistance(QFontMetricsF(text_->font()).horizontalAdvance(QLatin1Char(' ')) * TAB_COLUMNS);

    // The find bar below the text: hidden until Ctrl+F.
    auto* findLayout = new QHBoxLayout(findBar_);
    findLayout->setContentsMargins(4, 2, 4, 2);
    findLayout->addWidget(new QLabel(QStringLiteral("Find:")));
    findEdit_->setAccessibleName(QStringLiteral("Find"));
    findLayout->addWidget(findEdit_, 1);
    auto* nextButton = new QPushButton(QStringLiteral("&Next"));
    nextButton->setAutoDefault(false);
    findLayout->addWidget(nextButton);
    findLayout->addWidget(findStatus_);
    findBar_->hide();
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    // clicked carries a checked flag; the lambda keeps it from reaching findNext() as its
    // backwards argument.
    connect(nextButton, &QPushButton::clicked, this, [this] { findNext(); });

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(text_, 1);
    layout->addWidget(findBar_);
    setCentralWidget(central);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    reload_ = file->addAction(QStringLiteral("&Reload"));
    reload_->setShortcut(QKeySequence(Qt::Key_F5));
    connect(reload_, &QAction::triggered, this, &ViewerWindow::reload);
    // The house's history beside the log: its plot, in a window of its own.
    history_ = file->addAction(QStringLiteral("House &History..."));
    history_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    // path_ is read when the action is triggered, so the history is the one beside the file then
    // open.
    connect(history_, &QAction::triggered, this, [this] { openHouseHistory(this, path_); });
    file->addSeparator();
    close_ = file->addAction(QStringLiteral("&Close"));
    close_->setShortcuts(closeKeys());
    connect(close_, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    find_ = edit->addAction(QStringLiteral("&Find..."));
    find_->setShortcuts(keysWithFirst(QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence::Find));
    connect(find_, &QAction::triggered, this, &ViewerWindow::openFindBar);
    findNext_ = edit->addAction(QStringLiteral("Find &Next"));
    findNext_->setShortcuts(keysWithFirst(QKeySequence(Qt::Key_F3), QKeySequence::FindNext));
    // With nothing to look for yet, the key opens the find bar instead of searching.
    connect(findNext_, &QAction::triggered, this, [this] {
        if (findEdit_->text().isEmpty())
            openFindBar();
        else
            findNext();
    });
    findPrevious_ = edit->addAction(QStringLiteral("Find &Previous"));
    findPrevious_->setShortcuts(keysWithFirst(QKeySequence(Qt::SHIFT | Qt::Key_F3), QKeySequence::FindPrevious));
    connect(findPrevious_, &QAction::triggered, this, [this] {
        if (findEdit_->text().isEmpty())
            openFindBar();
        else
            findNext(true);
    });

    // Escape leaves the find bar when it has the focus, else closes the window.
    escape_ = new QAction(this);
    escape_->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(escape_, &QAction::triggered, this, &ViewerWindow::escape);
    addAction(escape_);

    followTimer_->setInterval(FOLLOW_INTERVAL_MS);
    connect(followTimer_, &QTimer::timeout, this, &ViewerWindow::follow);

    setWindowTitle(QStringLiteral("Viewer"));
    resize(640, 480);
}

// Members change only after the read has succeeded, which keeps a failed call without effect. The
// follow timer starts here, so an empty window never polls.
bool ViewerWindow::openFile(const QString& path, QString* error)
{
    QByteArray bytes;
    FileIdentity identity;
    if (!readWholeFile(path, &bytes, error, &identity))
        return false;
    path_ = path;
    // This identity belongs to the bytes just read, not to a later look at the path, so growth
    // after the read still shows as a difference in follow().
    identity_ = identity;
    showText(viewerTextFromBytes(bytes), false);
    scrollToEnd();
    setWindowTitle(QStringLiteral("%1 - Viewer").arg(QFileInfo(path).fileName()));
    followTimer_->start();
    return true;
}

void ViewerWindow::reload()
{
    if (path_.isEmpty())
        return;
    QByteArray bytes;
    QString error;
    FileIdentity identity;
    if (!readWholeFile(path_, &bytes, &error, &identity)) {
        QMessageBox::warning(this, windowTitle(), error);
        return;
    }
    // Without this the next follow() would compare with the older identity and read the same file
    // again.
    identity_ = identity;
    showText(viewerTextFromBytes(bytes), true);
}

void ViewerWindow::follow()
{
    if (path_.isEmpty())
        return;
    // Compares device, inode and size without opening the file, so a tick with no change costs no
    // read.
    const FileIdentity now = fileIdentity(path_);
    if (now.size < 0 || now == identity_)
        return;  // missing for a moment (a rotation), or unchanged
    QByteArray bytes;
    QString error;
    FileIdentity identity;
    // identity_ still holds the old value here, so the next tick sees the difference and tries
    // again.
    if (!readWholeFile(path_, &bytes, &error, &identity))
        return;
    identity_ = identity;
    // Asked before the text changes: added lines raise the scroll bar's maximum, and a reader at
    // the end would no longer seem to be there.
    const bool followEnd = atEnd();
    const QString text = viewerTextFromBytes(bytes);
    // With "a\n" shown and "a\nb\n" read, only "b\n" is added. A file cut shorter or begun anew
    // does not start with the shown text and is set afresh.
    if (text.startsWith(shown_)) {
        // Grown: add only the new lines, so a selection or a found place stays.
        QTextCursor end(text_->document());
        // A cursor of its own edits the document directly; read-only stops just the user's typing,
        // and the view's own cursor is not used.
        end.movePosition(QTextCursor::End);
        end.insertText(text.mid(shown_.size()));
        shown_ = text;
    } else {
        // A reader elsewhere in the text keeps the scroll position; one at the end is taken to the
        // new end below.
        showText(text, !followEnd);
    }
    if (followEnd)
        scrollToEnd();
}

// Replaces the whole text, and shown_ with it, as follow() compares the next read with shown_. The
// scroll values are taken first because setPlainText() resets them; when the new text is shorter,
// the scroll bars limit them to their new range.
void ViewerWindow::showText(const QString& text, bool keepPosition)
{
    const int vertical = text_->verticalScrollBar()->value();
    const int horizontal = text_->horizontalScrollBar()->value();
    text_->setPlainText(text);
    shown_ = text;
    if (keepPosition) {
        text_->verticalScrollBar()->setValue(vertical);
        text_->horizontalScrollBar()->setValue(horizontal);
    }
}

// A text that fits the window has value and maximum both 0 and so counts as at the end.
bool ViewerWindow::atEnd() const
{
    const QScrollBar* bar = text_->verticalScrollBar();
    return bar->value() >= bar->maximum();
}

// Moves the text cursor too, which drops a selection and makes the next search start from the end.
// Showing the cursor can scroll sideways to the end of a long last line, so the horizontal bar is
// set back last.
void ViewerWindow::scrollToEnd()
{
    QTextCursor end(text_->document());
    end.movePosition(QTextCursor::End);
    text_->setTextCursor(end);
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
    text_->horizontalScrollBar()->setValue(0);
}

void ViewerWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The text's height is known only once the window has its size.
    if (!scrolledOnce_ && !path_.isEmpty()) {
        // Only the first showing scrolls; when the window is shown again later, the reader's place
        // stays.
        scrolledOnce_ = true;
        scrollToEnd();
    }
}

// The bar is shown first, since a hidden field cannot take the focus. Selecting the old text lets
// typing replace it.
void ViewerWindow::openFindBar()
{
    findBar_->show();
    findEdit_->setFocus(Qt::ShortcutFocusReason);
    findEdit_->selectAll();
}

bool ViewerWindow::findNext(bool backwards)
{
    const QString wanted = findEdit_->text();
    if (wanted.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (text_->find(wanted, flags)) {
        findStatus_->clear();
        return true;
    }
    // Round the end once, from the other end of the text.
    const QTextCursor kept = text_->textCursor();
    QTextCursor from(text_->document());
    from.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    // The view searches from its own cursor, so the new start must be set there.
    text_->setTextCursor(from);
    if (text_->find(wanted, flags)) {
        findStatus_->setText(backwards ? QStringLiteral("Went on from the end")
                                       : QStringLiteral("Went on from the top"));
        return true;
    }
    // The second search began with the cursor moved, so a miss puts back the reader's place and
    // selection.
    text_->setTextCursor(kept);
    findStatus_->setText(QStringLiteral("Not found"));
    return false;
}

void ViewerWindow::escape()
{
    // An open find bar without the focus does not hold Escape back: the window closes.
    if (findBar_->isVisible() && findBar_->isAncestorOf(QApplication::focusWidget())) {
        findBar_->hide();
        // With the focus in the text, a second Escape closes the window.
        text_->setFocus(Qt::OtherFocusReason);
        return;
    }
    close();
}

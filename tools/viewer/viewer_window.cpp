#include "tools/viewer/viewer_window.h"

#include "tools/viewer/read_file.h"
#include "tools/viewer/viewer_text.h"

#include <QAction>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace {

// Tabs every eight columns, as the log's columns expect.
constexpr int TAB_COLUMNS = 8;

QFont viewerFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

// Ctrl+W everywhere, and the desktop's own Close keys besides; a key given
// twice would make the shortcut ambiguous and dead.
QList<QKeySequence> closeKeys()
{
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

} // namespace

ViewerWindow::ViewerWindow(QWidget* parent)
    : QMainWindow(parent)
    , text_(new QPlainTextEdit(this))
{
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(viewerFont());
    text_->setTabStopDistance(QFontMetricsF(text_->font()).horizontalAdvance(QLatin1Char(' ')) * TAB_COLUMNS);
    setCentralWidget(text_);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    reload_ = file->addAction(QStringLiteral("&Reload"));
    reload_->setShortcut(QKeySequence(Qt::Key_F5));
    connect(reload_, &QAction::triggered, this, &ViewerWindow::reload);
    file->addSeparator();
    close_ = file->addAction(QStringLiteral("&Close"));
    close_->setShortcuts(closeKeys());
    connect(close_, &QAction::triggered, this, &QWidget::close);

    setWindowTitle(QStringLiteral("Viewer"));
    resize(640, 480);
}

bool ViewerWindow::openFile(const QString& path, QString* error)
{
    QByteArray bytes;
    if (!readWholeFile(path, &bytes, error))
        return false;
    path_ = path;
    text_->setPlainText(viewerTextFromBytes(bytes));
    setWindowTitle(QStringLiteral("%1 - Viewer").arg(QFileInfo(path).fileName()));
    return true;
}

void ViewerWindow::reload()
{
    if (path_.isEmpty())
        return;
    QByteArray bytes;
    QString error;
    if (!readWholeFile(path_, &bytes, &error)) {
        QMessageBox::warning(this, windowTitle(), error);
        return;
    }
    const int vertical = text_->verticalScrollBar()->value();
    const int horizontal = text_->horizontalScrollBar()->value();
    text_->setPlainText(viewerTextFromBytes(bytes));
    text_->verticalScrollBar()->setValue(vertical);
    text_->horizontalScrollBar()->setValue(horizontal);
}

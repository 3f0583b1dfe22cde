#include "tools/help/help_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QUrl>

namespace {

constexpr int INDEX_TOPIC = 0;

// Fixed lines (settings file and log examples) keep their blanks and columns.
const char* const HELP_STYLE = "pre { font-family: monospace; margin-left: 16px; }"
                               "h2 { margin-bottom: 8px; }"
                               "h3 { margin-top: 12px; margin-bottom: 4px; }";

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

HelpBrowser::HelpBrowser(const HelpFile& file, QWidget* parent)
    : QTextBrowser(parent)
    , file_(file)
{
    setOpenExternalLinks(false);
    setOpenLinks(true);
    document()->setDefaultStyleSheet(QString::fromLatin1(HELP_STYLE));
    document()->setDocumentMargin(10);
}

int HelpBrowser::currentTopic() const
{
    return topicFromAddress(source().toString());
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    const int topic = topicFromAddress(name.toString());
    if (topic >= 0 || type == QTextDocument::HtmlResource)
        return topicHtml(file_, topic);
    return QTextBrowser::loadResource(type, name);
}

HelpWindow::HelpWindow(HelpFile file, const QString& fileName, QWidget* parent)
    : QMainWindow(parent)
    , file_(std::move(file))
    , browser_(new HelpBrowser(file_, this))
{
    setCentralWidget(browser_);

    contents_ = new QAction(QStringLiteral("&Contents"), this);
    contents_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    connect(contents_, &QAction::triggered, this, [this] { showTopic(INDEX_TOPIC); });

    back_ = new QAction(QStringLiteral("&Back"), this);
    back_->setShortcut(QKeySequence::Back);
    back_->setEnabled(false);
    connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);

    forward_ = new QAction(QStringLiteral("&Forward"), this);
    forward_->setShortcut(QKeySequence::Forward);
    forward_->setEnabled(false);
    connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);

    close_ = new QAction(QStringLiteral("&Close"), this);
    close_->setShortcuts(closeKeys());
    connect(close_, &QAction::triggered, this, &QWidget::close);

    QMenu* menu = menuBar()->addMenu(QStringLiteral("&File"));
    menu->addAction(close_);
    menu = menuBar()->addMenu(QStringLiteral("&Go"));
    menu->addAction(contents_);
    menu->addAction(back_);
    menu->addAction(forward_);

    QToolBar* tools = addToolBar(QStringLiteral("Navigation"));
    tools->setObjectName(QStringLiteral("navigation"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addAction(contents_);
    tools->addAction(back_);
    tools->addAction(forward_);

    setWindowTitle(QStringLiteral("%1 - Help").arg(fileName));
    resize(600, 520);
    showTopic(INDEX_TOPIC);
}

void HelpWindow::showTopic(int index)
{
    if (browser_->currentTopic() == index)
        return;
    browser_->setSource(QUrl(topicAddress(index)), QTextDocument::HtmlResource);
}

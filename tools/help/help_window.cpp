// SPDX-License-Identifier: MIT
#include "tools/help/help_window.h"

#include "tools/common/tool_icon.h"
#include "tools/common/tool_keys.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

namespace {

// Shows the topics of a parsed help file in a text browser, with a side panel for the index and
// the search. Navigation goes by topic number: showTopic sets the address "topic:N" as the
// browser's source, and loadResource answers that address with HTML from topicHtml. Links inside a
// page use the same addresses, so they share the browser's back and forward history with the lists
// and the Contents action. List items carry their topic number as data, which openItem reads.
constexpr int INDEX_TOPIC = 0;

// A list item's topic number; letter headings carry none.
constexpr int TOPIC_ROLE = Qt::UserRole;

// Fixed lines (settings file and log examples) keep their blanks and columns.
const char* const HELP_STYLE = "pre { font-family: monospace; margin-left: 16px; }"
                               "h2 { margin-bottom: 8px; }"
                               "h3 { margin-top: 12px; margin-bottom: 4px; }";

}  // namespace

HelpBrowser::HelpBrowser(const HelpFile& file, QWidget* parent) : QTextBrowser(parent), file_(file)
{
    // With external links off, a click on a "topic:" link is loaded by the browser itself and not
    // handed to the desktop.
    setOpenExternalLinks(false);
    setOpenLinks(true);
    // Must be set before the first page is loaded: a default style sheet does not change content
    // already in the document.
    document()->setDefaultStyleSheet(QString::fromLatin1(HELP_STYLE));
    document()->setDocumentMargin(10);
}

// Before the first page the source is empty and this gives -1, so the constructor's showTopic call
// is not taken for a repeat.
int HelpBrowser::currentTopic() const
{
    return topicFromAddress(source().toString());
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    const int topic = topicFromAddress(name.toString());
    // A topic address is answered whatever type is asked for. Any other address asked for as HTML
    // has topic -1 and gets the "No such topic" page; the remaining resources go to the base
    // class.
    if (topic >= 0 || type == QTextDocument::HtmlResource)
        return topicHtml(file_, topic);
    return QTextBrowser::loadResource(type, name);
}

HelpWindow::HelpWindow(HelpFile file, const QString& fileName, QWidget* parent)
    : QMainWindow(parent),
      file_(std::move(file)),
      browser_(new HelpBrowser(file_, this))
{
    setWindowIcon(casaLookoutIcon());
    setCentralWidget(browser_);

    contents_ = new QAction(QStringLiteral("&Contents"), this);
    contents_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    connect(contents_, &QAction::triggered, this, [this] { showTopic(INDEX_TOPIC); });

    back_ = new QAction(QStringLiteral("&Back"), this);
    back_->setShortcut(QKeySequence::Back);
    // There is no history at the start; from then on the browser's own signal switches the action.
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

    index_ = new QAction(QStringLiteral("&Index"), this);
    index_->setShortcuts(keysWithFirst(QKeySequence(Qt::Key_F1), QKeySequence::HelpContents));
    connect(index_, &QAction::triggered, this, &HelpWindow::openIndex);

    search_ = new QAction(QStringLiteral("&Search..."), this);
    search_->setShortcuts(keysWithFirst(QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence::Find));
    connect(search_, &QAction::triggered, this, &HelpWindow::openSearch);

    // The side panel: the A-Z index and the search over all topics.
    indexList_ = new QListWidget;
    indexList_->setAccessibleName(QStringLiteral("Index"));
    searchEdit_ = new QLineEdit;
    searchEdit_->setAccessibleName(QStringLiteral("Search words"));
    searchEdit_->setPlaceholderText(QStringLiteral("Words to find"));
    searchResults_ = new QListWidget;
    searchResults_->setAccessibleName(QStringLiteral("Topics found"));
    // This page, the two lists and the edit field are made without a parent; the layout, the tabs
    // and the dock take them over below.
    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    searchLayout->addWidget(searchEdit_);
    searchLayout->addWidget(searchResults_, 1);
    tabs_ = new QTabWidget;
    // openIndex and openSearch choose the tabs by number, 0 and 1, so the order here must match
    // them.
    tabs_->addTab(indexList_, QStringLiteral("Index"));
    tabs_->addTab(searchPage, QStringLiteral("Search"));
    panel_ = new QDockWidget(QStringLiteral("Topics"), this);
    panel_->setObjectName(QStringLiteral("topics"));
    panel_->setFeatures(QDockWidget::DockWidgetClosable);
    panel_->setWidget(tabs_);
    addDockWidget(Qt::LeftDockWidgetArea, panel_);
    panel_->hide();
    // Filled once, since the topics stay the same while the window lives.
    buildIndex();
    connect(searchEdit_, &QLineEdit::textChanged, this, &HelpWindow::search);
    connect(searchEdit_, &QLineEdit::returnPressed, this, [this] {
        // searchTopics puts the best topic first, so Enter in the search field opens that one.
        if (searchResults_->count() > 0)
            openItem(searchResults_->item(0));
    });
    // Where a single click also activates an item, both signals arrive for it; the second does
    // nothing, as showTopic returns when the topic is already shown.
    connect(indexList_, &QListWidget::itemActivated, this, &HelpWindow::openItem);
    connect(indexList_, &QListWidget::itemClicked, this, &HelpWindow::openItem);
    connect(searchResults_, &QListWidget::itemActivated, this, &HelpWindow::openItem);
    connect(searchResults_, &QListWidget::itemClicked, this, &HelpWindow::openItem);

    QMenu* menu = menuBar()->addMenu(QStringLiteral("&File"));
    menu->addAction(close_);
    menu = menuBar()->addMenu(QStringLiteral("&Go"));
    menu->addAction(contents_);
    menu->addAction(back_);
    menu->addAction(forward_);
    menu->addSeparator();
    menu->addAction(index_);
    menu->addAction(search_);

    QToolBar* tools = addToolBar(QStringLiteral("Navigation"));
    tools->setObjectName(QStringLiteral("navigation"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addAction(contents_);
    tools->addAction(back_);
    tools->addAction(forward_);
    tools->addAction(index_);
    tools->addAction(search_);

    setWindowTitle(QStringLiteral("%1 - Help").arg(fileName));
    resize(600, 520);
    showTopic(INDEX_TOPIC);
}

void HelpWindow::showTopic(int index)
{
    // Returning here keeps the reader's place in the page, which a fresh load could lose.
    if (browser_->currentTopic() == index)
        return;
    // The type is given outright, as the address has no file ending to tell it from.
    browser_->setSource(QUrl(topicAddress(index)), QTextDocument::HtmlResource);
}

void HelpWindow::buildIndex()
{
    // Starts null, which no listed title's letter equals, so a heading comes before the first
    // title. "Logs" and "The log file" both fall under one L.
    QChar letter;
    for (int topic : topicsByTitle(file_)) {
        const QString& title = file_.topics.at(topic).title;
        const QChar first = indexLetter(title);
        if (first != letter) {
            letter = first;
            auto* heading = new QListWidgetItem(QString(letter), indexList_);
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            // Enabled but not selectable: a heading only divides the list.
            heading->setFlags(Qt::ItemIsEnabled);
        }
        auto* item = new QListWidgetItem(title, indexList_);
        item->setData(TOPIC_ROLE, topic);
    }
}

void HelpWindow::search()
{
    searchResults_->clear();
    // Runs at each change of the text; an empty field finds nothing and leaves the list empty.
    for (int topic : searchTopics(file_, searchEdit_->text())) {
        auto* item = new QListWidgetItem(file_.topics.at(topic).title, searchResults_);
        item->setData(TOPIC_ROLE, topic);
    }
}

void HelpWindow::openItem(QListWidgetItem* item)
{
    if (!item)
        return;
    // A heading has no number, and its invalid value would turn into 0, so without the test a
    // click on it would open the contents page.
    const QVariant topic = item->data(TOPIC_ROLE);
    if (topic.isValid())
        showTopic(topic.toInt());
}

void HelpWindow::openIndex()
{
    panel_->show();
    tabs_->setCurrentIndex(0);
    // A letter heading is no topic: stand on the first topic instead.
    const QListWidgetItem* current = indexList_->currentItem();
    if (!current || !current->data(TOPIC_ROLE).isValid()) {
        // With no current item the row is -1, so the search starts at 0; from a heading it moves
        // down. With a heading at row 0 and its first topic at row 1, row 1 becomes current.
        for (int row = std::max(0, indexList_->currentRow()); row < indexList_->count(); ++row) {
            if (indexList_->item(row)->data(TOPIC_ROLE).isValid()) {
                indexList_->setCurrentRow(row);
                break;
            }
        }
    }
    indexList_->setFocus(Qt::ShortcutFocusReason);
}

void HelpWindow::openSearch()
{
    panel_->show();
    tabs_->setCurrentIndex(1);
    searchEdit_->setFocus(Qt::ShortcutFocusReason);
    // The old words stay visible with their results, and typing replaces them at once.
    searchEdit_->selectAll();
}

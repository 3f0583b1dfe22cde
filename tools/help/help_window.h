// SPDX-License-Identifier: MIT
// The help viewer's window: the topics of one help file, with links, Back,
// Forward, a way back to the contents, an A-Z index of the topics and a
// search over all of them.
#pragma once

#include "tools/help/help_file.h"

#include <QMainWindow>
#include <QTextBrowser>

class QAction;
class QDockWidget;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;

// Shows topics of a help file; a link to a topic loads it into the browser's
// own history, so Back and Forward work as in any browser.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    HelpBrowser(const HelpFile& file, QWidget* parent = nullptr);

    // The topic shown, or -1.
    int currentTopic() const;

    QVariant loadResource(int type, const QUrl& name) override;

private:
    const HelpFile& file_;
};

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    // Opens on the index, the file's first topic.  fileName names the window.
    HelpWindow(HelpFile file, const QString& fileName, QWidget* parent = nullptr);

    HelpBrowser* browser() const { return browser_; }
    QAction* contentsAction() const { return contents_; }
    QAction* backAction() const { return back_; }
    QAction* forwardAction() const { return forward_; }
    QAction* closeAction() const { return close_; }
    QAction* indexAction() const { return index_; }
    QAction* searchAction() const { return search_; }

    // The side panel with the A-Z index and the search.
    QDockWidget* topicsPanel() const { return panel_; }
    QTabWidget* topicsTabs() const { return tabs_; }
    // The A-Z index: letter headings, each followed by its topics' titles.
    QListWidget* indexList() const { return indexList_; }
    QLineEdit* searchEdit() const { return searchEdit_; }
    // The topics found for the search words, best first.
    QListWidget* searchResults() const { return searchResults_; }

    // Opens the side panel on the A-Z index (F1).
    void openIndex();
    // Opens the side panel on the search, ready for words (Ctrl+F).
    void openSearch();

    // Shows the topic (for the Contents command, the index).
    void showTopic(int index);

private:
    void buildIndex();
    void search();
    void openItem(QListWidgetItem* item);

    HelpFile file_;
    HelpBrowser* browser_;
    QAction* contents_;
    QAction* back_;
    QAction* forward_;
    QAction* close_;
    QAction* index_;
    QAction* search_;
    QDockWidget* panel_;
    QTabWidget* tabs_;
    QListWidget* indexList_;
    QLineEdit* searchEdit_;
    QListWidget* searchResults_;
};

// The help viewer's window: the topics of one help file, with links, Back,
// Forward and a way back to the index.
#pragma once

#include "tools/help/help_file.h"

#include <QMainWindow>
#include <QTextBrowser>

class QAction;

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

    // Shows the topic (for the Contents command, the index).
    void showTopic(int index);

private:
    HelpFile file_;
    HelpBrowser* browser_;
    QAction* contents_;
    QAction* back_;
    QAction* forward_;
    QAction* close_;
};

// The viewer's window: one read-only text file in a monospace font.
#pragma once

#include <QMainWindow>
#include <QString>

class QAction;
class QPlainTextEdit;

class ViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ViewerWindow(QWidget* parent = nullptr);

    // Shows the file at path and names the window after it.  On failure the
    // window is unchanged, and error says why.
    bool openFile(const QString& path, QString* error);

    // Reads the file again, keeping the scroll position; on failure tells the
    // user in a message box and keeps showing what was read before.
    void reload();

    QPlainTextEdit* textView() const { return text_; }
    QAction* reloadAction() const { return reload_; }
    QAction* closeAction() const { return close_; }

private:
    QPlainTextEdit* text_;
    QAction* reload_;
    QAction* close_;
    QString path_;
};

// SPDX-License-Identifier: MIT
// Real input for the tool windows: mouse clicks and key presses sent as Qt
// events, and a catcher that answers the next message box.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

inline void clickAt(QWidget* widget, QPoint position)
{
    const QPointF local(position);
    const QPointF global(widget->mapToGlobal(position));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

inline void clickCentre(QWidget* widget)
{
    clickAt(widget, widget->rect().center());
}

// A key press goes through the shortcut map first, as a typed key does.
inline void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

// Shows the window and makes it the active one, so its shortcuts apply.
inline void showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != window; ++i)
        QApplication::processEvents();
}

// Waits, inside whatever event loop runs, for a message box; records its
// text and caption and presses its first button with a mouse click.  A window
// of the tool that shows up instead (the tool did not fail) is closed, so
// that its event loop ends.
class MessageBoxCatcher : public QObject {
public:
    MessageBoxCatcher()
    {
        QTimer::singleShot(0, this, [this] { look(); });
    }

    bool seen = false;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

private:
    void look()
    {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen = true;
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            clickCentre(box->buttons().first());
            return;
        }
        if (++looks_ > 200) {
            for (QWidget* window : QApplication::topLevelWidgets())
                window->close();
            return;
        }
        QTimer::singleShot(0, this, [this] { look(); });
    }

    int looks_ = 0;
};

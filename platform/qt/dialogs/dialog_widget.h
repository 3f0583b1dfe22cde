// SPDX-License-Identifier: MIT
// The Qt widget of a dialog: its drawn frame when it has no caption, the
// title-bar Close, and the dialog keys (Escape, Enter, Tab and Shift+Tab, the
// arrow keys within a group).
#pragma once

#include "platform/qt/base/window_table.h"

#include <QWidget>

namespace qthost {

// A dialog with no caption draws its own frame of this width around the
// client area.
constexpr int DRAWN_FRAME = 4;

// The first control with WS_TABSTOP that can take the focus, in template order.
HWND firstTabStop(const Window& dialog);

class DialogWidget : public QWidget {
public:
    DialogWidget(HWND dialog, Qt::WindowFlags flags, bool drawsFrame);

    // The dialog keys reach the dialog before the control that has the focus.
    void watchKeysOf(QWidget* control);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The title-bar Close goes to the dialog procedure as WM_CLOSE.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void command(int id, LPARAM lParam);
    void pressDefault();
    void moveFocus(bool forward);
    bool moveInGroup(bool forward);

    HWND dialog_;
    bool drawsFrame_;
};

}  // namespace qthost

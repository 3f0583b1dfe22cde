// SPDX-License-Identifier: MIT
// The Qt widgets of a top-level window: the frame (menu bar and client area)
// and the client area that shows the backing image.
#pragma once

#include "platform/winapi.h"

#include <QWidget>

namespace qthost {

class WindowFrameWidget : public QWidget {
public:
    WindowFrameWidget(HWND window, Qt::WindowFlags flags);
    HWND window() const { return window_; }

protected:
    // The title-bar Close asks the window procedure by WM_CLOSE; only it
    // decides, and never while a modal box has the window disabled.
    void closeEvent(QCloseEvent* event) override;

private:
    HWND window_;
};

class ClientAreaWidget : public QWidget {
public:
    ClientAreaWidget(HWND window, QWidget* parent);

protected:
    // Only copies the image: the program draws through GetDC, at any time.
    void paintEvent(QPaintEvent* event) override;
    // A screen of another device pixel ratio: the image is made afresh.
    bool event(QEvent* event) override;

private:
    HWND window_;
};

}  // namespace qthost

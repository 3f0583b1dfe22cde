// SPDX-License-Identifier: MIT
// Device contexts and the update regions of the top-level windows' backing
// images.
#pragma once

#include "platform/winapi.h"

#include <QColor>
#include <QPoint>
#include <QRect>

class QImage;
class QPainter;

namespace qthost {

struct DeviceContext {
    HDC handle = 0;
    HWND window = 0;
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF backgroundColour = RGB(255, 255, 255);
    COLORREF brushColour = RGB(255, 255, 255);
    QPoint position;
    // The part of the image drawn since the context was taken.
    QRect drawn;
};

DeviceContext* findDeviceContext(HDC dc);

// What a drawing call draws with.  image is the backing image of the
// context's window, or none (a dialog, a control or the screen, which draw
// through Qt).  painter is the one painter open on that image while any of
// the window's contexts is out: opened by the first drawing call, closed when
// the last context is given back.  It draws in logical pixels, at ratio
// device pixels each.
struct Canvas {
    DeviceContext* dc = nullptr;
    QImage* image = nullptr;
    QPainter* painter = nullptr;
    qreal ratio = 1.0;
};
Canvas canvasOf(HDC dc);
void noteDrawn(DeviceContext& dc, const QRect& area);

bool takePaintMessage(MSG* msg);
// The part of every top-level window's client area under a screen rectangle
// is invalidated with erasing (a box or dialog has just left it).
void invalidateCoveredArea(const QRect& screenRect);
// A new window starts with everything to paint; a removed one with nothing,
// and its painter is closed.
void forgetUpdateRegion(HWND window);

// A window that has gone to a screen of another device pixel ratio gets a
// backing image at that ratio, erased, and everything to paint again.
void followScreenRatio(HWND window);

QColor qtColour(COLORREF colour);

}  // namespace qthost

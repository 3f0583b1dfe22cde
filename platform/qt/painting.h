// Device contexts and the update regions of the top-level windows' backing
// images.
#pragma once

#include "platform/winapi.h"

#include <QColor>
#include <QPoint>
#include <QRect>

class QImage;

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
// The pixels a context draws on: the backing image of its window, or none
// (a dialog, a control or the screen, which draw through Qt).
QImage* targetImage(const DeviceContext& dc);
void noteDrawn(DeviceContext& dc, const QRect& area);

bool takePaintMessage(MSG* msg);
// The part of every top-level window's client area under a screen rectangle
// is invalidated with erasing (a box or dialog has just left it).
void invalidateCoveredArea(const QRect& screenRect);
// A new window starts with everything to paint; a removed one with nothing.
void forgetUpdateRegion(HWND window);

QColor qtColour(COLORREF colour);

}  // namespace qthost

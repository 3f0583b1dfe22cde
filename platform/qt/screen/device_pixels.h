// SPDX-License-Identifier: MIT
// The backing image at the screen's device pixel ratio: where a logical
// pixel of the client area lands in device pixels, and fills that cover
// exactly those device pixels.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;
class QRegion;
class QWidget;

namespace qthost {

// A client area's backing image of `logical` size at `ratio`, filled with
// `colour`.  At ratio 1 it is the plain image it always was.
QImage newBackingImage(const QSize& logical, qreal ratio, const QColor& colour);
// The client area's size in logical pixels.
QSize logicalSizeOf(const QImage& image);

// Logical pixel edge v falls on device pixel edge round(v * ratio): two
// areas that share a logical edge share the device edge too.
inline int deviceEdge(int logical, qreal ratio)
{
    return ratio == 1.0 ? logical : qRound(logical * ratio);
}
QRect deviceRectOf(const QRect& logical, qreal ratio);
// The width of a one-pixel line in device pixels: the same for every line,
// and never wider than the narrowest device column a logical pixel gets, so
// that a line never spills onto its neighbour.
int strokeWidth(qreal ratio);

// Fills device pixels with an opaque colour through a painter that draws in
// logical coordinates on the backing image.
void fillDevicePixels(QPainter& painter, const QRect& device, qreal ratio, const QColor& colour);

// Copies the parts of the backing image under `region` (logical) onto the
// widget in its paint event, device pixel for device pixel.
void copyToScreen(QWidget& widget, const QImage& image, const QRegion& region);

}  // namespace qthost

// SPDX-License-Identifier: MIT
#include "platform/qt/screen/device_pixels.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <cmath>

namespace qthost {

QImage newBackingImage(const QSize& logical, qreal ratio, const QColor& colour)
{
    QImage image(QSize(deviceEdge(logical.width(), ratio), deviceEdge(logical.height(), ratio)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(colour);
    return image;
}

QSize logicalSizeOf(const QImage& image)
{
    return image.deviceIndependentSize().toSize();
}

QRect deviceRectOf(const QRect& logical, qreal ratio)
{
    if (ratio == 1.0)
        return logical;
    const int left = deviceEdge(logical.left(), ratio);
    const int top = deviceEdge(logical.top(), ratio);
    return QRect(left, top, deviceEdge(logical.left() + logical.width(), ratio) - left,
                 deviceEdge(logical.top() + logical.height(), ratio) - top);
}

int strokeWidth(qreal ratio)
{
    return std::max(1, static_cast<int>(std::floor(ratio + 1e-9)));
}

void fillDevicePixels(QPainter& painter, const QRect& device, qreal ratio, const QColor& colour)
{
    if (device.isEmpty())
        return;
    if (ratio == 1.0) {
        painter.fillRect(device, colour);
        return;
    }
    // The painter scales by the ratio; its integer device edges come back.
    painter.fillRect(QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio, device.height() / ratio),
                     colour);
}

void copyToScreen(QWidget& widget, const QImage& image, const QRegion& region)
{
    QPainter painter(&widget);
    const qreal ratio = image.devicePixelRatio();
    if (ratio == 1.0) {
        for (const QRect& part : region)
            painter.drawImage(part, image, part);
        return;
    }
    if (widget.devicePixelRatioF() != ratio) {
        // The window went to a screen of another ratio: scaled until repainted.
        for (const QRect& part : region)
            painter.drawImage(QRectF(part), image, QRectF(deviceRectOf(part, ratio)));
        return;
    }
    // In device pixels, through a view of the same pixels at ratio 1; a
    // device pixel more on each side, in case the screen rounds the part's
    // edges the other way (the paint event's clip keeps the rest).
    const QImage pixels(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    for (const QRect& part : region) {
        const QRect device = deviceRectOf(part, ratio).adjusted(-1, -1, 1, 1) & pixels.rect();
        painter.drawImage(device.topLeft(), pixels, device);
    }
}

}  // namespace qthost

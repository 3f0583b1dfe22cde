// SPDX-License-Identifier: MIT
// The drawing calls on a device context: pixel-exact lines and rectangles,
// text on an opaque white background with the cell's top-left at (x, y).
#include "platform/qt/base/handles.h"
#include "platform/qt/drawing/brushes.h"
#include "platform/qt/drawing/painting.h"
#include "platform/qt/drawing/shaped_line.h"
#include "platform/qt/drawing/system_font.h"
#include "platform/qt/screen/device_pixels.h"

#include <QPainter>

#include <cstdlib>
#include <cstring>

namespace qthost {

namespace {

void fillLogical(const Canvas& canvas, const QRect& area, COLORREF colour)
{
    fillDevicePixels(*canvas.painter, deviceRectOf(area, canvas.ratio), canvas.ratio, qtColour(colour));
}

QString programText(const char* text, int count)
{
    if (!text)
        return QString();
    if (count < 0)
        count = static_cast<int>(std::strlen(text));
    return QString::fromLatin1(text, count);
}

// Draws one line of text with its cell's top-left at (x, y), on the cell's
// opaque background.
void drawTextCell(const Canvas& canvas, int x, int y, const ShapedLine& line)
{
    const QRect cell(x, y, line.width(), SYSTEM_CELL_HEIGHT);
    fillLogical(canvas, cell, canvas.dc->backgroundColour);
    const QColor colour = qtColour(canvas.dc->textColour);
    if (canvas.painter->pen().color() != colour)  // a new pen is an allocation
        canvas.painter->setPen(colour);
    line.draw(*canvas.painter, QPoint(x, y + systemFontAscent()));
    noteDrawn(*canvas.dc, cell);
}

// A line of pixels from Bresenham's walk, the end point left out, as runs
// along its main direction: at a device pixel ratio above 1 each run covers
// its logical pixels' device columns (or rows) in full and is the stroke
// width thick across, so that lines join without gaps and are all as thick.
void drawLine(const Canvas& canvas, QPoint from, QPoint to)
{
    const bool mostlyAcross = std::abs(to.x() - from.x()) >= std::abs(to.y() - from.y());
    const qreal ratio = canvas.ratio;
    const int stroke = strokeWidth(ratio);
    const QColor black(0, 0, 0);
    auto drawRun = [&](QPoint first, QPoint last) {
        const QRect run = QRect(first, last).normalized();
        QRect device = deviceRectOf(run, ratio);
        if (mostlyAcross)
            device.setHeight(stroke);
        else
            device.setWidth(stroke);
        fillDevicePixels(*canvas.painter, device, ratio, black);
    };
    int cx = from.x();
    int cy = from.y();
    const int dx = std::abs(to.x() - cx);
    const int dy = -std::abs(to.y() - cy);
    const int sx = cx < to.x() ? 1 : -1;
    const int sy = cy < to.y() ? 1 : -1;
    int error = dx + dy;
    QPoint runStart(cx, cy);
    QPoint previous(cx, cy);
    bool inRun = false;
    while (cx != to.x() || cy != to.y()) {
        const QPoint here(cx, cy);
        if (inRun && (mostlyAcross ? here.y() != runStart.y() : here.x() != runStart.x())) {
            drawRun(runStart, previous);
            runStart = here;
        }
        inRun = true;
        previous = here;
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            cx += sx;
        }
        if (doubled <= dx) {
            error += dx;
            cy += sy;
        }
    }
    if (inRun)
        drawRun(runStart, previous);
}

}  // namespace

}  // namespace qthost

using namespace qthost;

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    DeviceContext* context = findDeviceContext(dc);
    if (!context)
        return 0xFFFFFFFF;
    const COLORREF old = context->textColour;
    context->textColour = colour & 0x00FFFFFF;
    return old;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count)
{
    Canvas canvas = canvasOf(dc);
    if (!canvas.dc || !text || count < 0)
        return FALSE;
    if (canvas.painter)
        drawTextCell(canvas, x, y, shapedLine(programText(text, count)));
    return TRUE;
}

int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format)
{
    Canvas canvas = canvasOf(dc);
    if (!canvas.dc || !text || !rect)
        return 0;
    if (!canvas.painter)
        return SYSTEM_CELL_HEIGHT;
    // One line, aligned across the rectangle, at its top edge; shaped once
    // for its width and its drawing.
    const ShapedLine& line = shapedLine(programText(text, count));
    const int width = line.width();
    int x = rect->left;
    if (format & DT_CENTER)
        x = rect->left + (rect->right - rect->left - width) / 2;
    else if (format & DT_RIGHT)
        x = rect->right - width;
    if (format & DT_NOCLIP) {
        drawTextCell(canvas, x, rect->top, line);
    } else {
        const QRect clip(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        const QRect device = deviceRectOf(clip, canvas.ratio);
        const qreal ratio = canvas.ratio;
        canvas.painter->setClipRect(
            QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio, device.height() / ratio));
        drawTextCell(canvas, x, rect->top, line);
        canvas.painter->setClipping(false);
    }
    return SYSTEM_CELL_HEIGHT;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    Canvas canvas = canvasOf(dc);
    if (!canvas.dc)
        return FALSE;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (!canvas.painter)
        return TRUE;
    // Outline on the pixels left..right-1 and top..bottom-1 with the black
    // pen, the inside filled with the brush.  Above ratio 1 the outline is
    // the stroke width thick on the inner side of its logical pixels, so
    // that what is drawn inside afterwards meets it on every side.
    const QRect outline(left, top, right - left, bottom - top);
    const qreal ratio = canvas.ratio;
    const QColor black(0, 0, 0);
    const QColor brush = qtColour(canvas.dc->brushColour);
    if (outline.width() <= 2 || outline.height() <= 2) {
        fillLogical(canvas, outline, RGB(0, 0, 0));
    } else {
        const QRect inside = deviceRectOf(outline.adjusted(1, 1, -1, -1), ratio);
        const int stroke = strokeWidth(ratio);
        if (ratio != 1.0)
            fillLogical(canvas, outline, canvas.dc->brushColour);
        fillDevicePixels(*canvas.painter, inside.adjusted(-stroke, -stroke, stroke, stroke), ratio, black);
        fillDevicePixels(*canvas.painter, inside, ratio, brush);
    }
    noteDrawn(*canvas.dc, outline);
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    Canvas canvas = canvasOf(dc);
    if (!canvas.dc || !rect || !isBrush(brush))
        return 0;
    if (!canvas.painter)
        return 1;
    const QRect area(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    if (!area.isEmpty()) {
        fillLogical(canvas, area, brushColour(brush, RGB(255, 255, 255)));
        noteDrawn(*canvas.dc, area);
    }
    return 1;
}

DWORD MoveTo(HDC dc, int x, int y)
{
    DeviceContext* context = findDeviceContext(dc);
    if (!context)
        return 0;
    const QPoint old = context->position;
    context->position = QPoint(x, y);
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(old.x()), static_cast<WORD>(old.y())));
}

BOOL LineTo(HDC dc, int x, int y)
{
    Canvas canvas = canvasOf(dc);
    if (!canvas.dc)
        return FALSE;
    const QPoint from = canvas.dc->position;
    canvas.dc->position = QPoint(x, y);
    if (!canvas.painter)
        return TRUE;
    drawLine(canvas, from, QPoint(x, y));
    noteDrawn(*canvas.dc, QRect(from, QPoint(x, y)).normalized().adjusted(-1, -1, 1, 1));
    return TRUE;
}

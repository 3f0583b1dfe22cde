// The drawing calls on a device context: pixel-exact lines and rectangles,
// text on an opaque white background with the cell's top-left at (x, y).
#include "platform/qt/drawing.h"

#include "platform/diagnostics.h"
#include "platform/qt/handles.h"
#include "platform/qt/painting.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <map>

namespace qthost {

namespace {

// Makes brushes and draws text, lines and rectangles straight into a window's backing image. The
// calls that paint turn their HDC into a Canvas, change pixels and report the touched rectangle to
// noteDrawn. Brush colours live in the table below, shared by CreateSolidBrush, DeleteObject and
// the colour lookups. Text colour and pen position live in the device context, so SetTextColor and
// MoveTo act on the calls that follow.
std::map<HBRUSH, COLORREF>& brushes()
{
    static std::map<HBRUSH, COLORREF> table;
    return table;
}

// The system colours a class or FillRect may name as index + 1.
COLORREF systemColour(int index)
{
    switch (index) {
    case 0:  // scroll bar
        return RGB(192, 192, 192);
    case 1:  // desktop
        return RGB(0, 128, 128);
    case 2:  // active caption
        return RGB(0, 0, 128);
    case 3:  // inactive caption
        return RGB(128, 128, 128);
    case 4:  // menu
    case 5:  // window
        return RGB(255, 255, 255);
    case 6:  // window frame
    case 7:  // menu text
    case 8:  // window text
    case 9:  // caption text
        return RGB(0, 0, 0);
    case 15:  // button face
        return RGB(192, 192, 192);
    case 16:  // button shadow
    case 17:  // grey text
        return RGB(128, 128, 128);
    // An index without a case, such as 10, comes out white, so brushes up to
    // LAST_SYSTEM_COLOUR_BRUSH all have a colour.
    default:
        return RGB(255, 255, 255);
    }
}

// Values from 1 to this one are read as a system colour index + 1 and are not looked up in the
// table, so a created brush is found only if its handle lies above.
constexpr HBRUSH LAST_SYSTEM_COLOUR_BRUSH = 0x3F;

// Both pointers are borrowed. dc is null for an unknown handle; image can be null while dc is set,
// and then the call has nothing to paint on.
struct Canvas {
    DeviceContext* dc = nullptr;
    QImage* image = nullptr;
};

Canvas canvasOf(HDC handle)
{
    Canvas canvas;
    canvas.dc = findDeviceContext(handle);
    if (canvas.dc)
        canvas.image = targetImage(*canvas.dc);
    return canvas;
}

void fillPixels(QImage& image, const QRect& area, COLORREF colour)
{
    if (area.isEmpty())
        return;
    // The painter ends with this function, so the caller's next step can open its own on the same
    // image.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, qtColour(colour));
}

void setPixel(QImage& image, int x, int y, QRgb value)
{
    // A line may start or end outside the window, and QImage::setPixel accepts only coordinates
    // inside the image.
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        image.setPixel(x, y, value);
}

QString programText(const char* text, int count)
{
    if (!text)
        return QString();
    // A negative count means null-terminated text. DrawText relies on this; TextOut turns negative
    // counts away beforehand.
    if (count < 0)
        count = static_cast<int>(std::strlen(text));
    return QString::fromLatin1(text, count);
}

// Draws one line of text with its cell's top-left at (x, y) and returns the
// cell's rectangle.
QRect drawTextCell(Canvas& canvas, int x, int y, const QString& text)
{
    const QFont& font = systemFont();
    const int width = QFontMetrics(font).horizontalAdvance(text);
    const QRect cell(x, y, width, SYSTEM_CELL_HEIGHT);
    if (canvas.image) {
        QPainter painter(canvas.image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(cell, qtColour(canvas.dc->backgroundColour));
        // The background had to replace what was there; the glyphs have to blend over it.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setFont(font);
        painter.setPen(qtColour(canvas.dc->textColour));
        // drawText wants the baseline, so the ascent is added to the cell's top.
        painter.drawText(QPoint(x, y + systemFontAscent()), text);
        noteDrawn(*canvas.dc, cell);
    }
    return cell;
}

}  // namespace

COLORREF brushColour(HBRUSH brush, COLORREF fallback)
{
    if (brush >= 1 && brush <= LAST_SYSTEM_COLOUR_BRUSH)
        return systemColour(brush - 1);
    auto it = brushes().find(brush);
    return it == brushes().end() ? fallback : it->second;
}

bool isBrush(HBRUSH brush)
{
    return (brush >= 1 && brush <= LAST_SYSTEM_COLOUR_BRUSH) || brushes().count(brush) != 0;
}

}  // namespace qthost

using namespace qthost;

int liveBrushCount()
{
    return static_cast<int>(brushes().size());
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    const HBRUSH brush = newHandle();
    // The top byte is cleared: 0x120000FF is stored as 0x000000FF.
    brushes().emplace(brush, colour & 0x00FFFFFF);
    return brush;
}

BOOL DeleteObject(HGDIOBJ object)
{
    // The handle is given back only if an entry was erased, so an unknown or already deleted
    // object returns FALSE and frees nothing.
    if (brushes().erase(object) == 0)
        return FALSE;
    freeHandle(object);
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    DeviceContext* context = findDeviceContext(dc);
    // No colour set here can equal this value, since the top byte of those is cleared.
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
    drawTextCell(canvas, x, y, programText(text, count));
    return TRUE;
}

int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format)
{
    Canvas canvas = canvasOf(dc);
    if (!canvas.dc || !text || !rect)
        return 0;
    // One line, aligned across the rectangle, at its top edge.
    const QString line = programText(text, count);
    const int width = QFontMetrics(systemFont()).horizontalAdvance(line);
    // In a rectangle from 10 to 110, text 40 wide starts at 10, centred at 10 + (100 - 40) / 2 =
    // 40, or right-aligned at 70. Text 120 wide and centred starts at 0, left of the rectangle.
    // DT_CENTER wins if both flags are set.
    int x = rect->left;
    if (format & DT_CENTER)
        x = rect->left + (rect->right - rect->left - width) / 2;
    else if (format & DT_RIGHT)
        x = rect->right - width;
    if (format & DT_NOCLIP) {
        drawTextCell(canvas, x, rect->top, line);
    } else if (canvas.image) {
        // Clip to the rectangle: draw on a copy of its part and put that back.
        const QRect clip(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        // The copy is of the whole image, and the text is drawn unclipped on the image itself.
        // Painting the copy back everywhere except the rectangle then removes what ran over the
        // edges.
        const QImage saved = canvas.image->copy();
        drawTextCell(canvas, x, rect->top, line);
        QPainter painter(canvas.image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setClipRegion(QRegion(canvas.image->rect()).subtracted(QRegion(clip)));
        painter.drawImage(0, 0, saved);
    }
    return SYSTEM_CELL_HEIGHT;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    Canvas canvas = canvasOf(dc);
    if (!canvas.dc)
        return FALSE;
    // The corners may come in any order; after the swaps width and height are not negative.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (!canvas.image)
        return TRUE;
    // Outline on the pixels left..right-1 and top..bottom-1 with the black
    // pen, the inside filled with the brush.
    const QRect outline(left, top, right - left, bottom - top);
    // Black covers the whole area first and the brush then covers the inside, leaving a border one
    // pixel thick. A rectangle 10 by 6 gets an inside of 8 by 4; one only 2 wide or high has no
    // inside and stays black.
    fillPixels(*canvas.image, outline, RGB(0, 0, 0));
    fillPixels(*canvas.image, outline.adjusted(1, 1, -1, -1), canvas.dc->brushColour);
    noteDrawn(*canvas.dc, outline);
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    Canvas canvas = canvasOf(dc);
    if (!canvas.dc || !rect || !isBrush(brush))
        return 0;
    if (!canvas.image)
        return 1;
    const QRect area(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    // isBrush has passed above, so the white fallback is not reached.
    fillPixels(*canvas.image, area, brushColour(brush, RGB(255, 255, 255)));
    if (!area.isEmpty())
        noteDrawn(*canvas.dc, area);
    return 1;
}

DWORD MoveTo(HDC dc, int x, int y)
{
    DeviceContext* context = findDeviceContext(dc);
    if (!context)
        return 0;
    const QPoint old = context->position;
    context->position = QPoint(x, y);
    // The old x goes into the low word and y into the high word, each cut to 16 bits: (5, 7)
    // returns 0x00070005.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(old.x()), static_cast<WORD>(old.y())));
}

BOOL LineTo(HDC dc, int x, int y)
{
    Canvas canvas = canvasOf(dc);
    if (!canvas.dc)
        return FALSE;
    const QPoint from = canvas.dc->position;
    // The position moves even without an image, so the next LineTo starts where this one ended.
    canvas.dc->position = QPoint(x, y);
    if (!canvas.image)
        return TRUE;
    // Bresenham's line with the end point left out, in the black pen.
    int cx = from.x();
    int cy = from.y();
    const int dx = std::abs(x - cx);
    const int dy = -std::abs(y - cy);
    const int sx = cx < x ? 1 : -1;
    const int sy = cy < y ? 1 : -1;
    // dy is kept negative, so one error term serves both directions. From (0, 0) to (3, 1) it
    // starts at 3 - 1 = 2 and the loop sets (0, 0), (1, 0) and (2, 1). Equal end points set no
    // pixel.
    int error = dx + dy;
    const QRgb black = qRgb(0, 0, 0);
    while (cx != x || cy != y) {
        setPixel(*canvas.image, cx, cy, black);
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
    noteDrawn(*canvas.dc, QRect(from, QPoint(x, y)).normalized().adjusted(-1, -1, 1, 1));
    return TRUE;
}

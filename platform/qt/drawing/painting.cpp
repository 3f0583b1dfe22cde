// SPDX-License-Identifier: MIT
// Painting: InvalidateRect collects an update region, one WM_PAINT comes when
// nothing else is queued, BeginPaint erases with the class brush and
// validates; GetDC draws into the backing image and ReleaseDC shows it.
#include "platform/qt/drawing/painting.h"

#include "platform/diagnostics.h"
#include "platform/qt/base/handles.h"
#include "platform/qt/base/wake_up.h"
#include "platform/qt/base/window_table.h"
#include "platform/qt/drawing/brushes.h"
#include "platform/qt/screen/device_pixels.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <map>
#include <vector>

namespace qthost {

namespace {

// The contexts out: a few at a time, so a short list that keeps its room
// once grown (no allocation per context on a tick).
std::vector<DeviceContext>& deviceContexts()
{
    static std::vector<DeviceContext> contexts;
    return contexts;
}

// The painter of each window and how many of its contexts are out; the
// painter is active only while one is.  Kept for the window's life, so that
// taking a context allocates nothing for it.
struct OpenCanvas {
    QPainter painter;
    int contexts = 0;
};

std::map<HWND, OpenCanvas>& openCanvases()
{
    // A map leaves its entries in place as others come and go, so the painter pointer in a Canvas
    // stays good until its own window's entry is erased.
    static std::map<HWND, OpenCanvas> canvases;
    return canvases;
}

HDC newDeviceContext(HWND window)
{
    DeviceContext dc;
    dc.handle = newHandle();
    dc.window = window;
    // Growing the list may move it: a DeviceContext pointer or a Canvas obtained earlier must not
    // be used after this.
    deviceContexts().push_back(dc);
    ++openCanvases()[window].contexts;
    return dc.handle;
}

// The last context of a window given back closes its painter.
void closeContext(HWND window)
{
    auto it = openCanvases().find(window);
    // The entry may be gone already, erased by forgetUpdateRegion while contexts were still out;
    // then there is no painter left to end.
    if (it != openCanvases().end() && --it->second.contexts <= 0) {
        it->second.contexts = 0;
        if (it->second.painter.isActive())
            it->second.painter.end();
    }
}

// Goes by the count and not by the painter, so a context that has been taken but has not drawn yet
// counts too.
bool drawingOn(HWND window)
{
    auto it = openCanvases().find(window);
    return it != openCanvases().end() && it->second.contexts > 0;
}

QRect clientRectOf(const Window& window)
{
    return QRect(QPoint(0, 0), logicalSizeOf(window.image));
}

void showDrawn(HWND handle, const QRect& area)
{
    Window* window = findWindow(handle);
    if (!window)
        return;
    QWidget* shown = window->clientWidget ? window->clientWidget.data() : window->widget.data();
    if (!shown)
        return;
    if (area.isValid())
        shown->update(area);
    else
        shown->update();
}

// Adds the part of the area inside the client area to the update region. With a client 450 wide,
// an area from x 400 and 100 wide keeps 400 to 449; one wholly outside changes nothing and wakes
// nobody.
void invalidate(Window& window, const QRect& area, bool erase)
{
    const QRect clipped = area & clientRectOf(window);
    if (clipped.isEmpty())
        return;
    window.updateRegion += clipped;
    // The flag is only ever raised here: one request with erasing makes the next BeginPaint erase
    // the whole region, whatever later requests ask.
    if (erase)
        window.eraseOnPaint = true;
    // A loop waiting for Qt events has to look again, since the paint is not queued but found from
    // the region by takePaintMessage.
    wakeLoop();
}

}  // namespace

QColor qtColour(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// The pointer leads into the list itself and holds only until the next context is taken or given
// back.
DeviceContext* findDeviceContext(HDC dc)
{
    auto& contexts = deviceContexts();
    auto it = std::find_if(contexts.begin(), contexts.end(), [dc](const DeviceContext& c) { return c.handle == dc; });
    return it == contexts.end() ? nullptr : &*it;
}

QImage* targetImage(const DeviceContext& dc)
{
    Window* window = findWindow(dc.window);
    if (!window || window->kind != WindowKind::TopLevel || window->image.isNull())
        return nullptr;
    return &window->image;
}

Canvas canvasOf(HDC handle)
{
    Canvas canvas;
    canvas.dc = findDeviceContext(handle);
    if (!canvas.dc)
        return canvas;
    // Without an image the canvas still carries its context, so callers can tell a bad handle (no
    // dc) from a context with nothing to paint on (no painter).
    canvas.image = targetImage(*canvas.dc);
    if (!canvas.image)
        return canvas;
    OpenCanvas& open = openCanvases()[canvas.dc->window];
    if (!open.painter.isActive())
        open.painter.begin(canvas.image);
    canvas.painter = &open.painter;
    canvas.ratio = canvas.image->devicePixelRatio();
    return canvas;
}

void noteDrawn(DeviceContext& dc, const QRect& area)
{
    // One bounding rectangle, not a region: 10 by 10 squares at (0, 0) and (100, 100) give 110 by
    // 110 from the origin.
    dc.drawn = dc.drawn.isValid() ? dc.drawn.united(area) : area;
}

bool takePaintMessage(MSG* msg)
{
    // The region is left as it is, so the window gets WM_PAINT again and again until BeginPaint
    // empties it.
    const HWND handle = firstTopLevelWindow([](const Window& window) { return !window.updateRegion.isEmpty(); });
    if (handle == 0)
        return false;
    *msg = MSG{handle, WM_PAINT, 0, 0, messageTime(), {0, 0}};
    return true;
}

void invalidateCoveredArea(const QRect& screenRect)
{
    for (HWND handle : topLevelWindowHandles()) {
        Window* window = findWindow(handle);
        if (!window || !window->clientWidget || !window->widget)
            continue;
        if (!window->widget->isVisible() || window->widget->isMinimized())
            continue;
        const QPoint origin = window->clientWidget->mapToGlobal(QPoint(0, 0));
        // From screen to client coordinates: with the client's origin at (300, 200), a box at
        // (350, 260) covers the client from (50, 60).
        const QRect covered = screenRect.translated(-origin);
        invalidate(*window, covered, true);
    }
}

void forgetUpdateRegion(HWND handle)
{
    if (Window* window = findWindow(handle)) {
        window->updateRegion = QRegion();
        window->eraseOnPaint = false;
    }
    // Destroying the entry also ends a painter still active on the window's image.
    openCanvases().erase(handle);
}

void followScreenRatio(HWND handle)
{
    Window* window = findWindow(handle);
    if (!window || window->kind != WindowKind::TopLevel || window->image.isNull() || !window->clientWidget)
        return;
    const qreal ratio = window->clientWidget->devicePixelRatioF();
    if (ratio == window->image.devicePixelRatio() || drawingOn(handle))
        return;  // the same, or being drawn on: the next change of screen comes back
    const QColor background = qtColour(brushColour(window->background, RGB(255, 255, 255)));
    // The logical size stays and the old picture is lost, so the whole client area is invalidated
    // next for the program to draw it again.
    window->image = newBackingImage(logicalSizeOf(window->image), ratio, background);
    invalidate(*window, clientRectOf(*window), true);
}

}  // namespace qthost

using namespace qthost;

int liveDeviceContextCount()
{
    return static_cast<int>(deviceContexts().size());
}

void InvalidateRect(HWND handle, const RECT* rect, BOOL erase)
{
    if (handle == 0) {
        for (HWND each : topLevelWindowHandles())
            InvalidateRect(each, rect, erase);
        return;
    }
    Window* window = findWindow(handle);
    if (!window)
        return;
    if (window->kind != WindowKind::TopLevel) {
        // Dialogs and controls are drawn by Qt itself.
        if (window->widget)
            window->widget->update();
        return;
    }
    // RECT's right and bottom lie just outside the area, hence widths and heights by plain
    // subtraction.
    const QRect area =
        rect ? QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top) : clientRectOf(*window);
    invalidate(*window, area, erase != FALSE);
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint)
{
    Window* window = findWindow(handle);
    if (!window || !paint)
        return 0;
    *paint = PAINTSTRUCT{};
    // Taken before the region is emptied below; it serves both rcPaint and the area shown at the
    // end.
    const QRect bounds = window->updateRegion.boundingRect();
    paint->hdc = newDeviceContext(handle);
    if (window->eraseOnPaint && !window->image.isNull()) {
        const Canvas canvas = canvasOf(paint->hdc);
        const QColor background = qtColour(brushColour(window->background, RGB(255, 255, 255)));
        // Erases the region's own rectangles, not their bounding box, so valid pixels between them
        // keep their picture.
        for (const QRect& part : window->updateRegion)
            if (canvas.painter)
                fillDevicePixels(*canvas.painter, deviceRectOf(part, canvas.ratio), canvas.ratio, background);
    }
    paint->fErase = FALSE;  // erased here already
    // QRect::right() is the last pixel inside: left 10 and width 20 give 29, and rcPaint gets 30.
    // Empty bounds give an empty rectangle.
    paint->rcPaint = RECT{static_cast<int16_t>(bounds.left()), static_cast<int16_t>(bounds.top()),
                          static_cast<int16_t>(bounds.isEmpty() ? bounds.left() : bounds.right() + 1),
                          static_cast<int16_t>(bounds.isEmpty() ? bounds.top() : bounds.bottom() + 1)};
    // Emptied before the program draws, so an InvalidateRect made while painting starts a new
    // region and brings another WM_PAINT.
    window->updateRegion = QRegion();
    window->eraseOnPaint = false;
    // Counts the whole update area as drawn, so that EndPaint shows the erased background even if
    // the program draws nothing.
    if (DeviceContext* dc = findDeviceContext(paint->hdc))
        dc->drawn = bounds;
    return paint->hdc;
}

void EndPaint(HWND handle, const PAINTSTRUCT* paint)
{
    if (!paint)
        return;
    ReleaseDC(handle, paint->hdc);
}

HDC GetDC(HWND handle)
{
    // Handle 0 is let through and gets a context without a window; any other handle must name a
    // known one.
    if (handle != 0 && !findWindow(handle))
        return 0;
    return newDeviceContext(handle);
}

int ReleaseDC(HWND handle, HDC dc)
{
    DeviceContext* context = findDeviceContext(dc);
    // A context given back under another window's handle is refused and stays out.
    if (!context || context->window != handle)
        return 0;
    // Copied first, because erasing the context from the list leaves the pointer dangling.
    const QRect drawn = context->drawn;
    std::erase_if(deviceContexts(), [dc](const DeviceContext& c) { return c.handle == dc; });
    freeHandle(dc);
    closeContext(handle);
    if (drawn.isValid())
        showDrawn(handle, drawn);
    return 1;
}

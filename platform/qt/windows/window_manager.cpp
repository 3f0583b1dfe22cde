// SPDX-License-Identifier: MIT
// Window classes and windows: registration, creation with WM_CREATE inside
// the call, the class menu, showing, moving, texts and destruction.
#include "platform/qt/windows/window_manager.h"

#include "platform/qt/base/program_calls.h"
#include "platform/qt/drawing/brushes.h"
#include "platform/qt/drawing/icons.h"
#include "platform/qt/drawing/painting.h"
#include "platform/qt/screen/device_pixels.h"
#include "platform/qt/screen/frame_extents.h"
#include "platform/qt/screen/screen_placement.h"
#include "platform/qt/windows/timers.h"
#include "platform/qt/windows/window_widgets.h"
#include "platform/resources.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWindow>

#include <algorithm>
#include <cstring>

namespace qthost {

namespace {

// The desktop draws caption and border outside our window; what the
// program's outer size leaves for the client area.
constexpr int CLIENT_EXTRA_WIDTH = 2;
// With both constants a captioned window asked for at 400 x 300 gets a client area of 402 x 262.
constexpr int CAPTION_AND_MENU_HEIGHT = 38;

// F10 enters and leaves the menu bar as a press and release of Alt does: the
// first title highlighted, no popup open yet.  The bar knows Alt only by its
// key events, so F10 hands it those.  (A key event of Alt carries the state
// before the key: no modifier on the press.)
void addMenuKey(QMenuBar* bar, QWidget* frame)
{
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), frame);
    QObject::connect(menuKey, &QShortcut::activated, bar, [bar] {
        // sendEvent returns after the delivery, so both events can live on the stack.
        QWidget* window = bar->window();
        QKeyEvent altDown(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &altDown);
        QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(window, &altUp);
    });
}

QMenuBar* buildMenuBar(HWND handle, const MenuTemplate& menu, QWidget* frame)
{
    auto* bar = new QMenuBar(frame);
    // Keeps the bar inside the frame. A desktop's global menu would take it out, and the height
    // CreateWindow reserves for it would stay blank.
    bar->setNativeMenuBar(false);
    for (const MenuPopupTemplate& popup : menu.popups) {
        QMenu* items = bar->addMenu(QString::fromLatin1(popup.text));
        for (const MenuItemTemplate& item : popup.items) {
            QAction* action = items->addAction(QString::fromLatin1(item.text));
            const UINT id = item.id;
            // Posted, not sent, so the command runs from the message loop after the menu's own
            // handler has returned. The handle is captured, not a pointer, because the window's
            // record may be gone by the time an item is chosen.
            QObject::connect(action, &QAction::triggered, [handle, id] { PostMessage(handle, WM_COMMAND, id, 0); });
        }
    }
    addMenuKey(bar, frame);
    return bar;
}

void destroyRecord(HWND handle)
{
    Window* window = findWindow(handle);
    if (!window)
        return;
    // A copy, so the loop does not depend on what the removals do to the window's own list.
    const std::vector<HWND> controls = window->controls;
    for (HWND control : controls)
        removeWindow(control);
    // Timers and update region are found by handle and go before the record itself; the window
    // pointer must not be used after the last removal.
    killWindowTimers(handle);
    forgetUpdateRegion(handle);
    removeWindow(handle);
}

}  // namespace

QRect windowRectOnScreen(const Window& window)
{
    const QWidget* widget = window.widget;
    if (!widget)
        return QRect();
    // A child widget has no frame of its own, so its plain rectangle on the screen is the answer;
    // a top-level one is measured with its frame.
    if (!widget->isWindow())
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return framedGeometry(widget);
}

QPoint clientOriginOnScreen(const Window& window)
{
    // A window made by CreateWindow has a client widget below its menu. The others draw their
    // client area in the widget itself, shifted by clientOrigin.
    if (window.clientWidget)
        return window.clientWidget->mapToGlobal(QPoint(0, 0));
    if (window.widget)
        return window.widget->mapToGlobal(window.clientOrigin);
    return QPoint();
}

QSize clientSizeOf(const Window& window)
{
    // The backing image has the size of the client area from creation on, so the menu bar's height
    // does not enter here.
    if (window.kind == WindowKind::TopLevel)
        return logicalSizeOf(window.image);
    if (!window.widget)
        return QSize();
    // The origin is taken off on both sides: a widget of 200 x 100 with origin (3, 3) has a client
    // area of 194 x 94.
    return window.widget->size() - QSize(2 * window.clientOrigin.x(), 2 * window.clientOrigin.y());
}

void activateOwner(HWND owner)
{
    const Window* window = findWindow(owner);
    // A hidden or minimized owner is left as it is; closing a dialog must not bring it up.
    if (window && window->widget && window->widget->isVisible() && !window->widget->isMinimized())
        window->widget->activateWindow();
}

int copyToBuffer(const std::string& text, char* buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    // One byte is kept for the terminator, which the result does not count: 10 characters into a
    // buffer of 6 copy 5 and return 5.
    const int length = std::min<int>(static_cast<int>(text.size()), bufferSize - 1);
    std::memcpy(buffer, text.data(), static_cast<size_t>(length));
    buffer[length] = '\0';
    return length;
}

}  // namespace qthost

using namespace qthost;

ATOM RegisterClass(const WNDCLASS* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return 0;
    static ATOM nextAtom = 0xC000;
    WindowClassRecord record;
    record.name = windowClass->lpszClassName;
    record.style = windowClass->style;
    record.procedure = windowClass->lpfnWndProc;
    record.instance = windowClass->hInstance;
    record.icon = windowClass->hIcon;
    record.cursor = windowClass->hCursor;
    record.background = windowClass->hbrBackground;
    // A menu name may be a small integer in place of a pointer; reading that as text would fail,
    // so such a class gets no menu name.
    if (windowClass->lpszMenuName && !IS_INTRESOURCE(windowClass->lpszMenuName))
        record.menuName = windowClass->lpszMenuName;
    if (!addWindowClass(record))
        return 0;
    // Counted up on success alone, so a refused registration uses up no atom.
    return nextAtom++;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE /*instance*/)
{
    const WindowClassRecord* record = findWindowClass(className);
    if (!record)
        return FALSE;
    // As on the platform, a class stays while a window of it exists.
    for (HWND handle : topLevelWindowHandles())
        if (sameName(findWindow(handle)->className.c_str(), className))
            return FALSE;
    return removeWindowClass(className) ? TRUE : FALSE;
}

// Fills the window's record and builds its widgets first, then runs WM_CREATE, and shows the
// window last. The result is 0 for an unknown class, when the program destroys the window during
// WM_CREATE, and when WM_CREATE answers -1.
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU /*menu*/, HINSTANCE /*instance*/, void* /*creationData*/)
{
    const WindowClassRecord* windowClass = findWindowClass(className);
    if (!windowClass)
        return 0;

    Window& window = addWindow(WindowKind::TopLevel);
    const HWND handle = window.handle;
    window.className = windowClass->name;
    window.windowProc = windowClass->procedure;
    window.style = style;
    window.owner = parent;
    window.text = title ? title : "";
    window.background = windowClass->background;

    // WS_CAPTION consists of two bits, one of them WS_BORDER, so the whole mask is compared: a
    // window with a border alone is not captioned.
    const bool captioned = (style & WS_CAPTION) == WS_CAPTION;
    const QSize client =
        captioned ? QSize(std::max(0, width + CLIENT_EXTRA_WIDTH), std::max(0, height - CAPTION_AND_MENU_HEIGHT))
                  : QSize(std::max(0, width), std::max(0, height));

    Qt::WindowFlags flags = Qt::Window;
    if (captioned) {
        flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (style & WS_SYSMENU)
            flags |= Qt::WindowSystemMenuHint;
        if (style & WS_MINIMIZEBOX)
            flags |= Qt::WindowMinimizeButtonHint;
        if (style & WS_MAXIMIZEBOX)
            flags |= Qt::WindowMaximizeButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    // The menu bar and the client area become children of this frame, so deleting the frame
    // deletes them too.
    auto* frame = new WindowFrameWidget(handle, flags);
    frame->setWindowTitle(QString::fromLatin1(window.text.c_str()));
    if (const QIcon icon = iconOf(windowClass->icon); !icon.isNull())
        frame->setWindowIcon(icon);

    // The toolkit's menu height is added to the frame, not taken from the client area: a client
    // height of 262 with a menu of 24 makes the inside 286 high.
    int menuHeight = 0;
    if (const MenuTemplate* menuTemplate = findMenuResource(windowClass->menuName.c_str())) {
        QMenuBar* bar = buildMenuBar(handle, *menuTemplate, frame);
        menuHeight = bar->sizeHint().height();
        bar->setGeometry(0, 0, client.width(), menuHeight);
    }
    auto* clientArea = new ClientAreaWidget(handle, frame);
    clientArea->setGeometry(0, menuHeight, client.width(), client.height());
    // A fixed size keeps the client area in step with the backing image, which is made once below.
    frame->setFixedSize(client.width(), menuHeight + client.height());
    // Made natively first, so that moving places the frame, not the inside.
    frame->winId();
    moveFrameTo(frame, QPoint(x, y));

    window.widget = frame;
    window.clientWidget = clientArea;
    // At the device pixel ratio of the screen the window opens on.
    window.image = newBackingImage(client, clientArea->devicePixelRatioF(),
                                   qtColour(brushColour(window.background, RGB(255, 255, 255))));
    // Everything is to be painted once the window shows.
    window.updateRegion = QRegion(QRect(QPoint(0, 0), client));
    window.eraseOnPaint = true;

    // The record is complete by now, because the program may use the handle inside WM_CREATE;
    // SetTimer, for one, refuses a window it cannot find.
    window.creating = true;
    const LRESULT creation = window.windowProc(handle, WM_CREATE, 0, 0);
    // Looked up again: WM_CREATE may have destroyed the window, and the reference from addWindow
    // would then dangle.
    Window* created = findWindow(handle);
    if (!created)
        return 0;
    created->creating = false;
    // Goes through DestroyWindow, so the program gets its WM_DESTROY for a creation it refused
    // itself.
    if (creation == -1) {
        DestroyWindow(handle);
        return 0;
    }
    if ((style & WS_VISIBLE) && created->widget) {
        placeForShowing(created->widget);
        created->widget->show();
    }
    return handle;
}

BOOL ShowWindow(HWND handle, int showCommand)
{
    Window* window = findWindow(handle);
    if (!window || !window->widget)
        return FALSE;
    QWidget* widget = window->widget;
    // The result tells whether the window was visible before the call, not whether the call
    // worked; an unknown handle gives FALSE as well.
    const BOOL wasVisible = widget->isVisible() ? TRUE : FALSE;
    // Placed on the way from hidden to shown. A window already visible stays where the user has
    // moved it.
    if (!wasVisible && showCommand != SW_HIDE)
        placeForShowing(widget);
    switch (showCommand) {
    case SW_HIDE: widget->hide(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: widget->showMinimized(); break;
    default: widget->showNormal(); break;
    }
    return wasVisible;
}

BOOL DestroyWindow(HWND handle)
{
    Window* window = findWindow(handle);
    // The flag stops a second DestroyWindow from inside the WM_DESTROY handler, which would
    // otherwise send the message again without end.
    if (!window || window->destroying)
        return FALSE;
    window->destroying = true;
    SendMessage(handle, WM_DESTROY, 0, 0);
    // The handler may have changed the window table, so the pointer from before the message is not
    // used any more.
    window = findWindow(handle);
    if (!window)
        return TRUE;
    // A control leaves its dialog's list here; otherwise the dialog would later remove a handle
    // that is gone.
    if (window->kind == WindowKind::Control) {
        if (Window* dialog = findWindow(window->parent))
            std::erase(dialog->controls, handle);
    }
    // Deleted later: this may run inside one of the widget's own handlers.
    destroyWidgetLater(window->widget);
    // After the widget has been handed over, since this call ends the record that holds it.
    destroyRecord(handle);
    return TRUE;
}

BOOL IsWindow(HWND handle)
{
    // Still a window while its WM_DESTROY runs, as on the platform.
    return findWindow(handle) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND handle, BOOL enable)
{
    Window* window = findWindow(handle);
    if (!window)
        return FALSE;
    // Read before the style changes, because the result is the former state: nonzero if the window
    // was disabled. disableOwner relies on it.
    const bool wasDisabled = (window->style & WS_DISABLED) != 0;
    if (enable)
        window->style &= ~WS_DISABLED;
    else
        window->style |= WS_DISABLED;
    if (window->widget)
        window->widget->setEnabled(enable != FALSE);
    return wasDisabled ? TRUE : FALSE;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    switch (message) {
    // A program that passes WM_CLOSE on has its window destroyed; one that handles the message
    // itself can keep the window open.
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_PAINT: {
        // A window that does not paint still has its region validated, or
        // WM_PAINT would come back for ever.
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    default: return 0;
    }
}

LONG GetDialogBaseUnits()
{
    // The low word is the horizontal unit, 8, and the high word the vertical one, 16. Both are
    // fixed and do not follow the font in use.
    return MAKELONG(8, 16);
}

int LoadString(HINSTANCE /*instance*/, UINT id, LPSTR buffer, int bufferSize)
{
    const char* text = findStringResource(id);
    if (!text) {
        // Emptied, so that a caller who ignores the result does not read what the buffer held
        // before.
        if (buffer && bufferSize > 0)
            buffer[0] = '\0';
        return 0;
    }
    return copyToBuffer(text, buffer, bufferSize);
}

void GetClientRect(HWND handle, RECT* rect)
{
    if (!rect)
        return;
    *rect = RECT{0, 0, 0, 0};
    // The rectangle was zeroed above, so an unknown handle leaves it empty.
    if (const Window* window = findWindow(handle)) {
        const QSize size = clientSizeOf(*window);
        rect->right = static_cast<int16_t>(size.width());
        rect->bottom = static_cast<int16_t>(size.height());
    }
}

void GetWindowRect(HWND handle, RECT* rect)
{
    if (!rect)
        return;
    *rect = RECT{0, 0, 0, 0};
    if (const Window* window = findWindow(handle)) {
        // The far edges below are computed from the size because QRect::right() is one less than
        // left plus width: left 10 and width 100 must give 110, not 109.
        const QRect frame = windowRectOnScreen(*window);
        *rect = RECT{static_cast<int16_t>(frame.left()), static_cast<int16_t>(frame.top()),
                     static_cast<int16_t>(frame.left() + frame.width()),
                     static_cast<int16_t>(frame.top() + frame.height())};
    }
}

void ClientToScreen(HWND handle, POINT* point)
{
    const Window* window = findWindow(handle);
    if (!window || !point)
        return;
    // The origin may lie at negative coordinates, on a screen left of or above the first, so the
    // sums are signed.
    const QPoint origin = clientOriginOnScreen(*window);
    point->x = static_cast<int16_t>(point->x + origin.x());
    point->y = static_cast<int16_t>(point->y + origin.y());
}

void MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint)
{
    Window* window = findWindow(handle);
    if (!window || !window->widget)
        return;
    QWidget* widget = window->widget;
    if (window->kind == WindowKind::Control) {
        const Window* dialog = findWindow(window->parent);
        // The program counts from the dialog's client area, the widget from the dialog's outer
        // corner: x = 10 with an origin of 3 lands at 13.
        const QPoint origin = dialog ? dialog->clientOrigin : QPoint();
        widget->setGeometry(x + origin.x(), y + origin.y(), std::max(0, width), std::max(0, height));
        return;
    }
    if (window->kind == WindowKind::TopLevel) {
        // The client area keeps the size the window was made with.
        moveFrameTo(widget, QPoint(x, y));
        if (repaint)
            InvalidateRect(handle, nullptr, TRUE);
        return;
    }
    // Dialogs and boxes: the frame goes to (x, y) with the outer size given.
    const QRect frame = windowRectOnScreen(*window);
    // What the frame adds round the widget. A frame of 210 x 130 round 200 x 100 adds 10 x 30, so
    // an outer size of 310 x 230 leaves 300 x 200 inside. Sizes smaller than the frame end at 1,
    // not below.
    const QSize extra = frame.size() - widget->size();
    const QSize inside(std::max(1, width - extra.width()), std::max(1, height - extra.height()));
    if (inside != widget->size())
        widget->setFixedSize(inside);
    // Moved after the resize, so the position asked for applies to the frame at its new size.
    moveFrameTo(widget, QPoint(x, y));
}

void SetWindowText(HWND handle, LPCSTR text)
{
    Window* window = findWindow(handle);
    if (!window)
        return;
    // A control keeps and shows its own text, as WM_SETTEXT tells it.
    if (window->kind == WindowKind::Control) {
        SendMessage(handle, WM_SETTEXT, 0, text ? text : "");
        return;
    }
    // The record holds the text that GetWindowText returns; the widget's title is a copy for the
    // desktop.
    window->text = text ? text : "";
    if (window->widget)
        window->widget->setWindowTitle(QString::fromLatin1(window->text.c_str()));
}

int GetWindowText(HWND handle, LPSTR buffer, int bufferSize)
{
    const Window* window = findWindow(handle);
    // An unknown handle still leaves a terminated string, provided there is a buffer with room for
    // it.
    if (!window) {
        if (buffer && bufferSize > 0)
            buffer[0] = '\0';
        return 0;
    }
    return copyToBuffer(window->text, buffer, bufferSize);
}

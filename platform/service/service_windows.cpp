// SPDX-License-Identifier: MIT
// Windows on the service's host: a class table and a window table with the
// procedure, the text and the place the program gave; nothing is shown.
#include "platform/resources.h"
#include "platform/service/service_host.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace svchost {

namespace {

struct WindowClass {
    std::string name;
    WindowProc procedure = nullptr;
};

// The place is in screen coordinates. With no frame around it, the client area is the whole of it.
struct Window {
    HWND handle = 0;
    WindowProc procedure = nullptr;
    std::string text;
    RECT place{};
};

// A place in the program's 16-bit coordinates, as the window host keeps it.
RECT placeOf(int x, int y, int width, int height)
{
    // The far edges are added up as int and then cut to 16 bits: x 32000 with width 1000 gives a
    // right edge of -32536, not 33000.
    return RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width),
                static_cast<int16_t>(y + height)};
}

std::vector<WindowClass>& classes()
{
    static std::vector<WindowClass> table;
    return table;
}

// Kept in order of creation, which mainWindowHandle relies on. The records move when a window is
// added or removed, so a pointer from findWindow is good only until then.
std::vector<Window>& windows()
{
    static std::vector<Window> table;
    return table;
}

// Handles count up and are not handed back on destruction, so an old handle does not come to mean
// the next window. 0 stays free for "no window".
HWND nextHandle = 0x100;

Window* findWindow(HWND handle)
{
    auto& table = windows();
    const auto it = std::find_if(table.begin(), table.end(), [handle](const Window& w) { return w.handle == handle; });
    return it == table.end() ? nullptr : &*it;
}

// The size includes the terminator: "Lookout" into 5 bytes gives "Look" and returns 4. With no
// buffer or no room nothing is written.
int copyToBuffer(const char* text, LPSTR buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    const int length = std::min(static_cast<int>(std::strlen(text)), bufferSize - 1);
    std::memcpy(buffer, text, static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

}  // namespace

LRESULT sendToWindow(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Window* window = findWindow(handle);
    if (!window || !window->procedure)
        return 0;
    // The record is not touched after this call: the procedure may create or destroy windows,
    // itself included, and so move the table.
    return window->procedure(handle, message, wParam, lParam);
}

HWND mainWindowHandle()
{
    return windows().empty() ? 0 : windows().front().handle;
}

}  // namespace svchost

using namespace svchost;

// Names are compared without regard to case, and a name already taken is refused with 0. The atom
// is the table's size after adding, so the first class gets 1.
ATOM RegisterClass(const WNDCLASS* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName)
        return 0;
    for (const WindowClass& known : classes())
        if (strcasecmp(known.name.c_str(), windowClass->lpszClassName) == 0)
            return 0;
    classes().push_back({windowClass->lpszClassName, windowClass->lpfnWndProc});
    return static_cast<ATOM>(classes().size());
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE /*instance*/)
{
    if (!className)
        return FALSE;
    // Windows already made keep working, since CreateWindow copied the procedure into their
    // records.
    return std::erase_if(classes(),
                         [className](const WindowClass& c) { return strcasecmp(c.name.c_str(), className) == 0; }) > 0;
}

// Style, parent, menu, instance and parameter are dropped; the procedure gets WM_CREATE with
// lParam 0, so it must not expect a creation structure there.
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD /*style*/, int x, int y, int width, int height, HWND /*parent*/,
                  HMENU /*menu*/, HINSTANCE /*instance*/, void* /*parameter*/)
{
    const auto& table = classes();
    const auto found = std::find_if(table.begin(), table.end(), [className](const WindowClass& c) {
        return className && strcasecmp(c.name.c_str(), className) == 0;
    });
    if (found == table.end())
        return 0;
    Window window;
    window.handle = nextHandle++;
    window.procedure = found->procedure;
    window.text = title ? title : "";
    window.place = placeOf(x, y, width, height);
    // The record goes in before WM_CREATE is sent, because sendToWindow finds the procedure
    // through it, and because calls made while handling that message, such as SetTimer, check the
    // handle.
    windows().push_back(window);
    const HWND handle = window.handle;
    // An answer of -1 refuses the window, as on Windows. The record is looked up again by handle,
    // since the procedure may have changed the table.
    if (sendToWindow(handle, WM_CREATE, 0, 0) == -1) {
        std::erase_if(windows(), [handle](const Window& w) { return w.handle == handle; });
        return 0;
    }
    return handle;
}

BOOL ShowWindow(HWND window, int /*showCommand*/)
{
    // Tells only whether the window exists, not whether it was visible before.
    return findWindow(window) != nullptr;
}

// WM_DESTROY goes out while the handle still works, so the procedure can read its window and kill
// its timers. The timers left go next, then the record. Messages still queued for the window are
// later delivered to nobody and answer 0.
BOOL DestroyWindow(HWND handle)
{
    if (!findWindow(handle))
        return FALSE;
    sendToWindow(handle, WM_DESTROY, 0, 0);
    KillTimer(handle, 0);
    std::erase_if(windows(), [handle](const Window& w) { return w.handle == handle; });
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return window != 0 && findWindow(window) != nullptr;
}

BOOL EnableWindow(HWND /*window*/, BOOL /*enable*/)
{
    return FALSE;  // no input reaches a window of the service
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    // Closing the window is the stop; no frame is there to ask for it.
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

LONG GetDialogBaseUnits()
{
    // The character cell that dialog units are measured by: width 8 in the low word, height 16 in
    // the high word.
    return MAKELONG(8, 16);
}

HICON LoadIcon(HINSTANCE /*instance*/, LPCSTR name)
{
    return name ? 1 : 0;
}

HCURSOR LoadCursor(HINSTANCE /*instance*/, LPCSTR /*name*/)
{
    return 1;
}

int LoadString(HINSTANCE /*instance*/, UINT id, LPSTR buffer, int bufferSize)
{
    // An unknown id gives an empty string and a length of 0 rather than leaving the buffer as it
    // was.
    const char* text = findStringResource(id);
    return copyToBuffer(text ? text : "", buffer, bufferSize);
}

// The window's size moved to the origin: a place from 100,50 to 740,530 gives 0,0 to 640,480. An
// unknown handle gives an empty rectangle.
void GetClientRect(HWND handle, RECT* rect)
{
    if (!rect)
        return;
    const Window* window = findWindow(handle);
    *rect = window ? placeOf(0, 0, window->place.right - window->place.left, window->place.bottom - window->place.top)
                   : RECT{0, 0, 0, 0};
}

void GetWindowRect(HWND handle, RECT* rect)
{
    if (!rect)
        return;
    const Window* window = findWindow(handle);
    *rect = window ? window->place : RECT{0, 0, 0, 0};
}

// With no frame, the window's corner is the client area's corner, so adding it is enough. For an
// unknown handle the point stays as it was.
void ClientToScreen(HWND handle, POINT* point)
{
    const Window* window = findWindow(handle);
    if (window && point) {
        point->x += window->place.left;
        point->y += window->place.top;
    }
}

// Only the record changes: no WM_MOVE or WM_SIZE reaches the procedure.
void MoveWindow(HWND handle, int x, int y, int width, int height, BOOL /*repaint*/)
{
    if (Window* window = findWindow(handle))
        window->place = placeOf(x, y, width, height);
}

void SetWindowText(HWND handle, LPCSTR text)
{
    if (Window* window = findWindow(handle))
        window->text = text ? text : "";
}

// Reads the record without sending WM_GETTEXT. An unknown handle reads as an empty text.
int GetWindowText(HWND handle, LPSTR buffer, int bufferSize)
{
    const Window* window = findWindow(handle);
    return copyToBuffer(window ? window->text.c_str() : "", buffer, bufferSize);
}

// Menus are found by name only. A numeric resource id is a small number in place of a pointer, so
// it is turned away before strcasecmp could read through it.
const MenuTemplate* findMenuResource(LPCSTR name)
{
    if (!name || IS_INTRESOURCE(name))
        return nullptr;
    for (const MenuTemplate* menu : applicationResources().menus)
        if (menu && strcasecmp(menu->name, name) == 0)
            return menu;
    return nullptr;
}

// Follows the same rule as the menus: numeric ids find nothing, empty table entries are skipped
// and case is ignored.
const DialogTemplate* findDialogResource(LPCSTR name)
{
    if (!name || IS_INTRESOURCE(name))
        return nullptr;
    for (const DialogTemplate* dialog : applicationResources().dialogs)
        if (dialog && strcasecmp(dialog->name, name) == 0)
            return dialog;
    return nullptr;
}

const IconTemplate* findIconResource(LPCSTR name)
{
    if (!name || IS_INTRESOURCE(name))
        return nullptr;
    for (const IconTemplate* icon : applicationResources().icons)
        if (icon && strcasecmp(icon->name, name) == 0)
            return icon;
    return nullptr;
}

// The first entry with the id wins. Null means there is none, which callers must check before
// using the text.
const char* findStringResource(UINT id)
{
    for (const StringTemplate& string : applicationResources().strings)
        if (string.id == id)
            return string.text;
    return nullptr;
}

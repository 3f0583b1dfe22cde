// SPDX-License-Identifier: MIT
// The host's record of every window it made: top-level windows, dialogs,
// dialog controls and message boxes, each under its own HWND.
#pragma once

#include "platform/winapi.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <string>
#include <vector>

namespace qthost {

enum class WindowKind { TopLevel, Dialog, Control, MessageBox };

// The kinds of dialog control the dialog manager builds.
enum class ControlKind { None, Static, Icon, PushButton, CheckBox, RadioButton, GroupBox, ListBox };

struct WindowClassRecord {
    std::string name;
    UINT style = 0;
    WindowProc procedure = nullptr;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    std::string menuName;
};

struct Window {
    HWND handle = 0;
    WindowKind kind = WindowKind::TopLevel;
    std::string className;
    WindowProc windowProc = nullptr;
    DLGPROC dialogProc = nullptr;
    HWND owner = 0;
    HWND parent = 0;
    int controlId = 0;
    DWORD style = 0;
    std::string text;

    // The window's Qt widget (for a top-level window its frame with the menu
    // bar) and the widget that shows the client area.
    QPointer<QWidget> widget;
    QPointer<QWidget> clientWidget;
    // Where the client area starts inside the widget (dialogs drawing their
    // own frame have it inset).
    QPoint clientOrigin;

    // Top-level windows: the client area's pixels and what waits to be painted.
    QImage image;
    QRegion updateRegion;
    bool eraseOnPaint = false;
    HBRUSH background = 0;

    // Dialogs: the controls in template order, and how the dialog ended.
    std::vector<HWND> controls;
    bool dialogEnded = false;
    int dialogResult = 0;

    // Controls.
    ControlKind controlKind = ControlKind::None;
    bool autoButton = false;
    bool notifyParent = false;
    bool sortedList = false;

    // True while the window procedure handles WM_CREATE inside CreateWindow.
    bool creating = false;
    bool destroying = false;
};

Window* findWindow(HWND handle);
// A new record with a fresh handle, last in creation order.
Window& addWindow(WindowKind kind);
// Forgets the record and frees its handle.
void removeWindow(HWND handle);
// Every window handle, in creation order.
std::vector<HWND> windowHandles();
// Handles of the windows made by CreateWindow that still exist, in creation order.
std::vector<HWND> topLevelWindowHandles();
// The first of those that `match` accepts, or 0; allocates nothing, as the
// message loop asks on every turn.
HWND firstTopLevelWindow(bool (*match)(const Window&));
// The top-level window or dialog a handle belongs to (a control's dialog).
Window* rootWindowOf(HWND handle);

WindowClassRecord* findWindowClass(const char* name);
bool addWindowClass(const WindowClassRecord& record);
bool removeWindowClass(const char* name);

// Case-insensitive comparison of the program's names.
bool sameName(const char* a, const char* b);

}  // namespace qthost

// SPDX-License-Identifier: MIT
#include "platform/qt/base/window_table.h"

#include "platform/qt/base/handles.h"

#include <map>
#include <memory>
#include <strings.h>

namespace qthost {

namespace {

// Keeps the window records and window classes in one function-local static. A map owns each record
// under its handle, while a separate vector holds the handles in creation order; addWindow and
// removeWindow change both together, and the lookups and listings read them. Nothing here takes a
// lock.
struct Tables {
    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> order;
    std::vector<WindowClassRecord> classes;
};

Tables& tables()
{
    static Tables instance;
    return instance;
}

}  // namespace

bool sameName(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    return strcasecmp(a, b) == 0;
}

Window* findWindow(HWND handle)
{
    if (handle == 0)
        return nullptr;
    auto& windows = tables().windows;
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second.get();
}

Window& addWindow(WindowKind kind)
{
    auto record = std::make_unique<Window>();
    record->handle = newHandle();
    record->kind = kind;
    // Taken before the move below empties the pointer. The record itself stays put on the heap, so
    // the reference holds until removeWindow, however many windows are added.
    Window& result = *record;
    tables().order.push_back(record->handle);
    tables().windows.emplace(record->handle, std::move(record));
    return result;
}

void removeWindow(HWND handle)
{
    auto& t = tables();
    // An unknown handle stops here, so a second removal doesn't free the handle twice.
    if (t.windows.erase(handle) == 0)
        return;
    std::erase(t.order, handle);
    freeHandle(handle);
}

std::vector<HWND> windowHandles()
{
    // A copy: the caller may remove windows while walking it, but must then look each handle up
    // again.
    return tables().order;
}

std::vector<HWND> topLevelWindowHandles()
{
    std::vector<HWND> result;
    for (HWND handle : tables().order) {
        const Window* window = findWindow(handle);
        if (window && window->kind == WindowKind::TopLevel && !window->destroying)
            result.push_back(handle);
    }
    return result;
}

HWND firstTopLevelWindow(bool (*match)(const Window&))
{
    // Walks the live list, so match must not add or remove windows.
    for (HWND handle : tables().order) {
        const Window* window = findWindow(handle);
        if (window && window->kind == WindowKind::TopLevel && !window->destroying && match(*window))
            return handle;
    }
    return 0;
}

Window* rootWindowOf(HWND handle)
{
    Window* window = findWindow(handle);
    // Climbs from control to parent until another kind is met; a missing parent gives nullptr.
    while (window && window->kind == WindowKind::Control)
        window = findWindow(window->parent);
    return window;
}

// The result points into a vector: adding or removing a class can invalidate it.
WindowClassRecord* findWindowClass(const char* name)
{
    for (auto& record : tables().classes)
        if (sameName(record.name.c_str(), name))
            return &record;
    return nullptr;
}

bool addWindowClass(const WindowClassRecord& record)
{
    if (findWindowClass(record.name.c_str()))
        return false;
    tables().classes.push_back(record);
    return true;
}

bool removeWindowClass(const char* name)
{
    auto& classes = tables().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (sameName(it->name.c_str(), name)) {
            classes.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace qthost

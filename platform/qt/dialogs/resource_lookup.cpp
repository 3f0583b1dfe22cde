// SPDX-License-Identifier: MIT
// Resources looked up by name, case-insensitively as the platform does.
#include "platform/qt/base/window_table.h"
#include "platform/resources.h"

namespace {

// Scans the table in order, so of two entries with the same name the first wins; the result points
// at the table's own entry, not a copy.
template <typename Resource> const Resource* findByName(const std::vector<const Resource*>& resources, LPCSTR name)
{
    // A numeric id packed into the pointer is no readable string, so it must be turned away before
    // sameName compares characters.
    if (!name || IS_INTRESOURCE(name))
        return nullptr;
    for (const Resource* resource : resources)
        if (resource && qthost::sameName(resource->name, name))
            return resource;
    return nullptr;
}

}  // namespace

const MenuTemplate* findMenuResource(LPCSTR name)
{
    return findByName(applicationResources().menus, name);
}

const DialogTemplate* findDialogResource(LPCSTR name)
{
    return findByName(applicationResources().dialogs, name);
}

const IconTemplate* findIconResource(LPCSTR name)
{
    return findByName(applicationResources().icons, name);
}

// Strings go by number instead of name; an id not in the table gives null, not an empty text.
const char* findStringResource(UINT id)
{
    for (const StringTemplate& entry : applicationResources().strings)
        if (entry.id == id)
            return entry.text;
    return nullptr;
}

// SPDX-License-Identifier: MIT
// Brushes: the ones CreateSolidBrush makes and the system colours a class or
// FillRect names as index + 1.
#include "platform/qt/drawing/brushes.h"

#include "platform/diagnostics.h"
#include "platform/qt/base/handles.h"

#include <map>

namespace qthost {

namespace {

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
    default: return RGB(255, 255, 255);
    }
}

constexpr HBRUSH LAST_SYSTEM_COLOUR_BRUSH = 0x3F;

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
    brushes().emplace(brush, colour & 0x00FFFFFF);
    return brush;
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (brushes().erase(object) == 0)
        return FALSE;
    freeHandle(object);
    return TRUE;
}

// SPDX-License-Identifier: MIT
// Painting and drawing on the scripted host: nothing is drawn; each call is
// recorded, and the device contexts and brushes handed out are counted so that
// tests can show that every one is given back.
#include "platform/diagnostics.h"
#include "platform/scripted/recorder.h"

#include <algorithm>
#include <cstring>

namespace scripted {

namespace {

// A device context handed out and not yet given back, with the text colour that the next
// SetTextColor returns as the previous one.
struct LiveDc {
    HDC handle;
    COLORREF textColour;
};

// The colour is kept so that FillRect and DeleteObject can be recorded by colour instead of by a
// handle that depends on earlier calls.
struct LiveBrush {
    HBRUSH handle;
    COLORREF colour;
};

// Device contexts are numbered from 0x4000 and brushes from 0x6000, so a handle of one kind is not
// taken for the other.
struct Drawing {
    std::vector<LiveDc> dcs;
    std::vector<LiveBrush> brushes;
    HANDLE nextDc = 0x4000;
    HANDLE nextBrush = 0x6000;
};

Drawing& drawing()
{
    static Drawing instance;
    return instance;
}

HDC handOutDc()
{
    Drawing& d = drawing();
    const HDC dc = d.nextDc++;
    // After 0x5FFF the numbering starts again at 0x4000, which keeps it out of the brushes' range.
    if (d.nextDc >= 0x6000)
        d.nextDc = 0x4000;
    d.dcs.push_back(LiveDc{dc, RGB(0, 0, 0)});
    return dc;
}

// Returns false when the handle is not alive, be it unknown or already given back; the count then
// stays as it was.
bool giveBackDc(HDC dc)
{
    auto& dcs = drawing().dcs;
    const auto it = std::find_if(dcs.begin(), dcs.end(), [dc](const LiveDc& live) { return live.handle == dc; });
    if (it == dcs.end())
        return false;
    dcs.erase(it);
    return true;
}

// The pointer leads into the vector: use it before another context is handed out or given back, as
// either may move the entries.
LiveDc* findDc(HDC dc)
{
    auto& dcs = drawing().dcs;
    const auto it = std::find_if(dcs.begin(), dcs.end(), [dc](const LiveDc& live) { return live.handle == dc; });
    return it == dcs.end() ? nullptr : &*it;
}

LiveBrush* findBrush(HBRUSH brush)
{
    auto& brushes = drawing().brushes;
    const auto it =
        std::find_if(brushes.begin(), brushes.end(), [brush](const LiveBrush& live) { return live.handle == brush; });
    return it == brushes.end() ? nullptr : &*it;
}

}  // namespace

// Only the live entries go; the numbering runs on, so handles after a reset do not start at 0x4000
// again.
void forgetDrawingObjects()
{
    drawing().dcs.clear();
    drawing().brushes.clear();
}

}  // namespace scripted

using namespace scripted;

int liveDeviceContextCount()
{
    return static_cast<int>(drawing().dcs.size());
}

int liveBrushCount()
{
    return static_cast<int>(drawing().brushes.size());
}

void InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    if (!recordingOn())
        return;
    // An empty Text stands in for a null rectangle, which means the whole client area.
    if (rect)
        record("InvalidateRect", window, *rect, erase);
    else
        record("InvalidateRect", window, Text{}, erase);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    record("BeginPaint", window);
    const HDC dc = handOutDc();
    if (paint) {
        std::memset(paint, 0, sizeof *paint);
        // EndPaint finds the context to give back through this field.
        paint->hdc = dc;
    }
    return dc;
}

void EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    record("EndPaint", window);
    if (paint)
        giveBackDc(paint->hdc);
}

HDC GetDC(HWND window)
{
    record("GetDC", window);
    return handOutDc();
}

int ReleaseDC(HWND window, HDC dc)
{
    record("ReleaseDC", window);
    return giveBackDc(dc) ? 1 : 0;
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    record("CreateSolidBrush", Colour{colour});
    Drawing& d = drawing();
    const HBRUSH brush = d.nextBrush++;
    if (d.nextBrush == 0)
        d.nextBrush = 0x6000;
    d.brushes.push_back(LiveBrush{brush, colour});
    return brush;
}

BOOL DeleteObject(HGDIOBJ object)
{
    auto& brushes = drawing().brushes;
    const auto it =
        std::find_if(brushes.begin(), brushes.end(), [object](const LiveBrush& live) { return live.handle == object; });
    // An object that is not a live brush is recorded by its number, so a second delete shows up in
    // the book of calls.
    if (it == brushes.end()) {
        record("DeleteObject", object);
        return FALSE;
    }
    // Recorded before the erase, which makes the iterator invalid.
    record("DeleteObject", Colour{it->colour});
    brushes.erase(it);
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    record("SetTextColor", Colour{colour});
    LiveDc* live = findDc(dc);
    // An unknown context gives 0, the same value as black, so the result alone does not tell the
    // two apart.
    if (!live)
        return 0;
    const COLORREF previous = live->textColour;
    live->textColour = colour;
    return previous;
}

BOOL TextOut(HDC, int x, int y, LPCSTR text, int count)
{
    record("TextOut", x, y, Text{textOf(text, count)});
    return TRUE;
}

BOOL Rectangle(HDC, int left, int top, int right, int bottom)
{
    record("Rectangle", left, top, right, bottom);
    return TRUE;
}

int FillRect(HDC, const RECT* rect, HBRUSH brush)
{
    // Leaves before the brush is looked up; the result is the same 1 as with recording on.
    if (!recordingOn())
        return 1;
    const RECT area = rect ? *rect : RECT{0, 0, 0, 0};
    if (const LiveBrush* live = findBrush(brush))
        record("FillRect", area, Colour{live->colour});
    else
        record("FillRect", area, brush);
    return 1;
}

DWORD MoveTo(HDC, int x, int y)
{
    record("MoveTo", x, y);
    return 0;
}

BOOL LineTo(HDC, int x, int y)
{
    record("LineTo", x, y);
    return TRUE;
}

int DrawText(HDC, LPCSTR text, int count, RECT* rect, UINT format)
{
    // The height is 16 with or without recording, so a layout built on it does not change when
    // recording is switched off.
    if (!recordingOn())
        return 16;
    const RECT area = rect ? *rect : RECT{0, 0, 0, 0};
    record("DrawText", Text{textOf(text, count)}, count, area, Hex{format});
    return 16;  // the height of one line of the system font
}

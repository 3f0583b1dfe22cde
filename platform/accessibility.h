// SPDX-License-Identifier: MIT
// What the main window shows, told to assistive technology (screen readers):
// a window's drawing has no texts of its own, so the program names each part
// it draws and says what it shows now.  Nothing here changes the drawing.
#pragma once

#include "platform/winapi.h"

// Kinds and states of a described part.
constexpr UINT AI_TEXT = 0x0000;         // a line or field of text
constexpr UINT AI_INDICATOR = 0x0001;    // a lamp: its text is its state in words
constexpr UINT AI_UNAVAILABLE = 0x0010;  // shown as switched off

// Describes one part of the window's client area, known by `id`: its name,
// what it shows (text) and where (client pixels).  Called again whenever the
// part is drawn; a change of text or state is announced.
void SetAccessibleItem(HWND window, int id, LPCSTR name, LPCSTR text, const RECT* rect, UINT flags);

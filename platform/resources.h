// SPDX-License-Identifier: MIT
// Resources of the program: menus, dialog templates, the string table and
// icons.  The program defines applicationResources(); the hosts look names up
// in it (case-insensitively, as the platform does).
#pragma once

#include "platform/winapi.h"

#include <vector>

struct MenuItemTemplate {
    const char* text;
    UINT id;
};

struct MenuPopupTemplate {
    const char* text;
    std::vector<MenuItemTemplate> items;
};

struct MenuTemplate {
    const char* name;
    std::vector<MenuPopupTemplate> popups;
};

// One control of a dialog template.  The rectangle is in dialog units of the
// dialog's own font; the class is "button", "static" or "listbox".
struct DialogItemTemplate {
    int id;
    const char* className;
    const char* text;
    int16_t x, y, cx, cy;
    DWORD style;
};

struct DialogTemplate {
    const char* name;
    DWORD style;
    int16_t x, y, cx, cy;
    const char* caption;
    const char* fontName;
    int16_t pointSize;
    std::vector<DialogItemTemplate> items;
};

struct StringTemplate {
    UINT id;
    const char* text;
};

// A 16-colour icon: the palette as 0x00BBGGRR values and one hexadecimal digit
// (a palette index) per pixel, row by row from the top.
struct IconTemplate {
    const char* name;
    int width;
    int height;
    COLORREF palette[16];
    const char* const* rows;
};

struct AppResources {
    std::vector<const MenuTemplate*> menus;
    std::vector<const DialogTemplate*> dialogs;
    std::vector<StringTemplate> strings;
    std::vector<const IconTemplate*> icons;
};

// Defined by the program (or by a test that needs resources).
const AppResources& applicationResources();

// Lookups by name, case-insensitive; nullptr when absent.
const MenuTemplate* findMenuResource(LPCSTR name);
const DialogTemplate* findDialogResource(LPCSTR name);
const IconTemplate* findIconResource(LPCSTR name);
const char* findStringResource(UINT id);

// SPDX-License-Identifier: MIT
// The scripted test host: serves the window, drawing and dialog calls without
// a display.  It records each call with its arguments, in order, and answers
// message boxes from a script.  An answer may run further ticks before it
// returns, which is how tests make ticks run nested inside a message box.
#pragma once

#include "platform/winapi.h"

#include <functional>
#include <string>
#include <vector>

namespace scripted {

// One recorded call: its name and its arguments as text, e.g.
//   name "TextOut", text "TextOut(145,10,\"Date\")".
// Numbers are decimal; colours are written 0x%08X, a brush by its colour
// (FillRect(71,116,94,139,0x0000FF00), DeleteObject(0x000000FF)), styles,
// flags and message numbers 0x%X, rectangles as left,top,right,bottom, a null
// pointer as NULL, the window handle as a number (InvalidateRect(256,71,116,
// 379,139,1), GetDC(256)).  Device contexts are left out: tests count them.
// Texts are quoted, with \0, \t, \r, \n, \" and \xNN for what does not print.
struct Call {
    std::string name;
    std::string text;
};

struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
};

// Forget every recorded call, the script and the counts; no window or brush
// stays alive.
void reset();

const std::vector<Call>& calls();
// The texts of the recorded calls, in order; with a name, only those calls.
std::vector<std::string> callTexts(const std::string& name = "");
void clearCalls();
// Recording can be switched off (benchmarks); counts and answers still work.
void setRecording(bool on);

const std::vector<MessageBoxCall>& messageBoxes();
int beepCount();

// Each MessageBox calls the answer function, which returns the result (and
// may run ticks first).  Without one, every box answers IDOK.
void setMessageBoxAnswer(std::function<int(const MessageBoxCall&)> answer);
// Answers taken in turn from a list; IDOK once the list is used up.
void setMessageBoxAnswers(std::vector<int> answers);

// The window the tests pass as the main window.
constexpr HWND MAIN_WINDOW = 0x0100;

// Posted messages, in order (PostMessage and PostQuitMessage).
const std::vector<MSG>& postedMessages();

// RaiseAlert and ClearAlert, in order; kept apart from calls().
struct AlertCall {
    bool raised;
    int alertId;
    std::string text;
};
const std::vector<AlertCall>& alertCalls();

// The latest SetAccessibleItem of each part of a window, by id; kept apart
// from calls().  updates counts the calls for that part.
struct AccessibleItem {
    int id = 0;
    std::string name;
    std::string text;
    RECT rect{0, 0, 0, 0};
    UINT flags = 0;
    int updates = 0;
};
const AccessibleItem* accessibleItem(HWND window, int id);
// Every described part of the window, in order of id.
std::vector<AccessibleItem> accessibleItems(HWND window);

}  // namespace scripted

// SPDX-License-Identifier: MIT
// A test window class with a procedure that records what it receives, a test
// dialog procedure likewise, and helpers that act inside a modal loop.
#pragma once

#include "platform/qt_host.h"
#include "platform/winapi.h"
#include "tests/support/temp_folder.h"

#include <QImage>
#include <QRect>

#include <functional>
#include <string>
#include <vector>

// Control ids of the test dialog TESTDIALOG.
constexpr int ID_LIST = 101;
constexpr int ID_CHECK = 102;
constexpr int ID_MODE_LABEL = 103;
constexpr int ID_HEAT = 104;
constexpr int ID_COOL = 105;
constexpr int ID_OFF = 106;
constexpr int ID_ALONE = 107;
constexpr int ID_RIGHT_TEXT = 108;
constexpr int ID_ICON = 109;

// The main window's style: caption, system menu, minimize box, visible.
constexpr DWORD MAIN_STYLE = 0x12CA0000;
constexpr UINT WM_TEST = WM_USER + 50;

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class HostTest : public TempFolderTest {
public:
    // A window of the test class at the program's place and size (448 x 308
    // at 192, 160), with the test menu and icon.
    HWND createMainWindow(DWORD style = MAIN_STYLE);

    // What the window procedure and the dialog procedure received, in order.
    static std::vector<Received>& received();
    static std::vector<Received>& dialogReceived();
    static int countOf(UINT message);
    static int dialogCountOf(UINT message);
    // Optional handling before the recording default (DefWindowProc, or
    // FALSE for dialogs).  Return true when handled and set result.
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>& onMessage();
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, BOOL&)>& onDialogMessage();

    // Runs action once, from inside the modal loop, as soon as a dialog or
    // message box other than `besides` is on top and on the screen.
    static void whenModalOpen(std::function<void(HWND)> action, HWND besides = 0);
    // Runs action from inside whatever loop runs next.
    static void soon(std::function<void()> action);

    // Paints every pending WM_PAINT and clears the records.
    void settle();

    static void fillClient(HWND window, COLORREF colour);
    static QRgb rgb(COLORREF colour);

protected:
    void SetUp() override;
    void TearDown() override;

    HWND window = 0;
};

// What the tests' own WinMain was last called with, and what it returns.
struct WinMainCall {
    bool called = false;
    HINSTANCE instance = 0;
    HINSTANCE previousInstance = 0;
    std::string commandLine;
    int showCommand = -1;
};
extern WinMainCall lastWinMainCall;
extern int winMainResult;

LRESULT TESTWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL TESTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

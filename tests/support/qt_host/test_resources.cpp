// SPDX-License-Identifier: MIT
// Resources of the host tests: a small menu, three dialog templates, an icon and
// a string table.
#include "tests/support/qt_host/host_test.h"

#include "platform/resources.h"

namespace {

// Supplies the resource tables and the WinMain that the host tests link against. The templates are
// constants gathered by applicationResources, which hands out pointers to them. WinMain opens no
// window: it stores its arguments in lastWinMainCall and returns winMainResult, so a test sets the
// result before the run and reads the record afterwards.
const MenuTemplate TESTMENU{
    "TESTMENU",
    {
        {"File", {{"Open", 101}, {"Exit", 102}}},
        {"Help", {{"Contents", 201}, {"About", 202}}},
    },
};

// Eight strings of eight characters, in step with the two 8s in TESTICON; change them together.
const char* const TESTICON_ROWS[] = {
    "0000FFFF", "0000FFFF", "0000FFFF", "0000FFFF", "CCCC9999", "CCCC9999", "CCCC9999", "CCCC9999",
};

// The window class asks for "TESTICON" and the dialog's icon control for "testicon", so finding
// this entry depends on names being compared without regard to case.
const IconTemplate TESTICON{
    "TestIcon",
    8,
    8,
    {RGB(0, 0, 0), RGB(128, 0, 0), RGB(0, 128, 0), RGB(128, 128, 0), RGB(0, 0, 128), RGB(128, 0, 128), RGB(0, 128, 128),
     RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0), RGB(0, 0, 255),
     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)},
    TESTICON_ROWS,
};

constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

// A group runs from one WS_GROUP control up to the next. Heat, Cool and Off therefore belong to
// the group begun by the Mode label, while Alone begins another, so checking Alone leaves the
// choice among those three as it is.
const DialogTemplate TESTDIALOG{
    "TESTDIALOG",
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    10,
    10,
    200,
    140,
    "Test Dialog",
    "Helv",
    10,
    {
        {ID_LIST, "listbox", "", 10, 10, 40, 60, CHILD | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY},
        {ID_CHECK, "button", "Check", 60, 10, 50, 12, CHILD | WS_TABSTOP | BS_AUTOCHECKBOX},
        {ID_MODE_LABEL, "static", "Mode", 60, 25, 40, 8, CHILD | WS_GROUP | SS_LEFT},
        {ID_HEAT, "button", "Heat", 60, 35, 40, 12, CHILD | BS_AUTORADIOBUTTON},
        {ID_COOL, "button", "Cool", 60, 50, 40, 12, CHILD | BS_AUTORADIOBUTTON},
        {ID_OFF, "button", "Off", 60, 65, 40, 12, CHILD | BS_AUTORADIOBUTTON},
        {ID_ALONE, "button", "Alone", 120, 35, 40, 12, CHILD | WS_GROUP | BS_AUTORADIOBUTTON},
        {IDOK, "button", "OK", 20, 110, 40, 14, CHILD | WS_TABSTOP},
        {IDCANCEL, "button", "Cancel", 80, 110, 40, 14, CHILD | WS_TABSTOP},
        {ID_RIGHT_TEXT, "static", "  Right  ", 120, 60, 60, 8, CHILD | WS_GROUP | SS_RIGHT},
        {ID_ICON, "static", "testicon", 150, 80, 14, 20, CHILD | SS_ICON},
    },
};

// WS_DLGFRAME is only one of the two bits that make up WS_CAPTION, so this dialog has a frame but
// no title bar for its title to appear in.
const DialogTemplate FRAMELESS{
    "FRAMELESS",
    WS_POPUP | WS_VISIBLE | WS_DLGFRAME | DS_MODALFRAME | DS_SETFONT,
    20,
    20,
    100,
    80,
    "Not Shown",
    "COURIER",
    10,
    {
        {IDOK, "button", "OK", 30, 50, 40, 14, CHILD | WS_TABSTOP},
    },
};

// A dialog for the keyboard: a check box, a radio group entered by Tab at its
// first button, and the two push buttons as a group of their own.
const DialogTemplate KEYSDIALOG{
    "KEYSDIALOG",
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    10,
    10,
    160,
    100,
    "Keys",
    "Helv",
    10,
    {
        {ID_CHECK, "button", "Check", 10, 10, 50, 12, CHILD | WS_TABSTOP | BS_AUTOCHECKBOX},
        {ID_MODE_LABEL, "static", "Mode", 10, 25, 40, 8, CHILD | WS_GROUP | SS_LEFT},
        {ID_HEAT, "button", "Heat", 10, 35, 40, 12, CHILD | WS_TABSTOP | BS_AUTORADIOBUTTON},
        {ID_COOL, "button", "Cool", 10, 50, 40, 12, CHILD | BS_AUTORADIOBUTTON},
        {ID_OFF, "button", "Off", 10, 65, 40, 12, CHILD | BS_AUTORADIOBUTTON},
        {IDOK, "button", "OK", 80, 30, 40, 14, CHILD | WS_GROUP | WS_TABSTOP},
        {IDCANCEL, "button", "Cancel", 80, 50, 40, 14, CHILD | WS_TABSTOP},
    },
};

}  // namespace

const AppResources& applicationResources()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid; the templates it points to live as long.
    static const AppResources resources{
        {&TESTMENU},
        {&TESTDIALOG, &FRAMELESS, &KEYSDIALOG},
        {{1, "Error registering window class"}, {2, "Window creation failed!"}},
        {&TESTICON},
    };
    return resources;
}

// The entry point runProgram calls: records what it was given.
WinMainCall lastWinMainCall;
// Keeps its value from one test to the next within a process.
int winMainResult = 0;

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand)
{
    // A null command line is recorded as "<null>" to tell it from an empty one, and because a
    // std::string cannot be made from a null pointer. Replacing the whole record leaves nothing
    // from an earlier call.
    lastWinMainCall = WinMainCall{true, instance, previousInstance, commandLine ? commandLine : "<null>", showCommand};
    return winMainResult;
}

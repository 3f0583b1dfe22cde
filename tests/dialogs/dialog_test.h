// SPDX-License-Identifier: MIT
// The program's own main window in a fresh folder, and ways to open a dialog
// on it and drive it from inside its modal loop with real clicks and keys.
#pragma once

#include "platform/winapi.h"
#include "tests/support/temp_folder.h"

#include <functional>
#include <string>

class QListWidget;
class QWidget;

class DialogTest : public TempFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The settings file and log are in place, so the start shows no box.
    virtual std::string settingsText() const;

    // Starts the monitoring timer, as the program does after showing its window.
    void startTimer();

public:
    // Opens the dialog with DialogBox on the main window and runs drive inside
    // its modal loop; returns what DialogBox returned.  A drive that leaves
    // the dialog open is a failure, and the dialog is then ended with -99.
    static int runDialog(LPCSTR name, DLGPROC procedure, const std::function<void(HWND dialog)>& drive);

    // Real mouse clicks and keys on the widgets behind the dialog's controls.
    static QWidget* control(HWND dialog, int id);
    static void click(HWND dialog, int id);
    static QListWidget* listOf(HWND dialog, int id);
    static void clickItem(HWND dialog, int listId, const char* text);
    static void doubleClickItem(HWND dialog, int listId, const char* text);
    static void pressEscape(HWND dialog);
    static void closeFromTitleBar(HWND dialog);
    // The text a control shows.
    static std::string shownText(HWND dialog, int id);
    // Lets posted messages and Qt events run without closing anything.
    static void settle();

    static std::string logText();
};

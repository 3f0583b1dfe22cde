// SPDX-License-Identifier: MIT
// The dialog manager on real widgets: WM_INITDIALOG and focus, clicks on
// check boxes and radio buttons (our own group logic), list boxes and their
// notifications, the dialog keys, Close, posted messages, and the owner.
#include "tests/support/qt_host/host_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace {

// Fixture for dialog tests. DialogBox blocks until the dialog ends, so a test sets up its answers
// beforehand through onDialogMessage() and passes runDialog an action that runs while the dialog
// is open. Results go into locals captured by reference and are checked once DialogBox has
// returned, together with the messages kept in dialogReceived(). Either the action or the message
// handler has to call EndDialog, or the test stays inside the dialog's loop.
class DialogTest : public HostTest {
protected:
    void SetUp() override
    {
        // The base comes first, then the main window: runDialog passes `window` as the dialog's
        // owner, so it has to exist before a test body starts.
        HostTest::SetUp();
        createMainWindow();
        settle();
    }

    // Opens the test dialog; action runs inside its loop once it is shown.
    // Returns DialogBox's result.
    int runDialog(std::function<void(HWND)> action, const char* name = "TESTDIALOG")
    {
        // The action is registered before DialogBox is called, because that call returns only
        // after the dialog has ended; registered afterwards, it would come too late for this
        // dialog.
        whenModalOpen(std::move(action));
        return DialogBox(1, name, window, TESTDLGPROC);
    }

    // The dialog procedure ends the dialog on IDOK and IDCANCEL, as the
    // program's dialogs do.
    static void endOnOkAndCancel()
    {
        // Returning true means the handler has answered and `result` holds the answer; returning
        // false leaves the message to the dialog manager, as WmCloseLeftAloneActsAsCancel relies
        // on for WM_CLOSE. The two results differ so that DialogBox's return value tells which
        // command ended the dialog: 10 for IDOK, 20 for IDCANCEL, against whatever an action
        // passes to EndDialog itself.
        onDialogMessage() = [](HWND dialog, UINT message, WPARAM wParam, LPARAM, BOOL& result) {
            if (message == WM_INITDIALOG) {
                result = TRUE;
                return true;
            }
            if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
                EndDialog(dialog, wParam == IDOK ? 10 : 20);
                result = TRUE;
                return true;
            }
            return false;
        };
    }

    // Controls are destroyed with their dialog, so this is for use inside an action or a message
    // handler, not after runDialog has returned.
    static QWidget* control(HWND dialog, int id) { return widgetOf(GetDlgItem(dialog, id)); }

    // Picks the WM_COMMAND messages out of the record, in order of arrival, and returns them as a
    // copy. It reads only the record, so tests can call it after the dialog is gone; an empty
    // result means that no control and no dialog key sent a command.
    static std::vector<Received> commands()
    {
        std::vector<Received> result;
        for (const Received& r : dialogReceived())
            if (r.message == WM_COMMAND)
                result.push_back(r);
        return result;
    }
};

TEST_F(DialogTest, MissingTemplateGivesMinusOne)
{
    EXPECT_EQ(DialogBox(1, "NOSUCHDIALOG", window, TESTDLGPROC), -1);
    // The empty record shows that the template is looked up before the procedure is involved: a
    // failed open does not even send WM_INITDIALOG.
    EXPECT_TRUE(dialogReceived().empty());
}

TEST_F(DialogTest, InitDialogComesFirstWithTheFirstTabStopAndTheFocusGoesThere)
{
    endOnOkAndCancel();
    HWND focused = 0;
    HWND listHandle = 0;
    // The focus is read inside the action because the widgets do not outlive the dialog. `focused`
    // stays 0 unless the list really has the focus, so the comparison at the end fails for any
    // other control. The handler answers TRUE to WM_INITDIALOG, which in the Windows API accepts
    // the default focus, the control named in wParam.
    const int result = runDialog([&](HWND dialog) {
        listHandle = GetDlgItem(dialog, ID_LIST);
        QWidget* dialogWidget = widgetOf(dialog);
        if (dialogWidget->focusWidget() == widgetOf(listHandle))
            focused = listHandle;
        EndDialog(dialog, 5);
    });
    EXPECT_EQ(result, 5);
    ASSERT_FALSE(dialogReceived().empty());
    EXPECT_EQ(dialogReceived().front().message, WM_INITDIALOG);
    EXPECT_EQ(dialogReceived().front().wParam, listHandle);
    EXPECT_EQ(dialogReceived().front().lParam, 0);
    EXPECT_EQ(focused, listHandle);
}

TEST_F(DialogTest, TemplateCaseDoesNotMatterAndCaptionShowsOnlyWithWsCaption)
{
    endOnOkAndCancel();
    QString title;
    // Starts as the opposite of what the first run expects, so a run whose action never executes
    // fails. The first run leaves it false, which does the same for the second run, where true is
    // expected.
    bool frameless = true;
    runDialog(
        [&](HWND dialog) {
            title = widgetOf(dialog)->windowTitle();
            frameless = widgetOf(dialog)->windowFlags().testFlag(Qt::FramelessWindowHint);
            EndDialog(dialog, 1);
        },
        "testdialog");
    EXPECT_EQ(title.toStdString(), "Test Dialog");
    EXPECT_FALSE(frameless);

    runDialog(
        [&](HWND dialog) {
            frameless = widgetOf(dialog)->windowFlags().testFlag(Qt::FramelessWindowHint);
            EndDialog(dialog, 1);
        },
        "FRAMELESS");
    EXPECT_TRUE(frameless) << "no WS_CAPTION: no title bar";
}

TEST_F(DialogTest, ControlsFollowTheTemplate)
{
    endOnOkAndCancel();
    runDialog([&](HWND dialog) {
        auto* right = qobject_cast<QLabel*>(control(dialog, ID_RIGHT_TEXT));
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(right->text().toStdString(), "  Right  ") << "blanks kept";
        EXPECT_TRUE(right->alignment().testFlag(Qt::AlignRight));
        auto* label = qobject_cast<QLabel*>(control(dialog, ID_MODE_LABEL));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->alignment().testFlag(Qt::AlignLeft));
        auto* icon = qobject_cast<QLabel*>(control(dialog, ID_ICON));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->pixmap().size(), QSize(8, 8));
        auto* ok = qobject_cast<QPushButton*>(control(dialog, IDOK));
        ASSERT_NE(ok, nullptr);
        // Qt must not treat OK as a default button. Enter is the dialog manager's business, and a
        // Qt default would press OK in addition to the command the manager sends;
        // EnterPressesTheFocusedPushButtonOnly checks the result of that.
        EXPECT_FALSE(ok->autoDefault());
        EXPECT_FALSE(ok->isDefault());
        EXPECT_EQ(ok->text().toStdString(), "OK");
        EXPECT_EQ(GetDlgItem(dialog, 999), 0);

        SetWindowText(GetDlgItem(dialog, ID_RIGHT_TEXT), "   Heating");
        EXPECT_EQ(right->text().toStdString(), "   Heating");
        // Five bytes hold four characters and the terminating null. "   Heating" is therefore cut
        // to three blanks and the H, and the returned length, 4, leaves out the null.
        char buffer[5];
        EXPECT_EQ(GetWindowText(GetDlgItem(dialog, ID_RIGHT_TEXT), buffer, sizeof buffer), 4);
        EXPECT_STREQ(buffer, "   H");
        EndDialog(dialog, 1);
    });
}

TEST_F(DialogTest, ControlRectanglesAreInDialogUnitsOfTheDialogFont)
{
    endOnOkAndCancel();
    runDialog([&](HWND dialog) {
        // OK is 40 x 14 units, the list 40 x 60: same width, heights in ratio.
        QWidget* ok = control(dialog, IDOK);
        QWidget* list = control(dialog, ID_LIST);
        EXPECT_EQ(ok->width(), list->width());
        // The list's height scaled by 14/60 gives the height OK should have: a list 120 pixels
        // high would make OK 28. One pixel is allowed because each height is rounded to whole
        // pixels on its own.
        EXPECT_NEAR(list->height() * 14.0 / 60.0, ok->height(), 1.0);
        RECT client;
        GetClientRect(dialog, &client);
        // 200 x 140 units of a 10-point font: larger than the system font's
        // 8 x 16 base units would make it (400 x 280) or about so.
        EXPECT_EQ(client.right, widgetOf(dialog)->width());
        // Cross-multiplied form of client width / 200 == OK width / 40, which avoids integer
        // division. At 2 pixels a unit the client is 400 wide and OK 80, and both sides give
        // 16000.
        EXPECT_EQ(client.right * 40, ok->width() * 200);
        EndDialog(dialog, 1);
    });
}

TEST_F(DialogTest, ClickOnAutoCheckBoxTogglesItThenNotifies)
{
    // 99 is neither checked nor unchecked, so a command that never arrives cannot pass for a
    // state.
    UINT stateAtCommand = 99;
    LPARAM commandLParam = 0;
    onDialogMessage() = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, BOOL& result) {
        if (message == WM_COMMAND && wParam == ID_CHECK) {
            // The state is read while the command is being handled, not after the click: a
            // program's procedure asks for it at this moment, so the box has to toggle before it
            // notifies.
            stateAtCommand = IsDlgButtonChecked(dialog, ID_CHECK);
            commandLParam = lParam;
            EndDialog(dialog, 1);
        }
        result = TRUE;
        return true;
    };
    HWND check = 0;
    runDialog([&](HWND dialog) {
        check = GetDlgItem(dialog, ID_CHECK);
        QTest::mouseClick(widgetOf(check), Qt::LeftButton);
    });
    EXPECT_EQ(stateAtCommand, 1) << "the box changed before its command arrived";
    // The command's lParam carries the control's handle in the low word and the notification code
    // in the high word, with the control's id in wParam. This is the 16-bit layout, so handles
    // have to fit in 16 bits. BN_CLICKED is 0, which makes the lParam of a click equal to the bare
    // handle.
    EXPECT_EQ(LOWORD(commandLParam), check);
    EXPECT_EQ(HIWORD(commandLParam), BN_CLICKED);
}

TEST_F(DialogTest, SetCheckTakesAnyNonZeroValueAndSendsNothing)
{
    endOnOkAndCancel();
    std::vector<UINT> states;
    runDialog([&](HWND dialog) {
        // The order makes each value change the state: 2 checks the box and reads back as 1, not
        // 2, then 0 clears it, and 1 checks it again. CheckDlgButton then clears it, which gives
        // the expected 1, 0, 1, 0.
        for (WPARAM value : {WPARAM(2), WPARAM(0), WPARAM(1)}) {
            SendDlgItemMessage(dialog, ID_CHECK, BM_SETCHECK, value, 0);
            states.push_back(static_cast<UINT>(SendDlgItemMessage(dialog, ID_CHECK, BM_GETCHECK, 0, 0)));
        }
        CheckDlgButton(dialog, ID_CHECK, 0);
        states.push_back(IsDlgButtonChecked(dialog, ID_CHECK));
        EndDialog(dialog, 1);
    });
    EXPECT_EQ(states, (std::vector<UINT>{1, 0, 1, 0}));
    EXPECT_TRUE(commands().empty());
}

TEST_F(DialogTest, AutoRadioClickChecksItAndClearsOnlyItsOwnGroup)
{
    std::vector<UINT> coolAtCommand;
    // Records Cool's state once per command received from it. The final {1, 1} therefore shows two
    // things: the button is already checked when its command arrives, and the second click
    // notifies although it changes nothing.
    onDialogMessage() = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM, BOOL& result) {
        if (message == WM_COMMAND && wParam == ID_COOL)
            coolAtCommand.push_back(IsDlgButtonChecked(dialog, ID_COOL));
        result = TRUE;
        return true;
    };
    std::vector<UINT> before;
    std::vector<UINT> after;
    std::vector<UINT> afterSecondClick;
    std::vector<UINT> cleared;
    // Each state vector follows this order, so {0, 1, 0, 1} reads as Heat off, Cool on, Off off,
    // Alone on. Alone is checked from the start to show that clearing stops at the group's border.
    const std::vector<int> buttons{ID_HEAT, ID_COOL, ID_OFF, ID_ALONE};
    auto states = [&](HWND dialog) {
        std::vector<UINT> result;
        for (int id : buttons)
            result.push_back(IsDlgButtonChecked(dialog, id));
        return result;
    };
    runDialog([&](HWND dialog) {
        // The program may check several, or none: no exclusivity of Qt's.
        for (int id : buttons)
            CheckDlgButton(dialog, id, 1);
        before = states(dialog);
        QTest::mouseClick(control(dialog, ID_COOL), Qt::LeftButton);
        after = states(dialog);
        QTest::mouseClick(control(dialog, ID_COOL), Qt::LeftButton);
        afterSecondClick = states(dialog);
        // Clearing from the program has to work on a checked radio button and leave the group with
        // none checked, which a Qt exclusive button group would refuse.
        for (int id : buttons)
            CheckDlgButton(dialog, id, 0);
        cleared = states(dialog);
        EndDialog(dialog, 1);
    });
    EXPECT_EQ(before, (std::vector<UINT>{1, 1, 1, 1}));
    EXPECT_EQ(after, (std::vector<UINT>{0, 1, 0, 1})) << "Heat and Off cleared; Alone is another group";
    EXPECT_EQ(afterSecondClick, (std::vector<UINT>{0, 1, 0, 1})) << "a click never clears a radio button";
    EXPECT_EQ(cleared, (std::vector<UINT>{0, 0, 0, 0}));
    EXPECT_EQ(coolAtCommand, (std::vector<UINT>{1, 1}));
}

TEST_F(DialogTest, ListBoxSortsSelectsAndCopiesTexts)
{
    endOnOkAndCancel();
    std::vector<LRESULT> added;
    LRESULT badSelect = 0, selectionAfterBad = 0, goodSelect = 0, selectionAfterGood = 0;
    LRESULT count = 0, length = 0, copied = 0, badText = 0;
    char text[8] = "";
    int selectedItems = -1;
    runDialog([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, ID_LIST);
        // LB_ADDSTRING returns the index at which the sorted list placed the text. 70 goes to 0,
        // 50 goes in front of it at 0, 60 between them at 1, and 55 below goes between 50 and 60,
        // also at 1. The list ends as 50, 55, 60, 70.
        for (const char* item : {"70", "50", "60"})
            added.push_back(SendMessage(list, LB_ADDSTRING, 0, item));
        char fromBuffer[] = "55";  // a char array goes through the buffer overload
        added.push_back(SendMessage(list, LB_ADDSTRING, 0, fromBuffer));

        goodSelect = SendMessage(list, LB_SETCURSEL, 2, 0);
        selectionAfterGood = SendMessage(list, LB_GETCURSEL, 0, 0);
        // 68 - 50 is 18, far beyond the last index, 3. The call has to return LB_ERR and also drop
        // the selection made just before at index 2.
        badSelect = SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(68 - 50), 0);
        selectionAfterBad = SendMessage(list, LB_GETCURSEL, 0, 0);
        // Counted on the Qt side as well, since a QListWidget keeps its current item apart from
        // its selected ones: no row may still look selected when LB_GETCURSEL says there is none.
        selectedItems = static_cast<int>(qobject_cast<QListWidget*>(widgetOf(list))->selectedItems().size());
        count = SendMessage(list, LB_GETCOUNT, 0, 0);
        length = SendMessage(list, LB_GETTEXTLEN, 3, 0);
        copied = SendMessage(list, LB_GETTEXT, 3, text);
        // Index 4 is one past the end. It is given the buffer that already holds "70", so the
        // later comparison also shows that a failed LB_GETTEXT leaves the buffer as it was.
        badText = SendDlgItemMessage(dialog, ID_LIST, LB_GETTEXT, 4, text);
        EndDialog(dialog, 1);
    });
    EXPECT_EQ(added, (std::vector<LRESULT>{0, 0, 1, 1}));
    EXPECT_EQ(goodSelect, 2);
    EXPECT_EQ(selectionAfterGood, 2);
    EXPECT_EQ(badSelect, LB_ERR);
    EXPECT_EQ(selectionAfterBad, LB_ERR) << "an index outside the list leaves nothing selected";
    EXPECT_EQ(selectedItems, 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(copied, 2);
    EXPECT_STREQ(text, "70");
    EXPECT_EQ(badText, LB_ERR);
    EXPECT_TRUE(commands().empty()) << "programmatic selection notifies nobody";
}

TEST_F(DialogTest, UserSelectionAndDoubleClickNotifyWithCodeHighAndHandleLow)
{
    endOnOkAndCancel();
    HWND list = 0;
    LRESULT selectionAtDoubleClick = 0;
    std::vector<LRESULT> selectionAtChange;
    // The selection is asked from within the notification, as a program would do it. The list must
    // already have moved to the new item by then, so the two clicks read 1 and 2 and not the items
    // selected before them.
    onDialogMessage() = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, BOOL& result) {
        if (message == WM_COMMAND && wParam == ID_LIST && HIWORD(lParam) == LBN_SELCHANGE)
            selectionAtChange.push_back(SendMessage(GetDlgItem(dialog, ID_LIST), LB_GETCURSEL, 0, 0));
        if (message == WM_COMMAND && wParam == ID_LIST && HIWORD(lParam) == LBN_DBLCLK) {
            selectionAtDoubleClick = SendMessage(GetDlgItem(dialog, ID_LIST), LB_GETCURSEL, 0, 0);
            EndDialog(dialog, 1);
        }
        result = TRUE;
        return true;
    };
    runDialog([&](HWND dialog) {
        list = GetDlgItem(dialog, ID_LIST);
        for (const char* item : {"20", "21", "22"})
            SendMessage(list, LB_ADDSTRING, 0, item);
        // Selects the first item without a notification, so both clicks that follow are real
        // changes and the first recorded LBN_SELCHANGE belongs to the click on the second item.
        SendMessage(list, LB_SETCURSEL, 0, 0);
        auto* view = qobject_cast<QListWidget*>(widgetOf(list));
        // visualItemRect gives viewport coordinates, and an item view takes its mouse input on the
        // viewport, so the clicks are sent there and not to the list widget itself.
        const QPoint second = view->visualItemRect(view->item(1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
        const QPoint third = view->visualItemRect(view->item(2)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, third);
    });
    std::vector<std::pair<WORD, WORD>> notifications;
    for (const Received& r : commands()) {
        EXPECT_EQ(r.wParam, ID_LIST);
        EXPECT_EQ(LOWORD(r.lParam), list);
        notifications.emplace_back(HIWORD(r.lParam), LOWORD(r.lParam));
    }
    // Only a minimum is asked for here, and the double click is looked up as the last entry. The
    // exact number of selection changes is fixed by selectionAtChange: pressing again on the item
    // already selected must not report another one.
    ASSERT_GE(notifications.size(), 3u);
    EXPECT_EQ(notifications[0].first, LBN_SELCHANGE);
    EXPECT_EQ(notifications[1].first, LBN_SELCHANGE);
    EXPECT_EQ(notifications.back().first, LBN_DBLCLK);
    EXPECT_EQ(selectionAtChange, (std::vector<LRESULT>{1, 2})) << "the new item is selected when told";
    EXPECT_EQ(selectionAtDoubleClick, 2);
}

// A single-selection list keeps its item when it is clicked again with Ctrl
// held, or Ctrl+Space is pressed on it: the operator cannot empty it.
TEST_F(DialogTest, CtrlClickAndCtrlSpaceKeepTheSelectedItem)
{
    endOnOkAndCancel();
    LRESULT afterCtrlClick = 0, afterCtrlSpace = 0;
    int selectedAfter = -1;
    runDialog([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, ID_LIST);
        for (const char* item : {"20", "21", "22"})
            SendMessage(list, LB_ADDSTRING, 0, item);
        auto* view = qobject_cast<QListWidget*>(widgetOf(list));
        const QPoint second = view->visualItemRect(view->item(1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
        afterCtrlClick = SendMessage(list, LB_GETCURSEL, 0, 0);
        QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier);
        afterCtrlSpace = SendMessage(list, LB_GETCURSEL, 0, 0);
        // LB_GETCURSEL alone would not settle it: Qt can keep a current item that is no longer
        // selected, so the number of selected items is checked too.
        selectedAfter = static_cast<int>(view->selectedItems().size());
        EndDialog(dialog, 1);
    });
    EXPECT_EQ(afterCtrlClick, 1);
    EXPECT_EQ(afterCtrlSpace, 1);
    EXPECT_EQ(selectedAfter, 1);
    std::vector<WORD> codes;
    for (const Received& r : commands())
        codes.push_back(HIWORD(r.lParam));
    EXPECT_EQ(codes, (std::vector<WORD>{LBN_SELCHANGE})) << "only the plain click changed the selection";
}

// Input that reaches a dialog after EndDialog (a key already queued behind
// the Cancel) goes nowhere: above all, no OK after a Cancel.
TEST_F(DialogTest, AnEndedDialogTakesNoMoreInput)
{
    endOnOkAndCancel();
    // Escape ends the dialog with 20, and the action then goes on sending input while it is still
    // running inside the dialog's loop. Return or the Space on OK would add an IDOK command, the
    // click one from the check box, and close() a WM_CLOSE. The single IDCANCEL and the count of
    // zero rule each of these out.
    const int result = runDialog([](HWND dialog) {
        QWidget* check = control(dialog, ID_CHECK);
        QTest::keyClick(check, Qt::Key_Escape);
        QTest::keyClick(check, Qt::Key_Return);
        QTest::keyClick(control(dialog, IDOK), Qt::Key_Space);
        QTest::mouseClick(check, Qt::LeftButton);
        widgetOf(dialog)->close();
    });
    EXPECT_EQ(result, 20);
    const auto sent = commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].wParam, IDCANCEL);
    EXPECT_EQ(dialogCountOf(WM_CLOSE), 0);
}

TEST_F(DialogTest, EscapeSendsCancelWithZeroLParam)
{
    endOnOkAndCancel();
    const int result = runDialog([](HWND dialog) { QTest::keyClick(control(dialog, ID_CHECK), Qt::Key_Escape); });
    EXPECT_EQ(result, 20);
    const auto sent = commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].wParam, IDCANCEL);
    // Escape is not a press of the Cancel button, so there is no handle to pass. Enter on the
    // focused Cancel sends the same id, but with the button's handle in lParam.
    EXPECT_EQ(sent[0].lParam, 0);
}

TEST_F(DialogTest, TitleBarCloseReachesTheProcedureAsWmClose)
{
    // The procedure posts IDCANCEL itself, as the program's dialogs do.
    onDialogMessage() = [](HWND dialog, UINT message, WPARAM wParam, LPARAM, BOOL& result) {
        // The handler returns true for each message and so decides all of them through `result`.
        // WM_CLOSE is answered TRUE, which keeps the dialog manager from adding a cancel of its
        // own to the posted one; the count of one command below depends on that.
        result = TRUE;
        if (message == WM_CLOSE)
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        else if (message == WM_COMMAND && wParam == IDCANCEL)
            EndDialog(dialog, 0);
        else
            result = FALSE;
        return true;
    };
    const int result = runDialog([](HWND dialog) { widgetOf(dialog)->close(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dialogCountOf(WM_CLOSE), 1);
    const auto sent = commands();
    ASSERT_EQ(sent.size(), 1u) << "the posted IDCANCEL, dispatched by the dialog's loop";
    EXPECT_EQ(sent[0].wParam, IDCANCEL);
}

TEST_F(DialogTest, WmCloseLeftAloneActsAsCancel)
{
    onDialogMessage() = [](HWND dialog, UINT message, WPARAM wParam, LPARAM, BOOL& result) {
        // The value 3 is reachable only through this branch, so getting it back from DialogBox
        // proves that an unanswered WM_CLOSE was turned into an IDCANCEL command.
        if (message == WM_COMMAND && wParam == IDCANCEL) {
            EndDialog(dialog, 3);
            result = TRUE;
            return true;
        }
        return false;
    };
    EXPECT_EQ(runDialog([](HWND dialog) { widgetOf(dialog)->close(); }), 3);
}

TEST_F(DialogTest, EnterPressesTheFocusedPushButtonOnly)
{
    endOnOkAndCancel();
    HWND cancel = 0;
    const int result = runDialog([&](HWND dialog) {
        cancel = GetDlgItem(dialog, IDCANCEL);
        // Moves the focus off the list first, since Enter acts as a press only on a push button
        // that has the focus. A result of 20 with a single command shows that OK was not triggered
        // beside it.
        widgetOf(cancel)->setFocus();
        QTest::keyClick(widgetOf(cancel), Qt::Key_Return);
    });
    EXPECT_EQ(result, 20);
    const auto sent = commands();
    ASSERT_EQ(sent.size(), 1u) << "no default button of Qt's pressed OK as well";
    EXPECT_EQ(sent[0].wParam, IDCANCEL);
    EXPECT_EQ(LOWORD(sent[0].lParam), cancel);
    EXPECT_EQ(HIWORD(sent[0].lParam), BN_CLICKED);
}

TEST_F(DialogTest, EnterElsewhereSendsOk)
{
    endOnOkAndCancel();
    const int result = runDialog([](HWND dialog) {
        control(dialog, ID_CHECK)->setFocus();
        // Key_Enter is the keypad's key, while the neighbouring tests use Key_Return: both have to
        // work as Enter. The single IDOK also shows that the check box with the focus was not
        // clicked.
        QTest::keyClick(control(dialog, ID_CHECK), Qt::Key_Enter);
    });
    EXPECT_EQ(result, 10);
    const auto sent = commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].wParam, IDOK);
}

TEST_F(DialogTest, TabRunsThroughTheTabStopsInTemplateOrder)
{
    endOnOkAndCancel();
    std::vector<int> forward;
    std::vector<int> backward;
    runDialog([&](HWND dialog) {
        QWidget* dialogWidget = widgetOf(dialog);
        auto focusedId = [&] {
            for (int id : {ID_LIST, ID_CHECK, ID_HEAT, ID_COOL, ID_OFF, ID_ALONE, IDOK, IDCANCEL})
                if (dialogWidget->focusWidget() == control(dialog, id))
                    return id;
            return 0;
        };
        // The focused widget is looked up anew in each round, because each Tab moves it. Starting
        // at the list, four Tabs visit Check, OK and Cancel and wrap to the list, passing over the
        // radio buttons. Two Shift+Tabs then wrap back to Cancel and go on to OK.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(dialogWidget->focusWidget(), Qt::Key_Tab);
            forward.push_back(focusedId());
        }
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(dialogWidget->focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            backward.push_back(focusedId());
        }
        EndDialog(dialog, 1);
    });
    EXPECT_EQ(forward, (std::vector<int>{ID_CHECK, IDOK, IDCANCEL, ID_LIST}));
    EXPECT_EQ(backward, (std::vector<int>{IDCANCEL, IDOK}));
}

// From a control that is no tab stop (a clicked radio button), Tab goes on
// to the next tab stop after it in template order, Shift+Tab to the one
// before it.
TEST_F(DialogTest, TabGoesOnFromAControlThatIsNoTabStop)
{
    endOnOkAndCancel();
    bool coolFocused = false;
    // These pointers are compared after the dialog is gone. That works because only the addresses
    // are compared; nothing may call through them at that point.
    QWidget* afterTab = nullptr;
    QWidget* afterBacktab = nullptr;
    QWidget* ok = nullptr;
    QWidget* check = nullptr;
    runDialog([&](HWND dialog) {
        QWidget* dialogWidget = widgetOf(dialog);
        QWidget* cool = control(dialog, ID_COOL);
        ok = control(dialog, IDOK);
        check = control(dialog, ID_CHECK);
        QTest::mouseClick(cool, Qt::LeftButton);
        coolFocused = dialogWidget->focusWidget() == cool;
        QTest::keyClick(cool, Qt::Key_Tab);
        afterTab = dialogWidget->focusWidget();
        // The first Tab has moved the focus to OK, so Cool is given it back to measure Shift+Tab
        // from the same starting place.
        cool->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(cool, Qt::Key_Tab, Qt::ShiftModifier);
        afterBacktab = dialogWidget->focusWidget();
        EndDialog(dialog, 1);
    });
    ASSERT_TRUE(coolFocused) << "a click gives a radio button the focus";
    EXPECT_EQ(afterTab, ok);
    EXPECT_EQ(afterBacktab, check);
}

// The keyboard in KEYSDIALOG: Check, then the group Mode/Heat/Cool/Off (Heat
// its tab stop), then the group OK/Cancel.
class DialogKeysTest : public DialogTest {
protected:
    // Returns the id of the focused control, or 0 when the focus is on none of those listed, so a
    // lost focus shows up as a 0 in the recorded steps.
    static int focusedId(HWND dialog)
    {
        QWidget* focused = widgetOf(dialog)->focusWidget();
        for (int id : {ID_CHECK, ID_HEAT, ID_COOL, ID_OFF, IDOK, IDCANCEL})
            if (focused == control(dialog, id))
                return id;
        return 0;
    }
    // A real key pressed on the dialog's window; it reaches the focused control.
    static int press(HWND dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes to the native window and not to a chosen widget, so Qt itself routes it to
        // the focused control. That is why runKeys first waits until the dialog is the active
        // window.
        QTest::keyClick(widgetOf(dialog)->windowHandle(), key, modifiers);
        return focusedId(dialog);
    }
    // One digit for each mode in the order Heat, Cool, Off: "010" means only Cool is checked. Two
    // checked at once would show as well, for example as "110", which returning a single id would
    // hide.
    static std::string checkedModes(HWND dialog)
    {
        std::string checked;
        for (int id : {ID_HEAT, ID_COOL, ID_OFF})
            checked += IsDlgButtonChecked(dialog, id) ? '1' : '0';
        return checked;
    }
    // Opens KEYSDIALOG with one mode checked (0: none) and runs action in it.
    void runKeys(int checkedAtOpen, std::function<void(HWND)> action)
    {
        // The mode is checked during WM_INITDIALOG, so the group is in its starting state before
        // the first key. checkedAtOpen is captured by value because the handler is stored outside
        // this function.
        onDialogMessage() = [checkedAtOpen](HWND dialog, UINT message, WPARAM wParam, LPARAM, BOOL& result) {
            if (message == WM_INITDIALOG) {
                if (checkedAtOpen)
                    CheckDlgButton(dialog, checkedAtOpen, 1);
                result = TRUE;
                return true;
            }
            if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
                EndDialog(dialog, 1);
                result = TRUE;
                return true;
            }
            return false;
        };
        // Keys reach the focused control of the active window: wait for it.
        // Whatever the action leaves, the dialog ends.
        runDialog(
            [action](HWND dialog) {
                // (The offscreen platform may still activate the owner after
                // the dialog has shown: the desktop gives the dialog the keys.)
                QWidget* dialogWidget = widgetOf(dialog);
                // Lets an activation still on its way to the owner arrive first; the loop then
                // asks for the activation again, at most five times. A dialog that stays inactive
                // is reported by the check after it, but the action still runs.
                QTest::qWait(20);
                for (int attempt = 0; attempt < 5 && !dialogWidget->isActiveWindow(); ++attempt) {
                    dialogWidget->activateWindow();
                    (void)QTest::qWaitForWindowActive(dialogWidget);
                    QTest::qWait(20);
                }
                EXPECT_TRUE(dialogWidget->isActiveWindow());
                action(dialog);
                // An action may have ended the dialog already, or have left early through a failed
                // ASSERT, which returns only from the action. The dialog is ended here if it still
                // exists, so that DialogBox can return.
                if (IsWindow(dialog))
                    EndDialog(dialog, 1);
            },
            "KEYSDIALOG");
    }
};

// checkedAtOpen is the id of the radio button checked at the start, 0 for none; landing is the id
// that Tab and Shift+Tab should reach when they enter the group.
struct GroupEntry {
    int checkedAtOpen;
    int landing;
};

// WithParamInterface adds only the parameter, since the fixture already inherits from the test
// class. TestWithParam would bring in that base a second time.
class TabIntoTheGroupTest : public DialogKeysTest, public testing::WithParamInterface<GroupEntry> {};

// Tab and Shift+Tab enter the radio group at its checked button (its first
// when none is checked) and leave it for the tab stops around it.
TEST_P(TabIntoTheGroupTest, TabLandsOnTheCheckedButtonOfTheGroup)
{
    const GroupEntry entry = GetParam();
    std::vector<int> visited;
    std::string checkedAfter;
    // With Cool checked the path is Check, Cool, OK, back to Cool, back to Check, and then round
    // the start to Cancel. The group takes up one stop in either direction, whichever of its
    // buttons is checked.
    runKeys(entry.checkedAtOpen, [&](HWND dialog) {
        visited.push_back(focusedId(dialog));
        visited.push_back(press(dialog, Qt::Key_Tab));
        visited.push_back(press(dialog, Qt::Key_Tab));
        visited.push_back(press(dialog, Qt::Key_Tab, Qt::ShiftModifier));
        visited.push_back(press(dialog, Qt::Key_Tab, Qt::ShiftModifier));
        // Platforms may report Shift+Tab as Key_Backtab instead of Key_Tab with Shift, so this
        // last step back uses the other form.
        visited.push_back(press(dialog, Qt::Key_Backtab, Qt::ShiftModifier));
        checkedAfter = checkedModes(dialog);
        EndDialog(dialog, 1);
    });
    EXPECT_EQ(visited, (std::vector<int>{ID_CHECK, entry.landing, IDOK, entry.landing, ID_CHECK, IDCANCEL}));
    // The expected string in the format of checkedModes: the state at opening has to come through
    // all the Tabs unchanged, so entering a group with none checked must leave it at "000".
    const std::string checkedAtOpen = entry.checkedAtOpen == ID_HEAT   ? "100"
                                      : entry.checkedAtOpen == ID_COOL ? "010"
                                      : entry.checkedAtOpen == ID_OFF  ? "001"
                                                                       : "000";
    EXPECT_EQ(checkedAfter, checkedAtOpen) << "Tab checks nothing";
}

INSTANTIATE_TEST_SUITE_P(Checked, TabIntoTheGroupTest,
                         testing::Values(GroupEntry{0, ID_HEAT}, GroupEntry{ID_HEAT, ID_HEAT},
                                         GroupEntry{ID_COOL, ID_COOL}, GroupEntry{ID_OFF, ID_OFF}),
                         [](const testing::TestParamInfo<GroupEntry>& info) {
                             // The returned text becomes the last part of the test's name, so it
                             // has to be unique for each parameter and made of letters, digits or
                             // underscores.
                             switch (info.param.checkedAtOpen) {
                             case ID_HEAT: return std::string("Heat");
                             case ID_COOL: return std::string("Cool");
                             case ID_OFF: return std::string("Off");
                             default: return std::string("None");
                             }
                         });

// The arrow keys run round the group of the focused control (the label is
// passed over); an auto radio button they reach is checked and tells the
// dialog as a click does.  Push buttons move without pressing; a control
// alone in its group keeps the focus.
TEST_F(DialogKeysTest, ArrowKeysMoveWithinTheGroupAndCheckTheRadioButtonTheyReach)
{
    std::vector<std::pair<int, std::string>> steps;
    std::vector<int> checkFocus;
    std::vector<int> buttonFocus;
    runKeys(ID_COOL, [&](HWND dialog) {
        ASSERT_EQ(press(dialog, Qt::Key_Tab), ID_COOL);
        // Drops what was received while opening and tabbing, so the commands compared at the end
        // come from the arrow keys alone.
        dialogReceived().clear();
        // From Cool, Down reaches Off; Right wraps past the label to Heat; Up wraps back to Off;
        // Left goes to Cool, and Left again to Heat. Down and Right both go forward, Up and Left
        // both back, and exactly the button reached is checked each time.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_Left}) {
            const int reached = press(dialog, key);
            steps.emplace_back(reached, checkedModes(dialog));
        }

        control(dialog, ID_CHECK)->setFocus(Qt::MouseFocusReason);
        // Elements of a braced list are evaluated from left to right, so the presses happen in the
        // order written. Check is alone in its group and keeps the focus both times.
        checkFocus = {press(dialog, Qt::Key_Down), press(dialog, Qt::Key_Up)};
        EXPECT_FALSE(IsDlgButtonChecked(dialog, ID_CHECK)) << "an arrow does not toggle a check box";

        control(dialog, IDOK)->setFocus(Qt::MouseFocusReason);
        // OK and Cancel form a ring of two: Down goes to Cancel, Down wraps to OK, and Left wraps
        // to Cancel. Neither may be pressed on the way, which the list of clicked ids confirms by
        // holding radio buttons only.
        buttonFocus = {press(dialog, Qt::Key_Down), press(dialog, Qt::Key_Down), press(dialog, Qt::Key_Left)};
        EndDialog(dialog, 1);
    });
    EXPECT_EQ(steps, (std::vector<std::pair<int, std::string>>{
                         {ID_OFF, "001"}, {ID_HEAT, "100"}, {ID_OFF, "001"}, {ID_COOL, "010"}, {ID_HEAT, "100"}}));
    std::vector<WPARAM> clicked;
    for (const Received& r : commands()) {
        EXPECT_EQ(HIWORD(r.lParam), BN_CLICKED);
        clicked.push_back(r.wParam);
    }
    EXPECT_EQ(clicked, (std::vector<WPARAM>{ID_OFF, ID_HEAT, ID_OFF, ID_COOL, ID_HEAT}));
    EXPECT_EQ(checkFocus, (std::vector<int>{ID_CHECK, ID_CHECK}));
    EXPECT_EQ(buttonFocus, (std::vector<int>{IDCANCEL, IDOK, IDCANCEL}));
}

// The control that has the focus when the dialog opens already shows the
// focus cue that a Tab to it shows.
TEST_F(DialogKeysTest, TheFocusedControlShowsItsCueFromTheStart)
{
    QImage atOpen, unfocused, afterTab;
    runKeys(0, [&](HWND dialog) {
        QWidget* check = control(dialog, ID_CHECK);
        ASSERT_EQ(focusedId(dialog), ID_CHECK);
        atOpen = check->grab().toImage();
        // Takes the focus off Check to get a picture without the cue. Without this comparison the
        // test would also pass if no cue were ever drawn, since the two focused pictures would
        // then be equal as well.
        control(dialog, IDOK)->setFocus(Qt::MouseFocusReason);
        unfocused = check->grab().toImage();
        // OK has the focus, so the first Tab goes to Cancel and the second wraps round to Check,
        // which is then focused by the keyboard.
        press(dialog, Qt::Key_Tab);  // Cancel
        ASSERT_EQ(press(dialog, Qt::Key_Tab), ID_CHECK);
        afterTab = check->grab().toImage();
        EndDialog(dialog, 1);
    });
    EXPECT_NE(atOpen, unfocused) << "no focus cue at the start";
    EXPECT_EQ(atOpen, afterTab);
}

TEST_F(DialogTest, PostedMessagesReachTheDialogProcedure)
{
    onDialogMessage() = [](HWND dialog, UINT message, WPARAM wParam, LPARAM, BOOL& result) {
        if (message == WM_COMMAND && wParam == IDOK)
            EndDialog(dialog, 7);
        result = TRUE;
        return true;
    };
    // The action only queues the command and returns. The dialog's own loop has to take it from
    // the queue and hand it to the procedure, and only that path yields 7.
    EXPECT_EQ(runDialog([](HWND dialog) { PostMessage(dialog, WM_COMMAND, IDOK, 0); }), 7);
}

TEST_F(DialogTest, OwnerIsDisabledWhileOpenAndTicksGoOn)
{
    endOnOkAndCancel();
    bool ownerEnabledInside = true;
    int ticksInside = 0;
    onMessage() = [&](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        // The order of the conditions matters: ticks that arrive while no modal window is open are
        // not counted, because the increment is reached only after that check. The third counted
        // tick inspects the owner and ends the dialog.
        if (message == WM_TIMER && activeModalWindow() != 0 && ++ticksInside == 3) {
            ownerEnabledInside = widgetOf(w)->isEnabled();
            EndDialog(activeModalWindow(), 1);
        }
        return false;
    };
    SetTimer(window, 1, 2, nullptr);
    // DialogBox is called directly because no action is needed: the owner's timer ends the dialog.
    // Without ticks reaching the main window during the modal loop, this call would not return.
    EXPECT_EQ(DialogBox(1, "TESTDIALOG", window, TESTDLGPROC), 1);
    KillTimer(window, 1);
    EXPECT_EQ(ticksInside, 3);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(widgetOf(window)->isEnabled());
    EXPECT_EQ(activeModalWindow(), 0);
}

TEST_F(DialogTest, ControlsAreGoneWithTheDialog)
{
    endOnOkAndCancel();
    HWND dialogHandle = 0;
    HWND check = 0;
    runDialog([&](HWND dialog) {
        dialogHandle = dialog;
        check = GetDlgItem(dialog, ID_CHECK);
        EndDialog(dialog, 1);
    });
    // The handles were saved while the dialog was open. Afterwards neither may count as a window,
    // so a program that keeps an old handle can find out with IsWindow.
    EXPECT_FALSE(IsWindow(dialogHandle));
    EXPECT_FALSE(IsWindow(check));
    EXPECT_EQ(dialogCountOf(WM_DESTROY), 1);
}

}  // namespace

namespace {

// What a dialog procedure does to centre itself in WM_INITDIALOG, before the
// dialog is shown: the frame size it reads is the size it keeps, and the
// place it asks for is where the frame lands.
TEST_F(DialogTest, AFrameMovedDuringInitDialogLandsWhereAsked)
{
    RECT asked{};
    onDialogMessage() = [&](HWND dialog, UINT message, WPARAM, LPARAM, BOOL& result) {
        if (message != WM_INITDIALOG)
            return false;
        RECT frame;
        GetWindowRect(dialog, &frame);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        RECT client;
        GetClientRect(window, &client);
        // The rectangle and point fields are 16 bits wide, and brace initialisation does not
        // accept a narrowing int, hence the casts. The centre is in the main window's client
        // coordinates until ClientToScreen converts it.
        POINT centre{static_cast<int16_t>((client.right - client.left) / 2),
                     static_cast<int16_t>((client.bottom - client.top) / 2)};
        ClientToScreen(window, &centre);
        // Half the frame's size to the left of and above the centre. With the centre at x = 500
        // and a frame 301 wide, left is 350 and right 651: the odd pixel falls on the right and
        // the width is kept.
        const int left = centre.x - width / 2;
        const int top = centre.y - height / 2;
        MoveWindow(dialog, left, top, width, height, FALSE);
        asked = RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(left + width),
                     static_cast<int16_t>(top + height)};
        result = TRUE;
        return true;
    };
    RECT landed{};
    QSize clientBefore;
    runDialog([&](HWND dialog) {
        // Read once the dialog is shown, because the real frame may differ from the one reported
        // before showing. All four edges are compared, so neither the position nor the size may
        // shift.
        GetWindowRect(dialog, &landed);
        clientBefore = widgetOf(dialog)->size();
        EndDialog(dialog, 1);
    });
    EXPECT_EQ(landed.left, asked.left);
    EXPECT_EQ(landed.top, asked.top);
    EXPECT_EQ(landed.right, asked.right);
    EXPECT_EQ(landed.bottom, asked.bottom);
    EXPECT_GT(asked.right - asked.left, clientBefore.width()) << "the frame includes the title bar's border";
}

}  // namespace

namespace {

// A tick inside a dialog opens a box owned by the main window; the dialog is
// ended meanwhile (its OK is still clickable).  The main window stays
// disabled until the box, the last modal window it owns, is answered.
TEST_F(DialogTest, TheOwnerComesBackWithItsLastModalWindow)
{
    endOnOkAndCancel();
    // Both flags start as the opposite of what is expected, so a callback that never runs makes
    // the test fail.
    bool enabledAfterDialogEnded = true;
    bool enabledAfterBox = false;
    bool boxOpened = false;
    onMessage() = [&](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_TIMER || boxOpened)
            return false;
        // Set before the box opens: MessageBox runs its own loop, in which the timer keeps ticking
        // and calls this handler again, and each of those ticks would otherwise open another box.
        boxOpened = true;
        // Taken before the box opens, while the dialog is still the active modal window; the
        // callback needs this handle to reach the dialog's OK button behind the box.
        const HWND dialog = activeModalWindow();
        whenModalOpen(
            [&, dialog](HWND) {
                // The click ends the dialog with 10, yet DialogBox cannot return: the box's loop
                // runs inside this timer handler, which in turn was called from the dialog's loop.
                // The owner is inspected in exactly this state, before the box is answered.
                QTest::mouseClick(widgetOf(GetDlgItem(dialog, IDOK)), Qt::LeftButton);
                enabledAfterDialogEnded = widgetOf(w)->isEnabled();
                pressMessageBoxButton(IDOK);
            },
            dialog);
        MessageBox(w, "Fire Detected", " Casa Lookout ", MB_OK);
        // Read as soon as the box is answered, while DialogBox is still on the call stack: the
        // owner has to be enabled by the closing of its last modal window, not only when DialogBox
        // returns.
        enabledAfterBox = widgetOf(w)->isEnabled();
        return true;
    };
    SetTimer(window, 1, 2, nullptr);
    EXPECT_EQ(DialogBox(1, "TESTDIALOG", window, TESTDLGPROC), 10);
    KillTimer(window, 1);
    EXPECT_TRUE(boxOpened);
    EXPECT_FALSE(enabledAfterDialogEnded) << "the box is still open";
    EXPECT_TRUE(enabledAfterBox);
    EXPECT_TRUE(widgetOf(window)->isEnabled());
}

}  // namespace

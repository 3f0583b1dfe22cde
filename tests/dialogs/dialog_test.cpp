// SPDX-License-Identifier: MIT
#include "tests/dialogs/dialog_test.h"

#include "platform/qt_host.h"
#include "shell/application.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <filesystem>

namespace {

const char LOG_HEADER[] = "        Casa Lookout Log File  \r\n\r\n   Date      Time          Event\r\n\r\n";

// Long enough for any loop to have run; only reached when a test is broken.
constexpr int SAFETY_NET_MS = 20000;

}  // namespace

// SetUp calls this through the virtual table, so a derived fixture can start the program from
// other settings by overriding it.
std::string DialogTest::settingsText() const
{
    return "[ Configuration]\n"
           "sTemper=68\nsHumidity=50\ncTemper=0\ncHumidity=0\n"
           "alarm1Set=0\nalarm2Set=0\nalarm3Set=0\nalarm4Set=0\n"
           "alarm1Delay=0\nalarm2Delay=0\nalarm3Delay=0\nalarm4Delay=0\n"
           "audibleon=0\n";
}

// A failed ASSERT here leaves only this function: a derived SetUp that called it runs on, and
// googletest skips the test body but still runs TearDown, possibly with no window made.
void DialogTest::SetUp()
{
    TempFolderTest::SetUp();
    writeFile(inWork("LOGFILE.DAT"), LOG_HEADER);
    std::filesystem::create_directories(appConfigDir());
    writeFile(inConfig("clookout.ini"), settingsText());

    // The window as WinMain makes it.
    std::strcpy(mainClassName, "WARDEN1");
    appInstance = 1;
    ASSERT_EQ(registerMainClass(), 0);
    const LONG baseUnits = GetDialogBaseUnits();
    const int bx = LOWORD(baseUnits);
    const int by = HIWORD(baseUnits);
    // Place and size are in dialog units, a quarter of the base width and an eighth of the base
    // height. With base units of 8 by 16 the window is at (192, 160), 448 by 308. Multiplying
    // first keeps the fraction: 16 * (154 / 8) would give 304.
    mainWindow = CreateWindow(mainClassName, "Casa Lookout",
                              WS_OVERLAPPED | WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                              bx * 96 / 4, by * 80 / 8, bx * 224 / 4, by * 154 / 8, 0, 0, appInstance, nullptr);
    ASSERT_NE(mainWindow, 0);
    ShowWindow(mainWindow, SW_SHOWNORMAL);
    settle();
    ASSERT_EQ(activeModalWindow(), 0) << "a box opened at start";
}

void DialogTest::TearDown()
{
    // Already 0 when the test closed the window itself with WM_CLOSE, or when SetUp stopped before
    // making it.
    if (mainWindow != 0) {
        KillTimer(mainWindow, MONITOR_TIMER_ID);
        DestroyWindow(mainWindow);
        mainWindow = 0;
    }
    // A window class can be unregistered only when no window of it is left, so this follows
    // DestroyWindow.
    unregisterMainClass();
    settle();
    TempFolderTest::TearDown();
}

void DialogTest::startTimer()
{
    // With no callback the ticks arrive as WM_TIMER messages, so they run only while some loop
    // pumps messages, a dialog's modal loop included.
    ASSERT_NE(SetTimer(mainWindow, MONITOR_TIMER_ID, 1000, nullptr), 0);
}

// DialogBox blocks until the dialog ends, so both timers are armed beforehand and fire inside its
// loop. The lambdas capture locals by reference, which holds because those outlive the call.
int DialogTest::runDialog(LPCSTR name, DLGPROC procedure, const std::function<void(HWND dialog)>& drive)
{
    HWND dialog = 0;
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [&] {
        dialog = activeModalWindow();
        EXPECT_NE(dialog, 0) << "the dialog " << name << " is not open";
        if (dialog != 0)
            drive(dialog);
    });
    start.start(0);

    // A broken test must not hang: end what is still open after a long while.
    QTimer safetyNet;
    safetyNet.setSingleShot(true);
    QObject::connect(&safetyNet, &QTimer::timeout, [&] {
        // Compares with the dialog that start found, so a dialog that has already ended is not
        // ended again.
        if (dialog != 0 && activeModalWindow() == dialog) {
            ADD_FAILURE() << "the dialog " << name << " was left open";
            EndDialog(dialog, -99);
        }
    });
    safetyNet.start(SAFETY_NET_MS);

    // Leaving the function destroys both timers, so a pending safety net cannot fire into the next
    // dialog.
    return DialogBox(appInstance, name, mainWindow, procedure);
}

// Records a failure but still returns null for a missing control, so callers must check before
// using the result.
QWidget* DialogTest::control(HWND dialog, int id)
{
    QWidget* widget = widgetOf(GetDlgItem(dialog, id));
    EXPECT_NE(widget, nullptr) << "no control " << id;
    return widget;
}

namespace {

// Where the operator clicks a control: a check box or radio button on its
// box and label (Qt ignores clicks on the blank part of a wide button),
// anything else in its middle.
QPoint clickPoint(QWidget* widget)
{
    QStyleOptionButton option;
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        option.initFrom(radio);
        // initFrom copies only the general widget state; the style needs the text as well to
        // measure the label.
        option.text = radio->text();
        return radio->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, radio).center();
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        option.initFrom(box);
        option.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box).center();
    }
    return widget->rect().center();
}

}  // namespace

void DialogTest::click(HWND dialog, int id)
{
    QWidget* widget = control(dialog, id);
    if (!widget)
        return;
    // The click is handled before this returns and may end the dialog, so the widget is not used
    // afterwards.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, clickPoint(widget));
}

QListWidget* DialogTest::listOf(HWND dialog, int id)
{
    auto* list = qobject_cast<QListWidget*>(control(dialog, id));
    EXPECT_NE(list, nullptr) << "control " << id << " is no list";
    return list;
}

namespace {

// The centre of a list item, scrolled into view, in the list's viewport.
QPoint itemCentre(QListWidget* list, const char* text)
{
    const auto found = list->findItems(QString::fromLatin1(text), Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << "no single item " << text;
    // QTest reads a null point as the middle of the widget; (-1, -1) keeps a failed search from
    // clicking whichever item lies there.
    if (found.size() != 1)
        return QPoint(-1, -1);
    // Scrolling comes first because the item's rectangle depends on the scroll position.
    list->scrollToItem(found.front());
    return list->visualItemRect(found.front()).center();
}

}  // namespace

void DialogTest::clickItem(HWND dialog, int listId, const char* text)
{
    if (QListWidget* list = listOf(dialog, listId)) {
        const QPoint at = itemCentre(list, text);
        // The point is in viewport coordinates, so the viewport gets the event, not the list.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
}

void DialogTest::doubleClickItem(HWND dialog, int listId, const char* text)
{
    if (QListWidget* list = listOf(dialog, listId)) {
        // As the mouse gives it: press, release, the double click, release.
        const QPoint at = itemCentre(list, text);
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
}

void DialogTest::pressEscape(HWND dialog)
{
    QWidget* widget = widgetOf(dialog);
    ASSERT_NE(widget, nullptr);
    // Keys go to the focused control, as from a keyboard; an Escape it ignores travels up its
    // parents to the dialog.
    QWidget* target = widget->focusWidget() ? widget->focusWidget() : widget;
    QTest::keyClick(target, Qt::Key_Escape);
}

void DialogTest::closeFromTitleBar(HWND dialog)
{
    QWidget* widget = widgetOf(dialog);
    ASSERT_NE(widget, nullptr);
    widget->close();
}

std::string DialogTest::shownText(HWND dialog, int id)
{
    QWidget* widget = control(dialog, id);
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text().toStdString();
    // A missing control, or one that is neither label nor button, such as a list, gives an empty
    // string.
    return {};
}

void DialogTest::settle()
{
    // The second pass runs what the first one posted.
    pumpPending();
    pumpPending();
}

std::string DialogTest::logText()
{
    // Read afresh on each call, so a wait can poll it; the relative name depends on the current
    // directory.
    return readFile("LOGFILE.DAT");
}

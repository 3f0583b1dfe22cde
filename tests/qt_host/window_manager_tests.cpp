// SPDX-License-Identifier: MIT
// Window classes and the main window: registration, the client area below
// the menu bar, the frame's place, the menu, the title-bar Close, showing,
// texts, strings and destruction.
#include "tests/support/qt_host/host_test.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

namespace {

using WindowManagerTest = HostTest;

// Each test calls the host's window functions as a program would and checks both what they return
// and what Qt's widgets then show. All but the icon and cursor test create the window with
// createMainWindow; widgetOf and clientWidgetOf lead from its handle to the frame and the panel.
// Messages reaching the window procedure are counted with countOf, and a handler set through
// onMessage sees them first, where returning true keeps the default handling away. Posted messages
// and queued Qt events arrive only once the loop runs, so a test acts, pumps and then counts.
TEST_F(WindowManagerTest, AClassNameIsRegisteredOnceAndStaysWhileAWindowUsesIt)
{
    // TESTWIN is already registered when the test body starts, so the lower-case name is a
    // duplicate and the call gives 0.
    WNDCLASS again{};
    again.lpfnWndProc = TESTWNDPROC;
    again.lpszClassName = "testwin";
    EXPECT_EQ(RegisterClass(&again), 0) << "names are compared without case";

    createMainWindow();
    EXPECT_EQ(UnregisterClass("TESTWIN", 1), FALSE) << "a window of the class exists";
    DestroyWindow(window);
    // The same call failed while the window lived. Once it has removed the class, a repeat finds
    // nothing and CreateWindow gives a 0 handle.
    EXPECT_EQ(UnregisterClass("TESTWIN", 1), TRUE);
    EXPECT_EQ(UnregisterClass("TESTWIN", 1), FALSE);
    EXPECT_EQ(CreateWindow("TESTWIN", "x", MAIN_STYLE, 0, 0, 100, 100, 0, 0, 1, nullptr), 0);
}

TEST_F(WindowManagerTest, TheClientAreaIsTheWholePanelBelowTheMenuBar)
{
    createMainWindow();
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 450);
    EXPECT_EQ(client.bottom, 270);
    EXPECT_EQ(clientImage(window).size(), QSize(450, 270));

    QWidget* frame = widgetOf(window);
    auto* bar = frame->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // QRect::bottom() is the last row inside the rectangle, so the panel starts one row further
    // down, with neither gap nor overlap.
    EXPECT_EQ(clientWidgetOf(window)->geometry().top(), bar->geometry().bottom() + 1);
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize()) << "fixed size";
    EXPECT_FALSE(frame->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(frame->windowTitle().toStdString(), "Test Window");
    EXPECT_FALSE(frame->windowIcon().isNull()) << "the class icon goes to the desktop";

    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 192);
    EXPECT_EQ(outer.top, 160);

    // The panel's screen position depends on the heights of the desktop's title bar and menu bar,
    // so it is compared with Qt's own mapping instead of fixed numbers.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const QPoint expected = clientWidgetOf(window)->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(origin.x, expected.x());
    EXPECT_EQ(origin.y, expected.y());
}

TEST_F(WindowManagerTest, TheClassMenuPostsItsCommands)
{
    createMainWindow();
    settle();
    auto* bar = widgetOf(window)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> popups;
    std::vector<std::string> items;
    QAction* about = nullptr;
    for (QAction* popup : bar->actions()) {
        popups.push_back(popup->text().toStdString());
        for (QAction* item : popup->menu()->actions()) {
            // The items of both popups go into one list in menu order, so the expected list runs
            // on from one popup to the next.
            items.push_back(item->text().toStdString());
            if (item->text() == QStringLiteral("About"))
                about = item;
        }
    }
    EXPECT_EQ(popups, (std::vector<std::string>{"File", "Help"}));
    EXPECT_EQ(items, (std::vector<std::string>{"Open", "Exit", "Contents", "About"}));
    ASSERT_NE(about, nullptr);
    about->trigger();
    EXPECT_EQ(countOf(WM_COMMAND), 0) << "posted, not sent";
    pumpPending();
    ASSERT_EQ(countOf(WM_COMMAND), 1);
    for (const Received& r : received())
        if (r.message == WM_COMMAND) {
            // The whole wParam is compared: the item's id in the low word and 0 in the high word,
            // which with a 0 lParam is how Win32 marks a menu choice.
            EXPECT_EQ(r.wParam, 202);
            EXPECT_EQ(r.lParam, 0);
        }
}

// F10 enters the menu bar as a press and release of Alt does: the first title
// highlighted and no popup open; the arrow keys then open a popup, and a
// second F10 (or Alt) leaves the bar.
class MenuKeyTest : public HostTest, public testing::WithParamInterface<Qt::Key> {};

TEST_P(MenuKeyTest, TheMenuKeyHighlightsTheFirstTitleAndASecondPressLeaves)
{
    createMainWindow();
    settle();
    QWidget* frame = widgetOf(window);
    frame->activateWindow();
    // Activation is granted by the window system some time after the request, so the test waits
    // for it before sending keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    auto* bar = frame->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* file = bar->actions().front();
    const Qt::Key key = GetParam();

    // The key goes to the QWindow, not to a widget, so it takes the route of a real key press
    // through Qt's shortcut and focus handling.
    QTest::keyClick(frame->windowHandle(), key);
    pumpPending();
    EXPECT_EQ(bar->activeAction(), file);
    EXPECT_FALSE(file->menu()->isVisible()) << "a title highlighted, no popup yet";

    QTest::keyClick(frame->windowHandle(), key);
    pumpPending();
    EXPECT_EQ(bar->activeAction(), nullptr) << "the second press leaves the bar";

    // In the bar, Down opens the highlighted title's popup and Return there
    // chooses the item.
    QTest::keyClick(frame->windowHandle(), key);
    pumpPending();
    QTest::keyClick(frame->windowHandle(), Qt::Key_Down);
    pumpPending();
    ASSERT_TRUE(file->menu()->isVisible());
    // An open popup is a top-level window of its own, so Return is sent to the popup's handle and
    // not to the frame's.
    QTest::keyClick(file->menu()->windowHandle(), Qt::Key_Return);
    pumpPending();
    EXPECT_FALSE(file->menu()->isVisible());
    EXPECT_EQ(countOf(WM_COMMAND), 1) << "Open chosen from the keyboard";
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuKeyTest, testing::Values(Qt::Key_F10, Qt::Key_Alt),
                         [](const testing::TestParamInfo<Qt::Key>& info) {
                             // The name becomes part of the test's name, so it must be unique
                             // among the values and hold only letters, digits and underscores.
                             return std::string(info.param == Qt::Key_F10 ? "F10" : "Alt");
                         });

TEST_F(WindowManagerTest, TitleBarCloseAsksTheWindowProcedure)
{
    createMainWindow();
    settle();
    bool refuse = true;
    // refuse is captured by reference: setting it to false later changes what this installed
    // handler answers, without installing another.
    onMessage() = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) { return message == WM_CLOSE && refuse; };
    widgetOf(window)->close();
    pumpPending();
    EXPECT_EQ(countOf(WM_CLOSE), 1);
    EXPECT_TRUE(IsWindow(window)) << "the procedure kept it";
    EXPECT_TRUE(widgetOf(window)->isVisible());

    refuse = false;
    widgetOf(window)->close();
    pumpPending();
    EXPECT_FALSE(IsWindow(window)) << "DefWindowProc destroys on WM_CLOSE";
    EXPECT_EQ(countOf(WM_DESTROY), 1);
}

TEST_F(WindowManagerTest, DestroyWindowSendsWmDestroyAndStopsItsTimers)
{
    createMainWindow();
    settle();
    // With a 1 ms period a tick is due almost at once, so a timer that outlived its window would
    // show up in the pump near the end of the test.
    SetTimer(window, 1, 1, nullptr);
    bool validInDestroy = false;
    onMessage() = [&](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        // The answer has to be taken inside the handler, because IsWindow is FALSE again as soon
        // as DestroyWindow has returned.
        if (message == WM_DESTROY)
            validInDestroy = IsWindow(w) != FALSE;
        return false;
    };
    EXPECT_TRUE(DestroyWindow(window));
    // A handle already destroyed is refused and sends nothing, which is why WM_DESTROY is still
    // counted once below.
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(countOf(WM_DESTROY), 1);
    EXPECT_EQ(KillTimer(window, 1), FALSE) << "its timer went with it";
    EXPECT_EQ(widgetOf(window), nullptr);
    pumpPending();
    EXPECT_EQ(countOf(WM_TIMER), 0);
    EXPECT_TRUE(validInDestroy) << "the handle is good while WM_DESTROY runs";
}

// A show command and the state it must leave. Qt calls a minimized window visible too, so the
// minimizing commands expect true for both.
struct ShowCase {
    int command;
    bool visible;
    bool minimized;
};

// GoogleTest finds this overload by the argument's type and prints the command in failures instead
// of the struct's raw bytes.
void PrintTo(const ShowCase& c, std::ostream* out)
{
    *out << "command " << c.command;
}

class ShowWindowTest : public HostTest, public testing::WithParamInterface<ShowCase> {};

TEST_P(ShowWindowTest, TheShowCommandIsApplied)
{
    createMainWindow(MAIN_STYLE & ~WS_VISIBLE);
    EXPECT_FALSE(widgetOf(window)->isVisible()) << "not shown before ShowWindow without WS_VISIBLE";
    // ShowWindow returns whether the window was visible before the call, not whether it worked;
    // here it was hidden, so FALSE is right for every command.
    EXPECT_EQ(ShowWindow(window, GetParam().command), FALSE);
    EXPECT_EQ(widgetOf(window)->isVisible(), GetParam().visible);
    EXPECT_EQ(widgetOf(window)->isMinimized(), GetParam().minimized);
}

INSTANTIATE_TEST_SUITE_P(Commands, ShowWindowTest,
                         testing::Values(ShowCase{SW_SHOWNORMAL, true, false}, ShowCase{SW_SHOW, true, false},
                                         ShowCase{SW_SHOWMINIMIZED, true, true}, ShowCase{SW_MINIMIZE, true, true},
                                         ShowCase{SW_SHOWMINNOACTIVE, true, true}, ShowCase{SW_HIDE, false, false}),
                         [](const testing::TestParamInfo<ShowCase>& info) {
                             return "Command" + std::to_string(info.param.command);
                         });

TEST_F(WindowManagerTest, AVisibleStyleShowsTheWindowAtCreation)
{
    createMainWindow();
    EXPECT_TRUE(widgetOf(window)->isVisible());
    // TRUE because the window was already visible from its creation style.
    EXPECT_EQ(ShowWindow(window, SW_SHOWMINIMIZED), TRUE);
    EXPECT_TRUE(widgetOf(window)->isMinimized());
}

TEST_F(WindowManagerTest, TextsAreCutToTheCallersBuffer)
{
    createMainWindow();
    // Six bytes hold five characters and the terminator, so "Test Window" comes back as "Test "
    // with a returned length of 5.
    char buffer[6];
    EXPECT_EQ(GetWindowText(window, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Test ");
    SetWindowText(window, "Casa Lookout");
    EXPECT_EQ(widgetOf(window)->windowTitle().toStdString(), "Casa Lookout");
    EXPECT_EQ(findWindowByTitle("Casa Lookout"), window);

    char message[128];
    EXPECT_EQ(LoadString(1, 2, message, sizeof message), 23);
    EXPECT_STREQ(message, "Window creation failed!");
    // "Error" and its terminator fill the six bytes exactly, so nothing is cut.
    EXPECT_EQ(LoadString(1, 1, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Error");
    // An unknown id returns 0 and also empties the buffer, so the message loaded before does not
    // linger in it.
    EXPECT_EQ(LoadString(1, 99, message, sizeof message), 0);
    EXPECT_STREQ(message, "");
}

TEST_F(WindowManagerTest, IconsAndCursorsAndBaseUnits)
{
    EXPECT_NE(LoadIcon(1, "testicon"), 0);
    EXPECT_EQ(LoadIcon(1, "testicon"), LoadIcon(1, "TESTICON"));
    EXPECT_EQ(LoadIcon(1, "NOSUCHICON"), 0);
    EXPECT_NE(LoadIcon(0, IDI_APPLICATION), 0);
    EXPECT_NE(LoadCursor(0, IDC_ARROW), 0);
    // MAKELONG puts the width 8 in the low word and the height 16 in the high word: 16 * 65536 + 8
    // = 1048584.
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));
}

TEST_F(WindowManagerTest, EnableWindowReportsTheOldState)
{
    createMainWindow();
    // The result tells whether the window was disabled before the call: FALSE at first, then TRUE
    // for the repeated disable and TRUE again for the enable.
    EXPECT_EQ(EnableWindow(window, FALSE), FALSE);
    EXPECT_FALSE(widgetOf(window)->isEnabled());
    EXPECT_EQ(EnableWindow(window, FALSE), TRUE);
    EXPECT_EQ(EnableWindow(window, TRUE), TRUE);
    EXPECT_TRUE(widgetOf(window)->isEnabled());
}

TEST_F(WindowManagerTest, MovingPlacesTheFrame)
{
    createMainWindow();
    // The position is taken over but the size is not: 448 is asked for, and the fixed panel stays
    // 450 wide.
    MoveWindow(window, 40, 50, 448, 308, FALSE);
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 50);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 450) << "the panel keeps its size";
}

}  // namespace

// SPDX-License-Identifier: MIT
// Every dialog opens centred on the main window's client area; the centring
// arithmetic and the radio groups on a live dialog.
#include "tests/dialogs/dialog_test.h"

#include "core/monitor_state.h"
#include "platform/qt_host.h"
#include "shell/application.h"
#include "ui/dialog_placement.h"
#include "ui/dialogs.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <ostream>

namespace {

struct NamedDialog {
    const char* name;
    DLGPROC procedure;
};

// Test names carry the case's name, not its bytes.
void PrintTo(const NamedDialog& c, std::ostream* out)
{
    *out << c.name;
}

const NamedDialog DIALOGS[] = {
    {"SETALARM", SETALARMMSGPROC}, {"SETTEMP", SETTEMPMSGPROC}, {"SETHUMID", SETHUMIDMSGPROC},
    {"SETUP", SETUPMSGPROC},       {"MABOUT", MABOUTMSGPROC},
};

class DialogPlacement : public DialogTest, public testing::WithParamInterface<NamedDialog> {};

TEST_P(DialogPlacement, OpensCentredOnTheMainWindowsClientArea)
{
    // Somewhere else than where the template would put it.
    MoveWindow(mainWindow, 37, 21, 0, 0, FALSE);
    settle();

    runDialog(GetParam().name, GetParam().procedure, [&](HWND dialog) {
        const QWidget* client = clientWidgetOf(mainWindow);
        const QWidget* frame = widgetOf(dialog);
        ASSERT_NE(client, nullptr);
        ASSERT_NE(frame, nullptr);
        const QPoint origin = client->mapToGlobal(QPoint(0, 0));
        const QRect placed = frame->frameGeometry();
        EXPECT_EQ(placed.left(), origin.x() + client->width() / 2 - placed.width() / 2);
        EXPECT_EQ(placed.top(), origin.y() + client->height() / 2 - placed.height() / 2);
        EXPECT_TRUE(frame->isVisible());
        pressEscape(dialog);
    });
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogPlacement, testing::ValuesIn(DIALOGS),
                         [](const testing::TestParamInfo<NamedDialog>& info) { return info.param.name; });

// Once the desktop has framed the dialog, its whole window, caption and
// border included, sits centred on the main window's client area.  (On the
// offscreen platform the frame is known at once; under a window manager it
// comes once the window is mapped.)
TEST_P(DialogPlacement, TheWholeFramedWindowIsCentred)
{
    runDialog(GetParam().name, GetParam().procedure, [&](HWND dialog) {
        QWidget* frame = widgetOf(dialog);
        if (!(frame->windowFlags() & Qt::FramelessWindowHint)) {
            pumpUntil([&] { return frame->frameGeometry() != frame->geometry(); }, 3000);
            // Framing moves the window into its frame in steps: let them end.
            pumpUntil([] { return false; }, 300);
        }
        const QWidget* client = clientWidgetOf(mainWindow);
        const QPoint origin = client->mapToGlobal(QPoint(0, 0));
        const QRect placed = frame->frameGeometry();
        // Centred, unless that would put part of it off the screen.
        const QRect area = frame->screen()->availableGeometry();
        const int left = origin.x() + client->width() / 2 - placed.width() / 2;
        const int top = origin.y() + client->height() / 2 - placed.height() / 2;
        EXPECT_EQ(placed.left(), std::max(area.left(), std::min(left, area.right() + 1 - placed.width())));
        EXPECT_EQ(placed.top(), std::max(area.top(), std::min(top, area.bottom() + 1 - placed.height())));
        RECT outer;
        GetWindowRect(dialog, &outer);
        EXPECT_EQ(QRect(outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top), placed);
        pressEscape(dialog);
    });
}

LRESULT plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// A main window of a chosen client size in place of the program's, so that
// the halvings can be followed pixel by pixel.
class CentringArithmetic : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        WNDCLASS plain{};
        plain.lpfnWndProc = plainWindowProc;
        plain.hInstance = appInstance;
        plain.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        plain.lpszClassName = "PLACEMENTTEST";
        ASSERT_NE(RegisterClass(&plain), 0);
        // No caption: the client area is the whole window, 501 by 301.
        placementWindow_ =
            CreateWindow("PLACEMENTTEST", "", WS_POPUP | WS_VISIBLE, 40, 30, 501, 301, 0, 0, appInstance, nullptr);
        ASSERT_NE(placementWindow_, 0);
        RECT client;
        GetClientRect(placementWindow_, &client);
        ASSERT_EQ(client.right - client.left, 501);
        ASSERT_EQ(client.bottom - client.top, 301);
        programWindow_ = mainWindow;
        mainWindow = placementWindow_;
    }
    void TearDown() override
    {
        mainWindow = programWindow_;
        DestroyWindow(placementWindow_);
        UnregisterClass("PLACEMENTTEST", appInstance);
        DialogTest::TearDown();
    }

    static QRect frameOf(HWND dialog) { return widgetOf(dialog)->frameGeometry(); }

    HWND placementWindow_ = 0;
    HWND programWindow_ = 0;
};

struct Placement {
    int16_t windowLeft, windowTop;
    int16_t yOffset;
    int expectLeft, expectTop;
};

TEST_F(CentringArithmetic, HalvesDropTheRemainderAndTheOffsetMovesTheTop)
{
    // Client 501 x 301 gives the centre (250, 150); a dialog 301 x 201 is
    // placed 150 left and 100 above it.
    const Placement placements[] = {
        {40, 30, 0, 40 + 250 - 150, 30 + 150 - 100},
        {40, 30, 7, 140, 87},
        {40, 30, -7, 140, 73},
        // Nothing keeps the dialog on the screen.
        {-300, -200, 0, -300 + 250 - 150, -200 + 150 - 100},
    };
    // The dialog is owned by the program's window, yet centres on mainWindow.
    runDialog("MABOUT", MABOUTMSGPROC, [&](HWND dialog) {
        EXPECT_EQ(widgetOf(dialog)->isVisible(), true);
        const QRect opened = frameOf(dialog);
        EXPECT_EQ(opened.left(), 40 + 250 - opened.width() / 2);
        EXPECT_EQ(opened.top(), 30 + 150 - opened.height() / 2);

        MoveWindow(dialog, 0, 0, 301, 201, FALSE);
        ASSERT_EQ(frameOf(dialog).size(), QSize(301, 201));
        for (const Placement& p : placements) {
            SCOPED_TRACE("window at " + std::to_string(p.windowLeft) + "," + std::to_string(p.windowTop) + ", offset " +
                         std::to_string(p.yOffset));
            MoveWindow(placementWindow_, p.windowLeft, p.windowTop, 501, 301, FALSE);
            centerDialog(dialog, p.yOffset);
            EXPECT_EQ(frameOf(dialog), QRect(p.expectLeft, p.expectTop, 301, 201));
            RECT rect;
            GetWindowRect(dialog, &rect);
            EXPECT_EQ(rect.left, p.expectLeft);
            EXPECT_EQ(rect.top, p.expectTop);
        }
        click(dialog, IDOK);
    });
}

using RadioGroups = DialogTest;

TEST_F(RadioGroups, CheckTheNamedButtonAndClearTheOthersOfTheTable)
{
    monitorState.temperatureMode = 3;  // opens with no mode checked
    runDialog("SETTEMP", SETTEMPMSGPROC, [&](HWND dialog) {
        const auto checked = [&] {
            return std::to_string(IsDlgButtonChecked(dialog, 106)) + std::to_string(IsDlgButtonChecked(dialog, 107)) +
                   std::to_string(IsDlgButtonChecked(dialog, 108));
        };
        EXPECT_EQ(checkRadioGroup(dialog, RadioGroup{{106, 0, 0}}, 106), 106);
        EXPECT_EQ(checked(), "100");
        EXPECT_EQ(checkRadioGroup(dialog, RadioGroup{{106, 0, 0}}, 0), 0);
        EXPECT_EQ(checked(), "000");
        EXPECT_EQ(checkRadioGroup(dialog, RadioGroup{{106, 107, 108}}, 107), 107);
        EXPECT_EQ(checked(), "010");
        // Only the buttons of the table are touched; empty entries are skipped.
        CheckDlgButton(dialog, 106, 1);
        EXPECT_EQ(checkRadioGroup(dialog, RadioGroup{{0, 108, 0}}, 108), 108);
        EXPECT_EQ(checked(), "111");
        EXPECT_EQ(checkRadioGroup(dialog, RadioGroup{{106, 107, 108}}, 0), 0);
        EXPECT_EQ(checked(), "000");
        click(dialog, IDCANCEL);
    });
}

}  // namespace

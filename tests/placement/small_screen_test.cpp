// SPDX-License-Identifier: MIT
// At scale 2 on a small screen the main window, its dialogs and its message
// boxes open fully on the screen, moved no more than that needs.
#include "tests/dialogs/dialog_test.h"

#include "platform/qt_host.h"
#include "shell/application.h"
#include "ui/dialogs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <ostream>

// Rectangles in failures as x,y wxh.
inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

using SmallScreen = DialogTest;

TEST_F(SmallScreen, TheScreenIsSmallAtScaleTwo)
{
    EXPECT_EQ(screenArea(), QRect(0, 0, 640, 360));
    EXPECT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
}

// At (192, 160) the window would reach past the right and the bottom edge:
// it moves left and up by just its overhang, no further.
TEST_F(SmallScreen, TheMainWindowMovesTheLeastThatBringsItOn)
{
    const QRect frame = widgetOf(mainWindow)->frameGeometry();
    ASSERT_LE(frame.width(), 640);
    ASSERT_LE(frame.height(), 360);
    EXPECT_EQ(frame.right(), 639) << "the right edge on the screen's last column";
    EXPECT_EQ(frame.bottom(), 359) << "the bottom edge on the screen's last row";
    RECT outer;
    GetWindowRect(mainWindow, &outer);
    EXPECT_EQ(outer.left, frame.left());
    EXPECT_EQ(outer.top, frame.top());
}

struct NamedDialog {
    const char* name;
    DLGPROC procedure;
};

void PrintTo(const NamedDialog& c, std::ostream* out)
{
    *out << c.name;
}

class DialogOnSmallScreen : public DialogTest, public testing::WithParamInterface<NamedDialog> {};

// A dialog centred on the main window stays where the centring put it when
// that is on the screen, and otherwise comes fully on by the least move.
TEST_P(DialogOnSmallScreen, OpensFullyOnTheScreen)
{
    runDialog(GetParam().name, GetParam().procedure, [&](HWND dialog) {
        const QWidget* client = clientWidgetOf(mainWindow);
        const QRect frame = widgetOf(dialog)->frameGeometry();
        const QPoint origin = client->mapToGlobal(QPoint(0, 0));
        const QRect centred(origin.x() + client->width() / 2 - frame.width() / 2,
                            origin.y() + client->height() / 2 - frame.height() / 2, frame.width(), frame.height());
        const QRect area = screenArea();
        if (area.contains(centred)) {
            EXPECT_EQ(frame, centred);
        } else if (frame.width() <= area.width() && frame.height() <= area.height()) {
            EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
            const QRect clamped(std::clamp(centred.left(), area.left(), area.right() + 1 - frame.width()),
                                std::clamp(centred.top(), area.top(), area.bottom() + 1 - frame.height()),
                                frame.width(), frame.height());
            EXPECT_EQ(frame, clamped);
        } else {
            EXPECT_EQ(frame.topLeft(), area.topLeft()) << "too large: caption and menu on the screen";
        }
        pressEscape(dialog);
    });
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogOnSmallScreen,
                         testing::Values(NamedDialog{"SETALARM", SETALARMMSGPROC},
                                         NamedDialog{"SETTEMP", SETTEMPMSGPROC},
                                         NamedDialog{"SETHUMID", SETHUMIDMSGPROC}, NamedDialog{"SETUP", SETUPMSGPROC},
                                         NamedDialog{"MABOUT", MABOUTMSGPROC}),
                         [](const testing::TestParamInfo<NamedDialog>& info) { return info.param.name; });

// A box over a main window at the screen's corner stays on the screen too.
TEST_F(SmallScreen, AMessageBoxOverAWindowAtTheCornerStaysOnTheScreen)
{
    MoveWindow(mainWindow, 400, 250, 0, 0, FALSE);
    QRect box;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!activeMessageBox() || !activeMessageBox()->isVisible())
            return;
        poll.stop();
        box = activeMessageBox()->frameGeometry();
        pressMessageBoxButton(IDNO);
    });
    poll.start();
    EXPECT_EQ(MessageBox(mainWindow, "Are you sure you wish to exit Casa Lookout ?", "Casa Lookout Exit",
                         MB_YESNO | MB_ICONHAND),
              IDNO);
    EXPECT_TRUE(screenArea().contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
}

}  // namespace

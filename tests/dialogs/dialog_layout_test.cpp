// SPDX-License-Identifier: MIT
// Each dialog is built from its template: its caption and font, its client
// area and every control's rectangle in dialog units of its own font.
#include "tests/dialogs/dialog_test.h"

#include "platform/qt_host.h"
#include "platform/resources.h"
#include "ui/dialogs.h"

#include <QFontMetrics>
#include <QWidget>

#include <ostream>
#include <string>

namespace {

struct DialogLook {
    const char* name;
    DLGPROC procedure;
    const char* caption;
    bool titleBar;
    int pointSize;
    int unitsWide;
    int unitsHigh;
    int controlCount;
};

const DialogLook LOOKS[] = {
    {"SETALARM", SETALARMMSGPROC, "Alarm Control", true, 10, 205, 138, 16},
    {"SETTEMP", SETTEMPMSGPROC, "Temperature Control", true, 10, 206, 146, 8},
    {"SETHUMID", SETHUMIDMSGPROC, "Humidity Control", true, 10, 206, 146, 8},
    {"SETUP", SETUPMSGPROC, "View Settings", true, 8, 235, 168, 26},
    // No caption bar: the caption is not shown.
    {"MABOUT", MABOUTMSGPROC, "About Casa Lookout", false, 10, 103, 185, 4},
};

// Test names carry the case's name, not its bytes.
void PrintTo(const DialogLook& c, std::ostream* out)
{
    *out << c.name;
}

// The dialog base units of a font: the rounded average width of the 52
// letters and the character height.
QSize baseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    return QSize((letters / 26 + 1) / 2, metrics.height());
}

QRect inPixels(const QSize& units, int x, int y, int cx, int cy)
{
    return QRect(x * units.width() / 4, y * units.height() / 8, cx * units.width() / 4, cy * units.height() / 8);
}

class DialogLayout : public DialogTest, public testing::WithParamInterface<DialogLook> {};

TEST_P(DialogLayout, FollowsItsTemplateInUnitsOfItsOwnFont)
{
    const DialogLook& look = GetParam();
    const DialogTemplate* resource = findDialogResource(look.name);
    ASSERT_NE(resource, nullptr);

    runDialog(look.name, look.procedure, [&](HWND dialog) {
        QWidget* frame = widgetOf(dialog);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->windowTitle().toStdString(), look.caption);
        EXPECT_EQ(frame->windowFlags().testFlag(Qt::FramelessWindowHint), !look.titleBar);
        EXPECT_EQ(frame->font().pointSize(), look.pointSize);

        const QSize units = baseUnits(frame->font());
        RECT client;
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, look.unitsWide * units.width() / 4);
        EXPECT_EQ(client.bottom, look.unitsHigh * units.height() / 8);

        ASSERT_EQ(resource->items.size(), static_cast<size_t>(look.controlCount));
        POINT origin{0, 0};
        ClientToScreen(dialog, &origin);
        for (const DialogItemTemplate& item : resource->items) {
            SCOPED_TRACE("control " + std::to_string(item.id));
            const HWND control = GetDlgItem(dialog, item.id);
            ASSERT_NE(control, 0);
            RECT placed;
            GetWindowRect(control, &placed);
            const QRect expected = inPixels(units, item.x, item.y, item.cx, item.cy);
            EXPECT_EQ(placed.left - origin.x, expected.left());
            EXPECT_EQ(placed.top - origin.y, expected.top());
            // An icon control takes the size of its icon.
            if ((item.style & 0x000F) != SS_ICON || std::string(item.className) != "static") {
                EXPECT_EQ(placed.right - placed.left, expected.width());
                EXPECT_EQ(placed.bottom - placed.top, expected.height());
            }
            EXPECT_EQ(widgetOf(control)->font().pointSize(), look.pointSize) << "the dialog's font";
        }
        pressEscape(dialog);
    });
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogLayout, testing::ValuesIn(LOOKS),
                         [](const testing::TestParamInfo<DialogLook>& info) { return info.param.name; });

}  // namespace

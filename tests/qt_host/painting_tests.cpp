// SPDX-License-Identifier: MIT
// Update regions and WM_PAINT: one paint for everything invalidated, erased
// with the class brush before the paint, validated by BeginPaint; and the
// part of the main window a closing box or dialog covered is repainted.
#include "tests/support/qt_host/filled_window.h"

#include <QImage>
#include <QTest>
#include <QWidget>

namespace {

// Checks what a window's WM_PAINT hands over after part of the window is invalidated or uncovered.
// The fixture's message hook answers each WM_PAINT with BeginPaint and EndPaint, draws nothing
// itself, and records the paint rectangle with a snapshot of the client area. Tests trigger an
// update, pump the queue, then read the records: red pixels are the old filling left alone, white
// ones were erased.
constexpr COLORREF RED = RGB(255, 0, 0);
constexpr COLORREF WHITE = RGB(255, 255, 255);

class PaintingTest : public FilledWindowTest {
protected:
    PaintingTest() : FilledWindowTest(RED, WindowDc::None) {}

    void SetUp() override
    {
        FilledWindowTest::SetUp();
        // Each WM_PAINT: what BeginPaint hands over and the pixels at that time.
        onMessage() = [this](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
            if (message != WM_PAINT)
                return false;
            PAINTSTRUCT paint;
            BeginPaint(w, &paint);
            // Taken between BeginPaint and EndPaint, so white here can only come from the erase,
            // not from any drawing of the handler.
            paints.push_back({paint.rcPaint, clientImage(w)});
            EndPaint(w, &paint);
            return true;
        };
    }

    struct Paint {
        RECT area;
        QImage pixels;
    };
    std::vector<Paint> paints;
};

QRect asRect(const RECT& r)
{
    // RECT excludes its right and bottom edges while QRect built from two points includes both,
    // hence the - 1: {71, 116, 379, 139} ends at pixel (378, 138) and is 308 by 23.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

TEST_F(PaintingTest, ANewWindowPaintsItsWholeClientAreaOnce)
{
    HostTest::settle();
    // The fixture's own window goes first and its records are cleared, so that the count below
    // belongs to the new window alone.
    DestroyWindow(window);
    paints.clear();
    createMainWindow();
    pumpPending();
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(asRect(paints[0].area), QRect(0, 0, 450, 270));
}

TEST_F(PaintingTest, InvalidatedAreasGiveOnePaintErasedWhiteFirst)
{
    const RECT zoneRow{71, 116, 379, 139};
    const RECT heatCool{1, 246, 129, 269};
    InvalidateRect(window, &zoneRow, TRUE);
    InvalidateRect(window, &heatCool, TRUE);
    pumpPending();
    ASSERT_EQ(paints.size(), 1u);
    // rcPaint is the bounding box of both areas, here {1, 116, 379, 269}, though the region itself
    // is two separate rectangles.
    EXPECT_EQ(asRect(paints[0].area), asRect(zoneRow).united(asRect(heatCool)));
    const QImage& pixels = paints[0].pixels;
    EXPECT_EQ(pixels.pixel(71, 116), rgb(WHITE));
    EXPECT_EQ(pixels.pixel(378, 138), rgb(WHITE));
    EXPECT_EQ(pixels.pixel(1, 246), rgb(WHITE));
    EXPECT_EQ(pixels.pixel(379, 139), rgb(RED)) << "outside the areas nothing is erased";
    // This point lies inside rcPaint but in neither rectangle: erasing must follow the region, not
    // its bounding box.
    EXPECT_EQ(pixels.pixel(200, 200), rgb(RED)) << "between the areas nothing is erased";

    pumpPending();
    EXPECT_EQ(paints.size(), 1u) << "BeginPaint validated the region";
}

TEST_F(PaintingTest, WithoutEraseThePixelsStay)
{
    InvalidateRect(window, nullptr, FALSE);
    pumpPending();
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(asRect(paints[0].area), QRect(0, 0, 450, 270));
    EXPECT_EQ(paints[0].pixels.pixel(10, 10), rgb(RED));
}

TEST_F(PaintingTest, ReleaseDcShowsTheDrawingOnTheWidget)
{
    widgetOf(window)->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(window)));
    const QImage shown = clientWidgetOf(window)->grab().toImage();
    EXPECT_EQ(shown.size(), QSize(450, 270));
    EXPECT_EQ(shown.pixel(10, 10), rgb(RED));
}

TEST_F(PaintingTest, ClosingAMessageBoxRepaintsTheCoveredPartErased)
{
    QRect boxOnScreen;
    // Set up before the call because MessageBox blocks until the box closes; the geometry is read
    // before the button press takes the box away.
    whenModalOpen([&](HWND) {
        boxOnScreen = activeMessageBox()->frameGeometry();
        pressMessageBoxButton(IDOK);
    });
    MessageBox(window, "A box over the panel", "Caption", MB_OK);
    pumpPending();
    ASSERT_EQ(paints.size(), 1u);
    const QPoint origin = clientWidgetOf(window)->mapToGlobal(QPoint(0, 0));
    // Screen to client coordinates, then clipped: with the client origin at (100, 100), a box at
    // (150, 130) starts at (50, 30).
    const QRect expected = boxOnScreen.translated(-origin) & QRect(0, 0, 450, 270);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(asRect(paints[0].area), expected);
    EXPECT_EQ(paints[0].pixels.pixel(expected.center()), rgb(WHITE));
    // Where the box opens is not fixed, so the corner is white only if the box happened to cover
    // it.
    EXPECT_EQ(paints[0].pixels.pixel(0, 0), expected.contains(0, 0) ? rgb(WHITE) : rgb(RED));
}

TEST_F(PaintingTest, ClosingADialogRepaintsTheCoveredPart)
{
    QRect dialogOnScreen;
    onDialogMessage() = [](HWND, UINT message, WPARAM, LPARAM, BOOL& result) {
        result = message == WM_INITDIALOG;
        return true;
    };
    whenModalOpen([&](HWND dialog) {
        dialogOnScreen = widgetOf(dialog)->frameGeometry();
        EndDialog(dialog, 1);
    });
    DialogBox(1, "TESTDIALOG", window, TESTDLGPROC);
    pumpPending();
    ASSERT_EQ(paints.size(), 1u);
    const QPoint origin = clientWidgetOf(window)->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(asRect(paints[0].area), dialogOnScreen.translated(-origin) & QRect(0, 0, 450, 270));
}

TEST_F(PaintingTest, AWindowThatDoesNotPaintIsValidatedByDefWindowProc)
{
    // Without the hook nothing calls BeginPaint here; an area left invalid would bring WM_PAINT
    // again, so a count of one shows it was validated.
    onMessage() = nullptr;
    InvalidateRect(window, nullptr, TRUE);
    pumpPending();
    EXPECT_EQ(countOf(WM_PAINT), 1);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The drawing calls at the screen's device pixel ratio (run at 2 and at 1.5,
// and on the nearer of two screens of 1.5 and 2):
// the backing image has ratio device pixels per logical pixel, fills cover
// exactly the device pixels of their logical rectangles, frames and lines
// are one even stroke thick, texts are drawn at the device resolution, and
// the window shows the image device pixel for device pixel.
#include "tests/support/qt_host/filled_window.h"

#include "platform/qt/drawing/system_font.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <cstring>

namespace {

// The tests draw in logical coordinates on a window filled with blue, then read the backing image
// back in device pixels and compare it with places computed from the ratio. Blue is the
// background, so a pixel of another colour has been drawn or erased. The fixture keeps a device
// context open in dc; tests that wait for WM_PAINT or look at the shown window release it and set
// it to 0 first. Drawn results are reduced to a bounding box by changedArea or to lengths of
// colour by runs, and expected places come from at, device and stroke.
constexpr COLORREF BLUE = RGB(0, 0, 255);
constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF BLACK = RGB(0, 0, 0);
constexpr COLORREF GREEN = RGB(0, 255, 0);

class ScaledDrawing : public FilledWindowTest {
protected:
    ScaledDrawing() : FilledWindowTest(BLUE, WindowDc::Held) {}

    void SetUp() override
    {
        // The base creates the window, so it has to run before the image can be asked for its
        // ratio. The ratio comes from the image and not from the screen; the first test checks
        // that the two agree.
        FilledWindowTest::SetUp();
        ratio = clientImage(window).devicePixelRatio();
    }

    // Where a logical edge lands in device pixels.
    int at(int logical) const { return qRound(logical * ratio); }
    // The device rectangle of a logical one whose right and bottom are exclusive. Each edge is
    // rounded by itself, so neighbouring rectangles share an edge without gap or overlap; the 1 is
    // taken off because QRect's corner points are inclusive. At 1.5, 71 to 94 becomes columns 107
    // to 140, 34 pixels wide, where rounding the width 23 would give 35.
    QRect device(int left, int top, int right, int bottom) const
    {
        return QRect(QPoint(at(left), at(top)), QPoint(at(right) - 1, at(bottom) - 1));
    }
    // The thickness is the ratio rounded down, and at least 1: one device pixel at 1.5 and two at
    // 2.
    int stroke() const { return std::max(1, static_cast<int>(std::floor(ratio))); }

    QImage image() const { return clientImage(window); }

    // Gives the box around all pixels that are not blue, and a null rectangle when nothing was
    // drawn. It is only a bounding box: a blue hole inside does not show, so tests also look at
    // single pixels or runs.
    QRect changedArea() const
    {
        const QImage pixels = image();
        // Uniting with a null rectangle gives the other one, so the first pixel found starts the
        // box.
        QRect area;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (pixels.pixel(x, y) != rgb(BLUE))
                    area = area.united(QRect(x, y, 1, 1));
        return area;
    }

    // The colours along a row or a column of device pixels, as runs.
    struct Run {
        QRgb colour;
        int length;
    };
    // Walks count pixels from a starting point and joins equal neighbours into one run, so the
    // lengths add up to count. The whole walk must lie inside the image.
    static std::vector<Run> runs(const QImage& pixels, QPoint from, QPoint step, int count)
    {
        std::vector<Run> result;
        for (int i = 0; i < count; ++i) {
            const QRgb colour = pixels.pixel(from + step * i);
            if (!result.empty() && result.back().colour == colour)
                ++result.back().length;
            else
                result.push_back({colour, 1});
        }
        return result;
    }

    qreal ratio = 1.0;
};

TEST_F(ScaledDrawing, TheBackingImageIsAtTheScreensRatio)
{
    const qreal screen = widgetOf(window)->screen()->devicePixelRatio();
    ASSERT_GT(screen, 1.0) << "run with QT_SCALE_FACTOR set or on a screen of a higher ratio";
    // Without the variable the ratio comes from the screen itself, and there is no outside number
    // to compare it with.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        EXPECT_EQ(screen, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
    EXPECT_EQ(ratio, screen);
    EXPECT_EQ(clientWidgetOf(window)->devicePixelRatioF(), screen);
    // At 1.5 the 450 by 270 panel has an image of 675 by 405 pixels.
    EXPECT_EQ(image().size(), QSize(at(450), at(270)));
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 450) << "the program's coordinates stay logical";
    EXPECT_EQ(client.bottom, 270);
}

TEST_F(ScaledDrawing, ALampCoversExactlyTheDevicePixelsOfItsRectangle)
{
    // Each colour is filled over the last one in the same rectangle, so the changed area must stay
    // the same for all three.
    for (COLORREF colour : {RGB(255, 0, 0), GREEN, RGB(255, 255, 0)}) {
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT lamp{71, 116, 94, 139};
        EXPECT_EQ(FillRect(dc, &lamp, brush), 1);
        const QRect expected = device(71, 116, 94, 139);
        EXPECT_EQ(changedArea(), expected);
        const QImage pixels = image();
        // The two extreme corners show that the fill reaches both ends of the box, and the centre
        // that it is not just an outline.
        for (QPoint p : {expected.topLeft(), expected.bottomRight(), expected.center()})
            EXPECT_EQ(pixels.pixel(p), rgb(colour));
        DeleteObject(brush);
    }
}

// A zone frame and its lamp across the middle, both ways: outside blue,
// the frame one stroke of black on each side, and the lamp meeting it.
TEST_F(ScaledDrawing, AFrameIsOneEvenStrokeOnEverySideAndMeetsItsLamp)
{
    // The frame lies one logical pixel outside the lamp on each side. It is drawn first because
    // Rectangle also fills its inside, which would cover a lamp drawn earlier.
    Rectangle(dc, 70, 115, 95, 140);
    HBRUSH green = CreateSolidBrush(GREEN);
    const RECT lamp{71, 116, 94, 139};
    FillRect(dc, &lamp, green);
    DeleteObject(green);
    EXPECT_EQ(changedArea(), device(70, 115, 95, 140));
    if (ratio == 2.0) {
        EXPECT_EQ(stroke(), 2) << "two device pixels for each logical one";
    }

    const QImage pixels = image();
    // Starts one pixel before the frame and ends one after it, hence the 2 more. At ratio 2 that
    // is 52 pixels: 1 blue, 2 black, 46 green, 2 black, 1 blue. At 1.5 the left side has columns
    // 105 and 106 for a stroke of one: 105 stays white and 106 is black, next to the lamp at 107.
    const std::vector<Run> row = runs(pixels, QPoint(at(70) - 1, at(127)), QPoint(1, 0), at(95) - at(70) + 2);
    const std::vector<Run> column = runs(pixels, QPoint(at(82), at(115) - 1), QPoint(0, 1), at(140) - at(115) + 2);
    for (const std::vector<Run>* line : {&row, &column}) {
        // A copy, since the white runs are still needed in the original for the check further
        // down.
        std::vector<Run> seen = *line;
        // Above ratio 2's even grid a logical pixel may get a device pixel
        // more than the stroke; that one stays white outside the frame.
        std::erase_if(seen, [&](const Run& run) { return run.colour == rgb(WHITE); });
        // Taking out the white runs does not join their neighbours, so a white gap within the lamp
        // would leave six runs and fail here.
        ASSERT_EQ(seen.size(), 5u);
        EXPECT_EQ(seen[0].colour, rgb(BLUE));
        EXPECT_EQ(seen[1].colour, rgb(BLACK));
        EXPECT_EQ(seen[1].length, stroke());
        EXPECT_EQ(seen[2].colour, rgb(GREEN));
        EXPECT_EQ(seen[3].colour, rgb(BLACK));
        EXPECT_EQ(seen[3].length, stroke());
        EXPECT_EQ(seen[4].colour, rgb(BLUE));
        // The lamp meets the frame: no white between them.
        for (size_t i = 1; i + 1 < line->size(); ++i)
            if ((*line)[i].colour == rgb(WHITE)) {
                EXPECT_NE((*line)[i - 1].colour, rgb(GREEN));
                EXPECT_NE((*line)[i + 1].colour, rgb(GREEN));
            }
    }
    EXPECT_EQ(pixels.pixel(at(71), at(116)), rgb(GREEN));
    EXPECT_EQ(pixels.pixel(at(94) - 1, at(139) - 1), rgb(GREEN));
}

TEST_F(ScaledDrawing, LinesAreOneStrokeThickAndJoinWithoutGaps)
{
    // GDI leaves out a line's end point, so lines ending at 450 and 270, one past the last column
    // and row, still reach the panel's edges.
    MoveTo(dc, 0, 245);
    LineTo(dc, 450, 245);
    MoveTo(dc, 130, 245);
    LineTo(dc, 130, 270);
    MoveTo(dc, 10, 10);
    LineTo(dc, 40, 25);
    const QImage pixels = image();

    // Column 60 meets only the divider. At ratio 2 the 20 pixels read are 10 blue, 2 black and 8
    // blue.
    const std::vector<Run> down = runs(pixels, QPoint(at(60), at(240)), QPoint(0, 1), at(250) - at(240));
    ASSERT_EQ(down.size(), 3u);
    EXPECT_EQ(down[1].colour, rgb(BLACK));
    EXPECT_EQ(down[1].length, stroke());
    EXPECT_EQ(at(240) + down[0].length, at(245)) << "the line's top on its logical row's top";

    // Row 260 is below the divider and meets only the upright. At 1.5 that gives 195 blue pixels,
    // 1 black and 104 blue.
    const std::vector<Run> across = runs(pixels, QPoint(0, at(260)), QPoint(1, 0), at(200));
    ASSERT_EQ(across.size(), 3u);
    EXPECT_EQ(across[0].length, at(130));
    EXPECT_EQ(across[1].colour, rgb(BLACK));
    EXPECT_EQ(across[1].length, stroke());

    for (int x = 0; x < pixels.width(); ++x)
        EXPECT_EQ(pixels.pixel(x, at(245)), rgb(BLACK)) << "the divider runs the whole width, at " << x;
    for (int y = at(245); y < pixels.height(); ++y)
        EXPECT_EQ(pixels.pixel(at(130), y), rgb(BLACK)) << "the upright reaches the divider and the bottom, at " << y;
    // A slanting line has black in every device column it crosses.
    for (int x = at(10); x < at(40); ++x) {
        bool black = false;
        for (int y = at(10); y < at(26) && !black; ++y)
            black = pixels.pixel(x, y) == rgb(BLACK);
        EXPECT_TRUE(black) << "a gap at column " << x;
    }
}

// The text is the font at ratio times its size, not the 1x text blown up:
// the same cell, black on white only, about as heavy, with finer detail.
TEST_F(ScaledDrawing, TextIsDrawnAtTheDeviceResolution)
{
    const char* text = "Temperature";
    ASSERT_TRUE(TextOut(dc, 90, 155, text, static_cast<int>(std::strlen(text))));
    const QRect cell = changedArea();
    EXPECT_EQ(cell.topLeft(), QPoint(at(90), at(155)));
    // The cell is 16 logical rows high, measured between rounded edges: 257 - 233 = 24 device rows
    // at 1.5, and 32 at 2. The text's white background makes the whole cell differ from blue, so
    // the changed area is the cell and not just the letters.
    EXPECT_EQ(cell.height(), at(171) - at(155));
    const QImage pixels = image().copy(cell);
    int black = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb p = pixels.pixel(x, y);
            black += p == rgb(BLACK);
            EXPECT_TRUE(p == rgb(BLACK) || p == rgb(WHITE)) << "not smoothed, at " << x << "," << y;
        }

    // The same text at 1x, blown up to the device size.
    const int width = QFontMetrics(qthost::systemFont()).horizontalAdvance(QString::fromLatin1(text));
    QImage plain(width, 16, QImage::Format_RGB32);
    plain.fill(Qt::white);
    {
        // The inner block ends the painter before the image is scaled.
        QPainter painter(&plain);
        painter.setFont(qthost::systemFont());
        painter.setPen(Qt::black);
        painter.drawText(QPoint(0, qthost::systemFontAscent()), QString::fromLatin1(text));
    }
    // The fast transformation repeats pixels without blending, so the enlarged text is still pure
    // black and white and its black pixels can be counted the same way.
    const QImage blownUp = plain.scaled(pixels.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    int blownUpBlack = 0;
    for (int y = 0; y < blownUp.height(); ++y)
        for (int x = 0; x < blownUp.width(); ++x)
            blownUpBlack += blownUp.pixel(x, y) == rgb(BLACK);
    // Outlines drawn at another size differ in weight, so the count may lie between 60 and 160
    // percent: for 1000 enlarged black pixels, above 600 and below 1600.
    EXPECT_GT(black, blownUpBlack * 6 / 10) << "the text is there, as heavy";
    EXPECT_LT(black, blownUpBlack * 16 / 10);
    EXPECT_NE(pixels, blownUp) << "drawn at the device resolution";
}

TEST_F(ScaledDrawing, TheDateLineIsCentredInItsFrame)
{
    RECT line{71, 34, 379, 54};
    DrawText(dc, "  Wed  12/28/98            12:58:58 MMMM ", -1, &line, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
    const QRect cell = changedArea();
    EXPECT_EQ(cell.top(), at(34));
    EXPECT_GE(cell.left(), at(71));
    EXPECT_LT(cell.right(), at(379));
    // Compares the free space on the left with that on the right, the last column inside the frame
    // being at(379) - 1. Rounding may shift the text a little: up to 3 device pixels are allowed
    // at both 1.5 and 2.
    EXPECT_LE(std::abs((cell.left() - at(71)) - (at(379) - 1 - cell.right())), at(1) + 1);
}

TEST_F(ScaledDrawing, APaintErasesTheDevicePixelsOfTheInvalidatedArea)
{
    ReleaseDC(window, dc);
    dc = 0;
    const RECT zoneRow{71, 116, 379, 139};
    InvalidateRect(window, &zoneRow, TRUE);
    QImage erased;
    onMessage() = [&](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_PAINT)
            return false;
        PAINTSTRUCT paint;
        BeginPaint(w, &paint);
        // Taken between BeginPaint and EndPaint with nothing drawn yet, so the only white in it is
        // what the erasing left.
        erased = clientImage(w);
        EndPaint(w, &paint);
        return true;
    };
    pumpPending();
    ASSERT_FALSE(erased.isNull());
    // At ratio 2 this is columns 142 to 757 and rows 232 to 277; white beyond them would mean that
    // more than the invalidated area was erased.
    const QRect expected = device(71, 116, 379, 139);
    QRect white;
    for (int y = 0; y < erased.height(); ++y)
        for (int x = 0; x < erased.width(); ++x)
            if (erased.pixel(x, y) == rgb(WHITE))
                white = white.united(QRect(x, y, 1, 1));
    EXPECT_EQ(white, expected);
}

TEST_F(ScaledDrawing, TheWindowShowsTheImageDevicePixelForDevicePixel)
{
    Rectangle(dc, 70, 30, 380, 55);
    TextOut(dc, 145, 10, "Date", 4);
    MoveTo(dc, 0, 245);
    LineTo(dc, 450, 245);
    HBRUSH green = CreateSolidBrush(GREEN);
    const RECT lamp{71, 116, 94, 139};
    FillRect(dc, &lamp, green);
    DeleteObject(green);
    ReleaseDC(window, dc);
    dc = 0;
    widgetOf(window)->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(window)));
    pumpPending();
    const QImage shown = clientWidgetOf(window)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = image();
    // The sizes must agree before the loop, which reads both images at the same coordinates.
    ASSERT_EQ(shown.size(), drawn.size());
    EXPECT_EQ(shown.devicePixelRatio(), ratio);
    int different = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            different += shown.pixel(x, y) != drawn.pixel(x, y);
    EXPECT_EQ(different, 0);
}

// A window moved to a screen of another ratio gets an image at that ratio,
// erased, and one paint of everything; the window shows it sharp.
TEST_F(ScaledDrawing, OnAScreenOfAnotherRatioThePanelIsDrawnAfresh)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        GTEST_SKIP() << "needs two screens of different ratios";
    ReleaseDC(window, dc);
    dc = 0;
    // The point has to lie on the second screen, so the test depends on the screens' layout;
    // screenAt gives null where there is no screen.
    QScreen* far = QGuiApplication::screenAt(QPoint(1700, 200));
    ASSERT_NE(far, nullptr);
    ASSERT_NE(far->devicePixelRatio(), ratio);
    std::vector<RECT> painted;
    QImage atPaint;
    onMessage() = [&](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_PAINT)
            return false;
        PAINTSTRUCT paint;
        BeginPaint(w, &paint);
        painted.push_back(paint.rcPaint);
        // Keeps the image before any drawing, so its corners can show below that the new image was
        // erased to its far end.
        atPaint = clientImage(w);
        EndPaint(w, &paint);
        return true;
    };
    widgetOf(window)->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(window)));
    pumpPending();
    // The first showing paints too; those paints are dropped so that only the ones caused by the
    // move are counted.
    painted.clear();

    MoveWindow(window, 1700, 160, 448, 308, FALSE);
    ASSERT_TRUE(pumpUntil([&] { return !painted.empty(); }, 10000));
    // The wait above ends at the first paint. Pumping once more lets a second one arrive, without
    // which the count of 1 would prove little.
    pumpPending();
    EXPECT_EQ(clientImage(window).devicePixelRatio(), far->devicePixelRatio());
    EXPECT_EQ(clientImage(window).size(),
              QSize(qRound(450 * far->devicePixelRatio()), qRound(270 * far->devicePixelRatio())));
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].left, 0);
    EXPECT_EQ(painted[0].top, 0);
    EXPECT_EQ(painted[0].right, 450);
    EXPECT_EQ(painted[0].bottom, 270);
    EXPECT_EQ(atPaint.pixel(0, 0), rgb(WHITE)) << "erased with the class brush";
    EXPECT_EQ(atPaint.pixel(atPaint.width() - 1, atPaint.height() - 1), rgb(WHITE));
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 450);
}

}  // namespace

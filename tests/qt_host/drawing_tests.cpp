// SPDX-License-Identifier: MIT
// The drawing calls on the backing image: exact pixels for rectangles, fills
// and lines, text cells placed by their top-left corner on an opaque white
// background, DrawText centred, and nothing left alive afterwards.
#include "tests/support/qt_host/filled_window.h"

#include "platform/diagnostics.h"
#include "platform/qt/drawing/shaped_line.h"
#include "platform/qt/drawing/system_font.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cstring>

namespace {

// Draws on a client area filled with one colour and then reads the resulting image back, so
// whatever differs from the fill is what the call painted. The fixture supplies the filled window
// and a held device context, and its helpers turn the image into single pixels or a bounding
// rectangle. The fill stays until a test repaints it, so a test that measures a second, unrelated
// drawing has to fill again first. The last two tests need no window: they compare the font and
// the shaped text with Qt's own metrics and painting.
constexpr COLORREF BLUE = RGB(0, 0, 255);
constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF BLACK = RGB(0, 0, 0);

class DrawingTest : public FilledWindowTest {
protected:
    DrawingTest() : FilledWindowTest(BLUE, WindowDc::Held) {}

    // Fetches the client image anew on each call, so a result always reflects the drawing done so
    // far; at() pays for a whole image per pixel.
    QImage image() const { return clientImage(window); }
    QRgb at(int x, int y) const { return image().pixel(x, y); }

    // The smallest rectangle holding every pixel that is no longer blue.
    QRect changedArea() const
    {
        const QImage pixels = image();
        // Starts as a null rectangle, which united() ignores, so an untouched window gives a null
        // result. Anything painted in blue itself goes unnoticed.
        QRect area;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (pixels.pixel(x, y) != rgb(BLUE))
                    area = area.united(QRect(x, y, 1, 1));
        return area;
    }
};

// Right and bottom are exclusive, as in the Windows calls: 70 to 380 covers columns 70 to 379.
struct Box {
    int left, top, right, bottom;
};

// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter when a case fails.
void PrintTo(const Box& b, std::ostream* out)
{
    *out << b.left << "," << b.top << "," << b.right << "," << b.bottom;
}

class RectangleTest : public DrawingTest, public testing::WithParamInterface<Box> {};

TEST_P(RectangleTest, OutlinesLeftToRightMinusOneAndFillsWhite)
{
    const Box b = GetParam();
    ASSERT_TRUE(Rectangle(dc, b.left, b.top, b.right, b.bottom));
    // A QRect built from two points includes both, hence the minus one: the box 70, 30, 380, 55
    // must change columns 70 to 379 and rows 30 to 54.
    EXPECT_EQ(changedArea(), QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1)));
    const std::pair<int, int> outline[] = {{b.left, b.top},
                                           {b.right - 1, b.top},
                                           {b.left, b.bottom - 1},
                                           {b.right - 1, b.bottom - 1},
                                           {(b.left + b.right) / 2, b.top},
                                           {b.left, (b.top + b.bottom) / 2}};
    for (auto [x, y] : outline)
        EXPECT_EQ(at(x, y), rgb(BLACK)) << x << "," << y;
    // A box two pixels wide or high is all outline. For 10, 10, 12, 12 the pixel at left + 1 is
    // column 11, already the right edge, so there is no white to look for.
    if (b.right - b.left > 2 && b.bottom - b.top > 2) {
        EXPECT_EQ(at(b.left + 1, b.top + 1), rgb(WHITE));
        EXPECT_EQ(at(b.right - 2, b.bottom - 2), rgb(WHITE));
    }
}

INSTANTIATE_TEST_SUITE_P(PanelFrames, RectangleTest,
                         testing::Values(Box{70, 30, 380, 55}, Box{70, 115, 95, 140}, Box{355, 195, 380, 220},
                                         Box{10, 10, 12, 12}),
                         [](const testing::TestParamInfo<Box>& info) {
                             const Box& b = info.param;
                             // Parameter names may hold only letters, digits and underscores, so
                             // the numbers are joined as in From70_30To380_55.
                             return "From" + std::to_string(b.left) + "_" + std::to_string(b.top) + "To" +
                                    std::to_string(b.right) + "_" + std::to_string(b.bottom);
                         });

TEST_F(DrawingTest, FillRectCoversTheSamePixelsWithTheBrushColour)
{
    // No refill is needed between colours: each pass paints over the same pixels, so the changed
    // area stays the same.
    for (COLORREF colour : {RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0)}) {
        HBRUSH brush = CreateSolidBrush(colour);
        // This is the inside of the 70, 115, 95, 140 box above: columns 71 to 93 and rows 116 to
        // 138, leaving its one-pixel outline untouched.
        const RECT lamp{71, 116, 94, 139};
        EXPECT_EQ(FillRect(dc, &lamp, brush), 1);
        EXPECT_EQ(changedArea(), QRect(QPoint(71, 116), QPoint(93, 138)));
        EXPECT_EQ(at(71, 116), rgb(colour));
        EXPECT_EQ(at(93, 138), rgb(colour));
        DeleteObject(brush);
    }
    const RECT all{0, 0, 450, 270};
    // A system colour index plus one stands in for a brush handle, so nothing is created here and
    // nothing has to be deleted.
    EXPECT_EQ(FillRect(dc, &all, static_cast<HBRUSH>(COLOR_WINDOW + 1)), 1);
    EXPECT_EQ(at(0, 0), rgb(WHITE)) << "COLOR_WINDOW + 1 is white";
    EXPECT_EQ(at(449, 269), rgb(WHITE));
}

TEST_F(DrawingTest, LinesLeaveOutTheirEndPoint)
{
    EXPECT_EQ(MoveTo(dc, 0, 245), 0) << "the position starts at 0, 0";
    LineTo(dc, 450, 245);
    // MoveTo returns the previous position with x in the low word and y in the high word. LineTo
    // has moved that position to 450, 245 although it left that pixel undrawn.
    EXPECT_EQ(MoveTo(dc, 130, 245), MAKELONG(450, 245));
    LineTo(dc, 130, 250);
    EXPECT_EQ(at(0, 245), rgb(BLACK));
    EXPECT_EQ(at(449, 245), rgb(BLACK));
    EXPECT_EQ(at(130, 249), rgb(BLACK));
    EXPECT_EQ(at(130, 250), rgb(BLUE)) << "end point excluded";
    EXPECT_EQ(at(0, 244), rgb(BLUE));
    EXPECT_EQ(at(0, 246), rgb(BLUE));

    MoveTo(dc, 10, 10);
    LineTo(dc, 20, 15);
    EXPECT_EQ(at(10, 10), rgb(BLACK));
    EXPECT_EQ(at(20, 15), rgb(BLUE));
    // The slanted line ends far above, so the lowest changed row is still the last one of the
    // vertical line, 249 and not 250.
    EXPECT_EQ(changedArea().bottom(), 249);
}

TEST_F(DrawingTest, TextCellStartsAtItsTopLeftOnOpaqueWhite)
{
    ASSERT_TRUE(TextOut(dc, 145, 10, "Date", 4));
    const QRect cell = changedArea();
    EXPECT_EQ(cell.topLeft(), QPoint(145, 10));
    EXPECT_EQ(cell.height(), 16) << "the system font's cell";
    // The width depends on the letters, so it is only bounded: four characters of 6 to 10 pixels
    // each, 24 to 40 in all.
    EXPECT_GE(cell.width(), 4 * 6);
    EXPECT_LE(cell.width(), 4 * 10);
    int black = 0;
    int white = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            black += at(x, y) == rgb(BLACK);
            white += at(x, y) == rgb(WHITE);
        }
    EXPECT_GT(black, 20) << "black text";
    // One blended grey pixel from antialiasing, or one blue pixel showing through, would make the
    // sum fall short.
    EXPECT_EQ(black + white, cell.width() * cell.height()) << "only text and opaque white background";
}

TEST_F(DrawingTest, TextColourIsUsedAndTheOldOneReturned)
{
    EXPECT_EQ(SetTextColor(dc, RGB(25, 150, 25)), BLACK);
    TextOut(dc, 170, 250, "Audible Enabled ", 16);
    EXPECT_EQ(SetTextColor(dc, BLACK), RGB(25, 150, 25));
    const QRect cell = changedArea();
    int green = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            green += at(x, y) == rgb(RGB(25, 150, 25));
    EXPECT_GT(green, 50);
}

TEST_F(DrawingTest, BlankTextsPaintWhiteOverWhatLiesUnder)
{
    TextOut(dc, 360, 250, "               ", 15);
    const QRect cell = changedArea();
    EXPECT_EQ(cell.topLeft(), QPoint(360, 250));
    // With no ink to find, the changed area comes from the background alone; blanks therefore
    // erase what was there.
    EXPECT_GT(cell.width(), 15 * 2);
    EXPECT_EQ(at(cell.right(), cell.bottom()), rgb(WHITE));
}

TEST_F(DrawingTest, DrawTextCentresOneLineAtTheTopWithoutClipping)
{
    RECT line{71, 34, 379, 54};
    const char* text = "  Wed  3/04/92            2:05:09 PM ";
    EXPECT_EQ(DrawText(dc, text, -1, &line, DT_CENTER | DT_SINGLELINE | DT_NOCLIP), 16);
    const QRect cell = changedArea();
    EXPECT_EQ(cell.top(), 34);
    EXPECT_EQ(cell.height(), 16);
    // The rectangle's columns run from 71 to 378, and the text's outer blanks count because their
    // background is painted. An odd remainder cannot be split evenly: a 201-pixel text in 308
    // columns leaves 53 and 54.
    EXPECT_LE(std::abs((cell.left() - 71) - (378 - cell.right())), 1) << "centred across the rectangle";

    // Without this the first line would still be part of the changed area.
    fillClient(window, BLUE);
    RECT narrow{200, 100, 210, 104};
    DrawText(dc, "a long line of text", -1, &narrow, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
    const QRect wide = changedArea();
    EXPECT_LT(wide.left(), 200);
    EXPECT_GT(wide.right(), 210);
    // Sixteen rows from the top at 100 end at 115, well below the rectangle's bottom of 104.
    EXPECT_EQ(wide.bottom(), 115) << "not clipped to the rectangle";
}

// The panel's texts in the system font end inside their fields, so that no
// opaque background covers a frame or divider: the widest of each field, the
// longest date and time line (41 characters, suffixes of four) among them.
TEST_F(DrawingTest, ThePanelsWidestTextsEndInsideTheirFields)
{
    const struct {
        const char* text;
        int x;
        int firstPixelPast;  // a frame or divider, or the client area's edge
    } fields[] = {
        {"Heating ", 40, 130},
        {"Cooling ", 40, 130},
        {"Fire Detected   ", 170, 320},
        {"Audible Disabled", 170, 320},
        {"Audible Enabled ", 170, 320},
        {"Humidification ", 337, 450},
        {"               ", 360, 450},
        {"88", 74, 94},
        {"88", 359, 379},
    };
    for (const auto& field : fields) {
        fillClient(window, BLUE);
        // All fields are drawn on row 250, whatever their place on the panel, since only the
        // horizontal extent is checked.
        TextOut(dc, field.x, 250, field.text, static_cast<int>(std::strlen(field.text)));
        EXPECT_LT(changedArea().right(), field.firstPixelPast) << field.text;
    }
    fillClient(window, BLUE);
    RECT line{71, 34, 379, 54};
    DrawText(dc, "  Wed  12/28/98            12:58:58 MMMM ", -1, &line, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GE(changedArea().left(), 71) << "the frame's left side stays";
    EXPECT_LE(changedArea().right(), 378) << "the frame's right side stays";
}

TEST_F(DrawingTest, ContextsAndBrushesAreCountedUntilGivenBack)
{
    // The one already counted is the context the fixture holds.
    EXPECT_EQ(liveDeviceContextCount(), 1);
    HDC second = GetDC(window);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    EXPECT_NE(red, green);
    EXPECT_EQ(liveDeviceContextCount(), 2);
    EXPECT_EQ(liveBrushCount(), 2);
    // A refused release must leave the context alive, or the correct one on the next line would
    // fail.
    EXPECT_EQ(ReleaseDC(0x7777, second), 0) << "not that window's context";
    EXPECT_EQ(ReleaseDC(window, second), 1);
    EXPECT_EQ(ReleaseDC(window, second), 0) << "already given back";
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(green));
    EXPECT_FALSE(DeleteObject(green));
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    // The handle has been given back, so it must not be used as a live context after this.
    dc = 0;
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EXPECT_EQ(liveDeviceContextCount(), 1);
    EndPaint(window, &paint);
    EXPECT_EQ(liveDeviceContextCount(), 0);
    EXPECT_EQ(liveBrushCount(), 0);
}

// The system font is looked up once, yet it is the face and size that trying
// every size from 10 to 20 pixels picks: the largest whose line fits the cell.
TEST(SystemFont, IsTheLargestSizeWhoseLineFitsTheCell)
{
    QFont tried(QStringLiteral("DejaVu Sans Condensed"));
    tried.setStyleHint(QFont::SansSerif);
    tried.setBold(true);
    tried.setStyleStrategy(QFont::NoAntialias);
    int largest = 10;
    for (int pixels = 10; pixels <= 20; ++pixels) {
        tried.setPixelSize(pixels);
        // The loop does not stop at the first size that is too tall; the last size that fits wins.
        if (QFontMetrics(tried).height() <= 16)
            largest = pixels;
    }
    tried.setPixelSize(largest);
    const QFontMetrics expected(tried);
    const QFontMetrics actual(qthost::systemFont());
    EXPECT_EQ(qthost::systemFont().pixelSize(), largest);
    // QFont equality compares the requested attributes, so family, style hint, weight and strategy
    // set above must match those of the system font too.
    EXPECT_EQ(qthost::systemFont(), tried);
    EXPECT_EQ(actual.height(), expected.height());
    EXPECT_EQ(actual.ascent(), expected.ascent());
    EXPECT_EQ(actual.descent(), expected.descent());
    EXPECT_EQ(actual.averageCharWidth(), expected.averageCharWidth());
    // Spare rows are shared above and below the line, the odd one going below: a height of 14
    // moves the baseline down by 1, a height of 15 by 0.
    EXPECT_EQ(qthost::systemFontAscent(), expected.ascent() + (16 - expected.height()) / 2);
}

// A text shaped once is as wide as the font's metrics say and draws the same
// pixels as the painter's own text drawing, kerned pairs and all.
TEST(ShapedText, WidthAndPixelsAreThoseOfThePaintersOwnText)
{
    // Chosen for kerned pairs, possible ligatures, letters reaching far up or down, blanks only,
    // an empty text and a single character.
    const char* const texts[] = {"  Wed  12/28/98            12:58:58 MMMM ",
                                 "Humidification ",
                                 "AVAWAYTaTo",
                                 "ff fi fl",
                                 "jgqpy_|@W",
                                 "               ",
                                 "",
                                 "7"};
    const QFont& font = qthost::systemFont();
    const int baseline = qthost::systemFontAscent();
    for (const char* text : texts) {
        const QString line = QString::fromLatin1(text);
        const qthost::ShapedLine shaped(line);
        EXPECT_EQ(shaped.width(), QFontMetrics(font).horizontalAdvance(line)) << text;
        // One cell high and wider than the longest text; starting at column 3 leaves room for ink
        // left of the origin.
        QImage expected(400, 16, QImage::Format_RGB32);
        expected.fill(Qt::white);
        QImage actual = expected;
        {
            QPainter painter(&expected);
            painter.setFont(font);
            painter.setPen(QColor(25, 150, 25));
            painter.drawText(QPoint(3, baseline), line);
        }
        {
            // No font is set on this painter, so the shaped line has to bring its own.
            QPainter painter(&actual);
            painter.setPen(QColor(25, 150, 25));
            shaped.draw(painter, QPoint(3, baseline));
        }
        EXPECT_EQ(actual, expected) << text;
    }
}

}  // namespace

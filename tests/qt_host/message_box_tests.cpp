// SPDX-License-Identifier: MIT
// Message boxes: the buttons of each set in the platform's order with their
// results, the first one the default, Escape and Close, the caption and icon,
// the owner disabled while the box is open, and beeps.
#include "tests/support/qt_host/host_test.h"

#include "platform/console.h"
#include "platform/prompts.h"
#include "platform/qt/dialogs/box_text.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

using MessageBoxTest = HostTest;

// One row of the suite's table. The order of results carries meaning: the front one is expected to
// be the default button, and the back one is what the tests use to close a box that a key left
// open.
struct ButtonSet {
    const char* name;
    UINT style;
    std::vector<int> results;  // left to right
    int escapeResult;          // 0: Escape does nothing
};

// GoogleTest finds this by argument-dependent lookup and prints the set's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const ButtonSet& set, std::ostream* out)
{
    *out << set.name;
}

class ButtonSetTest : public HostTest, public testing::WithParamInterface<ButtonSet> {
protected:
    void SetUp() override
    {
        // The base goes first because it registers the class that createMainWindow needs. It also
        // resets the records, which settle then clears of the messages from creation.
        HostTest::SetUp();
        createMainWindow();
        settle();
    }
};

TEST_P(ButtonSetTest, EachButtonAnswersItsResultInThePlatformsOrder)
{
    const ButtonSet& set = GetParam();
    // A click closes the box, so each button needs a box of its own: YesNoCancel opens three,
    // answered by IDYES, IDNO and IDCANCEL in turn.
    for (int expected : set.results) {
        std::vector<int> order;
        bool firstHasFocus = false;
        // Capturing locals by reference works here because MessageBox below blocks until the box
        // is answered, so the action runs while they still exist.
        whenModalOpen([&](HWND) {
            QWidget* box = activeMessageBox();
            std::vector<std::pair<int, int>> placed;
            // Asks for every known button and not just those of the set, so that a surplus button
            // would also land in the order and fail the comparison.
            for (int result : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
                if (QPushButton* button = messageBoxButton(result))
                    placed.emplace_back(button->mapTo(box, QPoint(0, 0)).x(), result);
            // Pairs sort by their first member, the x position within the box. Buttons of
            // YesNoCancel found as IDCANCEL, IDYES, IDNO therefore come out as IDYES, IDNO,
            // IDCANCEL if they are placed that way from left to right.
            std::sort(placed.begin(), placed.end());
            for (const auto& [x, result] : placed)
                order.push_back(result);
            // Focus has to be read before the click, which moves it and closes the box.
            firstHasFocus = box->focusWidget() == messageBoxButton(set.results.front());
            QTest::mouseClick(messageBoxButton(expected), Qt::LeftButton);
        });
        EXPECT_EQ(MessageBox(window, "Question", "Caption", set.style | MB_ICONQUESTION), expected);
        EXPECT_EQ(order, set.results);
        EXPECT_TRUE(firstHasFocus) << "the first button is the default";
    }
}

TEST_P(ButtonSetTest, EscapeAnswersCancelOrALoneOkAndNothingElse)
{
    const ButtonSet& set = GetParam();
    bool stillOpenAfterEscape = false;
    whenModalOpen([&](HWND box) {
        QTest::keyClick(activeMessageBox(), Qt::Key_Escape);
        stillOpenAfterEscape = activeModalWindow() == box;
        // Something has to answer a box that ignored Escape, or MessageBox would not return. The
        // last button serves: IDNO for YesNo, IDIGNORE for AbortRetryIgnore.
        if (stillOpenAfterEscape)
            pressMessageBoxButton(set.results.back());
    });
    const int result = MessageBox(window, "Question", "Caption", set.style);
    // A nonzero escapeResult means Escape alone must have produced the answer. With 0, the box
    // must have survived Escape and then returned the button pressed in its place.
    if (set.escapeResult) {
        EXPECT_EQ(result, set.escapeResult);
    } else {
        EXPECT_TRUE(stillOpenAfterEscape);
        EXPECT_EQ(result, set.results.back());
    }
}

TEST_P(ButtonSetTest, EnterPressesTheDefaultButton)
{
    const ButtonSet& set = GetParam();
    whenModalOpen([&](HWND) { QTest::keyClick(activeMessageBox(), Qt::Key_Return); });
    EXPECT_EQ(MessageBox(window, "Question", "Caption", set.style), set.results.front());
}

// The underlined letter of each button, as the platform's boxes label them:
// &Abort, &Retry, &Ignore, &Yes, &No; OK and Cancel have none.
Qt::Key mnemonicOf(int result)
{
    switch (result) {
    case IDABORT: return Qt::Key_A;
    case IDRETRY: return Qt::Key_R;
    case IDIGNORE: return Qt::Key_I;
    case IDYES: return Qt::Key_Y;
    case IDNO: return Qt::Key_N;
    default: return Qt::Key_unknown;
    }
}

// A letter pressed on the box's window (reaching the focused button first, as
// a real key does), alone, with Shift or with Alt, answers with the button it
// underlines; any other letter, O and C included, leaves the box open.
TEST_P(ButtonSetTest, TheUnderlinedLetterOfAButtonAnswersTheBox)
{
    const ButtonSet& set = GetParam();
    const auto inSet = [&set](Qt::Key key) {
        return std::any_of(set.results.begin(), set.results.end(),
                           [key](int result) { return mnemonicOf(result) == key; });
    };
    for (int expected : set.results) {
        for (Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ShiftModifier, Qt::AltModifier}) {
            bool openAfterOtherLetters = false;
            bool keyIgnored = false;
            whenModalOpen([&](HWND box) {
                QWindow* boxWindow = activeMessageBox()->windowHandle();
                for (Qt::Key other :
                     {Qt::Key_O, Qt::Key_C, Qt::Key_Z, Qt::Key_A, Qt::Key_R, Qt::Key_I, Qt::Key_Y, Qt::Key_N})
                    if (!inSet(other))
                        QTest::keyClick(boxWindow, other, modifier);
                pumpPending();
                openAfterOtherLetters = activeModalWindow() == box;
                if (mnemonicOf(expected) == Qt::Key_unknown) {
                    QTest::mouseClick(messageBoxButton(expected), Qt::LeftButton);
                    return;
                }
                QTest::keyClick(boxWindow, mnemonicOf(expected), modifier);
                // A box the letter does not answer is closed by a click later on.
                QTimer::singleShot(5000, activeMessageBox(), [&] {
                    keyIgnored = true;
                    QTest::mouseClick(messageBoxButton(set.results.back()), Qt::LeftButton);
                });
            });
            EXPECT_EQ(MessageBox(window, "Question", "Caption", set.style), expected) << "modifier " << modifier;
            EXPECT_TRUE(openAfterOtherLetters) << "a letter of no button answers nothing";
            EXPECT_FALSE(keyIgnored);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, ButtonSetTest,
                         testing::Values(ButtonSet{"Ok", MB_OK, {IDOK}, IDOK},
                                         ButtonSet{"OkCancel", MB_OKCANCEL, {IDOK, IDCANCEL}, IDCANCEL},
                                         ButtonSet{"YesNo", MB_YESNO, {IDYES, IDNO}, 0},
                                         ButtonSet{"RetryCancel", MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDCANCEL},
                                         ButtonSet{"YesNoCancel", MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
                                         ButtonSet{
                                             "AbortRetryIgnore", MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, 0}),
                         [](const testing::TestParamInfo<ButtonSet>& info) { return std::string(info.param.name); });

TEST_F(MessageBoxTest, TextCaptionAndIconAreShown)
{
    createMainWindow();
    QString text, caption, nullCaption;
    // Each flag starts at the opposite of what is expected, so the test fails if the action never
    // runs.
    bool hasIcon = false, iconWithoutStyle = true;
    UINT style = 0;
    HWND owner = 0;
    whenModalOpen([&](HWND) {
        text = activeMessageBox()->findChild<QLabel*>(QStringLiteral("text"))->text();
        caption = activeMessageBox()->windowTitle();
        style = activeMessageBoxStyle();
        owner = activeMessageBoxOwner();
        hasIcon = activeMessageBox()->findChild<QLabel*>(QStringLiteral("icon")) != nullptr;
        pressMessageBoxButton(IDOK);
    });
    MessageBox(window, " Casa Lookout is already running!", " Casa Lookout ", MB_ICONEXCLAMATION);
    EXPECT_EQ(text.toStdString(), " Casa Lookout is already running!");
    EXPECT_EQ(caption.toStdString(), " Casa Lookout ");
    // MB_OK is zero, so a style that names only an icon still gives a box with a lone OK button,
    // and the style reads back unchanged.
    EXPECT_EQ(style, MB_ICONEXCLAMATION);
    EXPECT_EQ(owner, window);
    EXPECT_TRUE(hasIcon);

    whenModalOpen([&](HWND box) {
        nullCaption = activeMessageBoxCaption();
        iconWithoutStyle = activeMessageBox()->findChild<QLabel*>(QStringLiteral("icon")) != nullptr;
        // Looking up the default caption must lead to the same handle that the modal loop
        // reported.
        EXPECT_EQ(findWindowByTitle("Error"), box);
        pressMessageBoxButton(IDOK);
    });
    MessageBox(0, "Window creation failed!", nullptr, MB_OK);
    EXPECT_EQ(nullCaption.toStdString(), "Error") << "the platform's default caption";
    EXPECT_FALSE(iconWithoutStyle);
}

TEST_F(MessageBoxTest, AnOwnedBoxDisablesItsOwnerUntilAnswered)
{
    createMainWindow();
    settle();
    bool enabledInside = true;
    bool closePostedInside = false;
    whenModalOpen([&](HWND) {
        enabledInside = widgetOf(window)->isEnabled();
        // The title-bar Close of a disabled window does nothing.
        widgetOf(window)->close();
        pumpPending();
        closePostedInside = countOf(WM_CLOSE) != 0;
        pressMessageBoxButton(IDNO);
    });
    EXPECT_EQ(
        MessageBox(window, "Are you sure you wish to exit Casa Lookout ?", "Casa Lookout Exit", MB_YESNO | MB_ICONHAND),
        IDNO);
    EXPECT_FALSE(enabledInside);
    EXPECT_FALSE(closePostedInside);
    EXPECT_TRUE(widgetOf(window)->isEnabled());
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(MessageBoxTest, ABoxWithoutOwnerBlocksNothing)
{
    createMainWindow();
    bool enabledInside = false;
    whenModalOpen([&](HWND) {
        // Without an owner handle the box has no window to disable, so the main window stays
        // usable while the box is open.
        enabledInside = widgetOf(window)->isEnabled();
        pressMessageBoxButton(IDOK);
    });
    MessageBox(0, "Settings file not found", " Casa Lookout ", MB_OK);
    EXPECT_TRUE(enabledInside);
}

TEST_F(MessageBoxTest, AnOwnerAlreadyDisabledStaysDisabled)
{
    createMainWindow();
    // Disabled by the test before the box opens. Closing the box must restore the earlier state
    // and not simply enable the owner.
    EnableWindow(window, FALSE);
    whenModalOpen([](HWND) { pressMessageBoxButton(IDOK); });
    MessageBox(window, "Text", "Caption", MB_OK);
    EXPECT_FALSE(widgetOf(window)->isEnabled());
    // EnableWindow returns nonzero if the window was disabled before the call, which confirms the
    // state through the handle as well as through the widget.
    EXPECT_EQ(EnableWindow(window, TRUE), TRUE) << "it was disabled";
}

TEST_F(MessageBoxTest, BeepsAreCounted)
{
    // The comparison is with a starting count, so beeps from before this test do not matter.
    const int before = beepCount();
    MessageBeep(0);
    MessageBeep(0);
    MessageBeep(MB_ICONEXCLAMATION);
    EXPECT_EQ(beepCount(), before + 3);
}

}  // namespace

namespace {

// A copy of what a box showed, which outlives the box. The window pointer serves only to tell
// whether two boxes used the same widget.
struct SeenBox {
    QImage pixels;
    QStringList texts;
    QWidget* window = nullptr;
};

// Opens a box, notes what it shows, and answers with its first button.
SeenBox seeBox(HWND owner, const char* text, UINT style, int answer)
{
    // Everything is noted before the button is pressed, because a closed box's window can be
    // filled again for the next one. The answer parameter both picks the button to press and is
    // the result expected from MessageBox.
    SeenBox seen;
    HostTest::whenModalOpen([&](HWND) {
        QWidget* box = activeMessageBox();
        seen.window = box;
        seen.pixels = box->grab().toImage();
        // Labels come first, as object name and text, then the bare button texts. An icon label
        // holds a picture and no text, so it gives "icon:".
        for (const QLabel* label : box->findChildren<QLabel*>())
            seen.texts << label->objectName() + ":" + label->text();
        for (const QPushButton* button : box->findChildren<QPushButton*>())
            seen.texts << button->text();
        pressMessageBoxButton(answer);
    });
    EXPECT_EQ(MessageBox(owner, text, "Caption", style), answer);
    return seen;
}

}  // namespace

// Boxes reuse the windows of closed ones: a box shown after boxes of other
// kinds shows exactly what the same box showed first, pixel for pixel.
TEST_F(MessageBoxTest, ABoxAfterOtherBoxesLooksAsItDidTheFirstTime)
{
    createMainWindow();
    settle();
    const char* question = "Are you sure you wish to exit Casa Lookout ?";
    const SeenBox first = seeBox(window, question, MB_YESNO | MB_ICONHAND, IDYES);
    const SeenBox other = seeBox(window, "Clookout.ini cannot be written. The settings of this run are not saved.",
                                 MB_OK | MB_ICONEXCLAMATION, IDOK);
    seeBox(0, "x", MB_ABORTRETRYIGNORE, IDABORT);
    const SeenBox again = seeBox(window, question, MB_YESNO | MB_ICONHAND, IDNO);
    EXPECT_EQ(other.window, first.window) << "the window of the closed box is used again";
    EXPECT_EQ(again.texts, first.texts);
    EXPECT_EQ(again.pixels, first.pixels);
    EXPECT_EQ(other.texts, (QStringList{"icon:",
                                        "text:Clookout.ini cannot be written. The settings of this run are "
                                        "not saved.",
                                        "OK"}));
}

// A box that waits for the operator says so when it is raised: on the
// screen it is the same box, pixel for pixel, and only such a box is closed
// as a console closes the service's prompt answered elsewhere, whatever its
// text.
TEST_F(MessageBoxTest, ABoxThatAsksLooksAsAnyAndIsClosedAsAPromptByWhatItSaysNotItsText)
{
    createMainWindow();
    settle();
    const char* fire = "A Fire Alarm has been detected !";
    const SeenBox plain = seeBox(window, fire, MB_OK | MB_ICONHAND, IDOK);
    const SeenBox asking = seeBox(window, fire, MB_OK | MB_ICONHAND | MB_ASKS_OPERATOR, IDOK);
    EXPECT_EQ(asking.texts, plain.texts);
    EXPECT_EQ(asking.pixels, plain.pixels);

    // Closed, a box is answered as its title bar's Close answers it (Cancel
    // here); one left open takes the OK pressed after.
    const struct {
        const char* text;
        UINT style;
        int answer;
    } cases[] = {
        {fire, MB_OKCANCEL | MB_ICONHAND, IDOK},
        {"Water is on the floor !", MB_OKCANCEL | MB_ICONHAND | MB_ASKS_OPERATOR, IDCANCEL},
        {" Panic Alarm Tripped !", MB_OKCANCEL | MB_ICONEXCLAMATION | MB_ASKS_OPERATOR, IDCANCEL},
    };
    for (const auto& c : cases) {
        whenModalOpen([](HWND) {
            closePromptBox();
            pressMessageBoxButton(IDOK);
        });
        EXPECT_EQ(MessageBox(window, c.text, "Caption", c.style), c.answer) << c.text;
    }
}

// A box opened while another is open gets a window of its own, and each
// answers for itself.
TEST_F(MessageBoxTest, ABoxInsideABoxHasAWindowOfItsOwn)
{
    createMainWindow();
    settle();
    QWidget* outerWindow = nullptr;
    SeenBox inner;
    whenModalOpen([&](HWND) {
        outerWindow = activeMessageBox();
        // Runs inside the outer box's loop and blocks there until the inner box is answered. Only
        // then does the next line press a button, which by that time is meant for the outer box.
        inner = seeBox(window, "Inner", MB_OKCANCEL, IDCANCEL);
        pressMessageBoxButton(IDRETRY);
    });
    // Both boxes have a Cancel button, and the inner one is answered with it. IDRETRY here shows
    // that the inner answer did not leak into the outer box.
    EXPECT_EQ(MessageBox(window, "Outer", "Caption", MB_RETRYCANCEL), IDRETRY);
    EXPECT_NE(inner.window, outerWindow);
    EXPECT_EQ(inner.texts, (QStringList{"text:Inner", "OK", "Cancel"}));
}

namespace {

// The rows of a picture that hold any dark pixel (the text's ink), as bands
// of consecutive rows: one band per line of text, with the column just right
// of its rightmost ink.
std::vector<int> inkBands(const QImage& picture)
{
    std::vector<int> rights;
    bool inBand = false;
    for (int y = 0; y < picture.height(); ++y) {
        int right = 0;
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128)
                right = x + 1;
        if (right > 0 && !inBand)
            rights.push_back(0);
        if (right > 0)
            rights.back() = std::max(rights.back(), right);
        inBand = right > 0;
    }
    return rights;
}

struct ShownText {
    QRect frame;                        // the box's frame on the screen
    QString text;                       // what the text label holds
    int lines = 0;                      // the lines of ink drawn
    std::vector<int> inkRights;         // where each line's ink ends
    int laidOut = 0;                    // the lines the label lays its text out in
    bool inside = false;                // the label inside the box, tall enough for its lines
    std::vector<QString> wrappedLines;  // the lines of a wrapped text, as the label shows them
    std::vector<int> lineAdvances;      // how wide each of them is
    int textWidth = 0;                  // the width the label has for them
};

ShownText showText(HWND owner, const char* text)
{
    ShownText shown;
    HostTest::whenModalOpen([&](HWND) {
        QWidget* box = activeMessageBox();
        auto* label = box->findChild<QLabel*>(QStringLiteral("text"));
        shown.frame = box->frameGeometry();
        shown.text = label->text();
        const QImage picture = label->grab().toImage();
        shown.inkRights = inkBands(picture);
        shown.lines = static_cast<int>(shown.inkRights.size());
        if (auto* boxText = dynamic_cast<qthost::BoxText*>(label); boxText && boxText->wrapped()) {
            shown.wrappedLines = boxText->lines();
            for (const QString& line : shown.wrappedLines)
                shown.lineAdvances.push_back(label->fontMetrics().horizontalAdvance(line));
        }
        shown.textWidth = label->contentsRect().width();
        const QRect inBox(label->mapTo(box, QPoint(0, 0)), label->size());
        const int needed = label->heightForWidth(label->width());
        shown.laidOut = needed < 0 ? 1 : qRound(double(needed) / label->fontMetrics().lineSpacing());
        shown.inside = box->rect().contains(inBox) && needed <= label->height();
        pressMessageBoxButton(IDOK);
    });
    MessageBox(owner, text, "File Error", MB_OK | MB_ICONEXCLAMATION);
    return shown;
}

}  // namespace

// A box is no wider than two thirds of its screen: a longer text is wrapped
// into lines that all show within it, with the text itself unchanged; a text
// that fits stays on one line, the box as wide as it needs.
TEST_F(MessageBoxTest, ALongTextIsWrappedIntoABoxNoWiderThanTwoThirdsOfTheScreen)
{
    createMainWindow();
    settle();
    const int limit = widgetOf(window)->screen()->availableGeometry().width() * 2 / 3;
    const std::string sentence = "history.sqlite cannot be written: it or its folder is read-only or cannot be "
                                 "opened. The history is paused until it can be; monitoring and the log go on.";
    const std::string unbroken = "/home/operator/" + std::string(120, 'x') + "/history.sqlite cannot be written.";
    const char* shortText = "Logfile.dat not found. New Logfile created.";
    for (const std::string& text : {sentence, unbroken}) {
        SCOPED_TRACE(text);
        const ShownText shown = showText(window, text.c_str());
        EXPECT_LE(shown.frame.width(), limit);
        EXPECT_GE(shown.lines, 2);
        EXPECT_EQ(shown.lines, shown.laidOut) << "a line is missing from the picture";
        EXPECT_TRUE(shown.inside) << "a line runs past the box";
        EXPECT_EQ(shown.text.toStdString(), text);
    }
    const ShownText one = showText(window, shortText);
    EXPECT_EQ(one.lines, 1);
    EXPECT_EQ(one.laidOut, 1);
    EXPECT_LT(one.frame.width(), limit);
    EXPECT_TRUE(one.inside);
    EXPECT_EQ(one.text.toStdString(), shortText);
}

namespace {

// Whether the lines give back the text, broken only where it has blanks or
// a new line (the blanks a break falls on not shown).
testing::AssertionResult brokenAtBlanks(const QString& text, const std::vector<QString>& lines)
{
    const auto isBlank = [&text](qsizetype at) {
        return text[at] == QLatin1Char(' ') || text[at] == QLatin1Char('\t');
    };
    qsizetype at = 0;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const QString& line = lines[index];
        if (text.mid(at, line.size()) != line)
            return testing::AssertionFailure()
                   << "line " << index << " \"" << line.toStdString() << "\" is not the text that follows";
        at += line.size();
        if (index + 1 == lines.size())
            break;
        const qsizetype gap = at;
        while (at < text.size() && isBlank(at))
            ++at;
        if (at < text.size() && text[at] == QLatin1Char('\n'))
            ++at;
        else if (at == gap)
            return testing::AssertionFailure()
                   << "line " << index << " \"" << line.toStdString() << "\" ends inside a word";
    }
    if (at != text.size())
        return testing::AssertionFailure() << "the text goes on after the last line";
    return testing::AssertionSuccess();
}

}  // namespace

// The lines of a wrapped text, a character one unit wide: breaks at the
// blanks only (a file name with its dots and hyphens, a path, "read-only"
// stay whole), a word longer than a line broken where the line ends, a new
// line kept, and the blanks of a line that fits kept as they are.
TEST(BoxLines, BreakAtTheBlanksOnly)
{
    struct Case {
        const char* text;
        int width;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"history.sqlite cannot be written", 20, {"history.sqlite", "cannot be written"}},
        {"moved to history.sqlite.2027-01-03T10:57:02.bad now",
         40,
         {"moved to", "history.sqlite.2027-01-03T10:57:02.bad", "now"}},
        {"it or its folder is read-only: /home/op/house", 22, {"it or its folder is", "read-only:", "/home/op/house"}},
        {"see /home/operator/xxxxxxxxxx/history.sqlite",
         12,
         {"see", "/home/operat", "or/xxxxxxxxx", "x/history.sq", "lite"}},
        {" Panic Alarm Tripped !", 100, {" Panic Alarm Tripped !"}},
        {" Panic Alarm Tripped !", 12, {" Panic Alarm", "Tripped !"}},
        {"Not responding !   Program terminating. ", 18, {"Not responding !", "Program", "terminating. "}},
        {"Logfile.dat exceeds 45K bytes. \nLogfile.dat will be rebuilt.",
         100,
         {"Logfile.dat exceeds 45K bytes. ", "Logfile.dat will be rebuilt."}},
        {"a  b", 1, {"a", "b"}},
    };
    const auto units = [](const QString& line) { return static_cast<int>(line.size()); };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        std::vector<QString> expected;
        for (const char* line : each.lines)
            expected.push_back(QString::fromLatin1(line));
        const std::vector<QString> lines = qthost::boxLines(QString::fromLatin1(each.text), each.width, units);
        EXPECT_EQ(lines, expected);
        for (const QString& line : lines)
            EXPECT_LE(units(line.trimmed()), each.width) << line.toStdString();
    }
}

// A box too wide for its screen breaks its lines at the text's blanks only,
// as the desktop's own boxes do: file names with dots and hyphens, a path
// and "read-only" stay whole; each line drawn is a line laid out, no wider
// than the box has room for, and the text itself is unchanged.
TEST_F(MessageBoxTest, AWrappedTextBreaksOnlyAtItsBlanks)
{
    createMainWindow();
    settle();
    std::string text = "history.sqlite is no history this program may write: it or its folder is read-only. It "
                       "was moved to";
    for (int day = 1; day <= 8; ++day)
        text += " history.sqlite.2027-01-0" + std::to_string(day) + "T10:57:02.bad";
    text += " and a new one was begun in /home/operator/.local/state/casa-lookout.";
    const ShownText shown = showText(window, text.c_str());
    ASSERT_GE(shown.wrappedLines.size(), 3u);
    EXPECT_TRUE(brokenAtBlanks(QString::fromStdString(text), shown.wrappedLines));
    ASSERT_EQ(shown.inkRights.size(), shown.wrappedLines.size()) << "the lines drawn are not the lines laid out";
    for (std::size_t line = 0; line < shown.wrappedLines.size(); ++line) {
        SCOPED_TRACE(shown.wrappedLines[line].toStdString());
        EXPECT_LE(shown.lineAdvances[line], shown.textWidth);
        // The ink of each line ends where its text does, give or take the
        // last letter's side bearing.
        EXPECT_NEAR(shown.inkRights[line], shown.lineAdvances[line], 4);
    }
    EXPECT_EQ(shown.text.toStdString(), text);
    EXPECT_TRUE(shown.inside);
}

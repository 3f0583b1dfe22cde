// SPDX-License-Identifier: MIT
// The help viewer's window: it opens on the index, follows links clicked
// with the mouse, and goes Back, Forward and to the Contents.
#include "tests/tools/gui_helpers.h"
#include "tools/help/help_file.h"
#include "tools/help/help_window.h"

#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

// Drives a HelpWindow with simulated clicks and key presses and checks the topic, heading and
// buttons it then shows. The fixture parses this text afresh for each test, so no history carries
// over from one test to the next. In it [[Title]] links to a topic and [[Title|words]] shows other
// words for the link. Topics count from 0 in the order written: Contents is 0, The zone lamps 1,
// The log file 2. The tests rely on these numbers and titles, so a change here reaches their
// expectations.
const QString HELP_TEXT = QStringLiteral("=== Contents\n"
                                         "Read about [[The zone lamps]] or [[The log file|the log]].\n"
                                         "=== The zone lamps\n"
                                         "Green is quiet. See [[The log file]].\n"
                                         "=== The log file\n"
                                         "LOGFILE.DAT\n");

class HelpWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<HelpWindow>(parseHelpFile(HELP_TEXT), QStringLiteral("TEST.HLP"));
        showActive(window.get());
    }

    HelpBrowser* browser() const { return window->browser(); }

    // The title is the first block of the shown document, so this checks the text on the screen
    // apart from the number currentTopic() gives.
    QString heading() const { return browser()->document()->firstBlock().text(); }

    // Clicks the link whose shown words are given, where it stands on the screen.
    void clickLink(const QString& words)
    {
        for (QTextBlock block = browser()->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                // The words must match in full and be a link: a heading with the same words is
                // passed over.
                if (!fragment.charFormat().isAnchor() || fragment.text() != words)
                    continue;
                QTextCursor cursor(browser()->document());
                // One character past the start puts the cursor inside the link, not on its edge.
                // cursorRect() answers in viewport coordinates, so the click goes to the viewport
                // and not to the browser.
                cursor.setPosition(fragment.position() + 1);
                const QRect place = browser()->cursorRect(cursor);
                clickAt(browser()->viewport(), place.center());
                // The click may put another topic in the document, so the walk over its blocks
                // must end here.
                return;
            }
        }
        FAIL() << "no link " << words.toStdString();
    }

    // Clicks the button on the tool bar instead of triggering the action, so an action left off
    // the bar fails here. A failed ASSERT leaves only this method; the calling test runs on.
    void clickTool(QAction* action)
    {
        auto* tools = window->findChild<QToolBar*>(QStringLiteral("navigation"));
        ASSERT_NE(tools, nullptr);
        QWidget* button = tools->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        clickCentre(button);
    }

    std::unique_ptr<HelpWindow> window;
};

TEST_F(HelpWindowTest, OpensOnTheIndexWithNothingToGoBackTo)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("TEST.HLP - Help"));
    EXPECT_EQ(browser()->currentTopic(), 0);
    EXPECT_EQ(heading(), QStringLiteral("Contents"));
    EXPECT_FALSE(window->backAction()->isEnabled());
    EXPECT_FALSE(window->forwardAction()->isEnabled());
}

// The task bar and the window switcher show the program's own picture.
TEST_F(HelpWindowTest, TheWindowCarriesTheProgramsIcon)
{
    const QImage expected(QStringLiteral(LOOKOUT_SOURCE_DIR "/packaging/icons/32.png"));
    // Without this check a missing picture and a missing icon would compare as equal null images.
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(window->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
              expected.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(HelpWindowTest, ClickedLinksLeadToTheirTopicsAndBackAndForwardRetraceThem)
{
    clickLink(QStringLiteral("The zone lamps"));
    EXPECT_EQ(browser()->currentTopic(), 1);
    EXPECT_EQ(heading(), QStringLiteral("The zone lamps"));
    EXPECT_TRUE(window->backAction()->isEnabled());

    clickLink(QStringLiteral("The log file"));
    EXPECT_EQ(heading(), QStringLiteral("The log file"));

    // The path so far is 0, 1, 2. Back twice gives 1 and then 0, and Forward gives 1 again.
    clickTool(window->backAction());
    EXPECT_EQ(heading(), QStringLiteral("The zone lamps"));
    clickTool(window->backAction());
    EXPECT_EQ(heading(), QStringLiteral("Contents"));
    EXPECT_FALSE(window->backAction()->isEnabled());

    clickTool(window->forwardAction());
    EXPECT_EQ(heading(), QStringLiteral("The zone lamps"));
}

TEST_F(HelpWindowTest, ALinkWithOtherWordsAndTheContentsButton)
{
    clickLink(QStringLiteral("the log"));
    EXPECT_EQ(browser()->currentTopic(), 2);

    clickTool(window->contentsAction());
    EXPECT_EQ(browser()->currentTopic(), 0);
    // Going to the Contents is a step in the history like a clicked link, so Back can undo it.
    EXPECT_TRUE(window->backAction()->isEnabled());
}

TEST_F(HelpWindowTest, AltLeftGoesBackAndCtrlWCloses)
{
    clickLink(QStringLiteral("The zone lamps"));
    pressKey(window.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(browser()->currentTopic(), 0);

    pressKey(window.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(HelpWindowTest, F1OpensTheAToZIndexWhoseTopicsOpenWhenChosen)
{
    EXPECT_FALSE(window->topicsPanel()->isVisible());
    pressKey(window.get(), Qt::Key_F1);

    ASSERT_TRUE(window->topicsPanel()->isVisible());
    EXPECT_EQ(window->topicsTabs()->currentIndex(), 0);
    QListWidget* index = window->indexList();
    EXPECT_TRUE(index->hasFocus());
    QStringList rows;
    for (int row = 0; row < index->count(); ++row)
        rows.append(index->item(row)->text());
    // Titles are filed without their leading "The" but shown whole, and the Contents topic is not
    // listed.
    EXPECT_EQ(rows, (QStringList{"L", "The log file", "Z", "The zone lamps"}));
    // A letter is a heading, not a topic: the first topic is chosen.
    EXPECT_EQ(index->currentRow(), 1);

    // Row 1 is chosen and row 3 is the last, so two presses end on The zone lamps whether or not
    // the keys stop at the heading in row 2.
    pressKey(index, Qt::Key_Down);
    pressKey(index, Qt::Key_Down);
    pressKey(index, Qt::Key_Return);
    EXPECT_EQ(heading(), QStringLiteral("The zone lamps"));
}

TEST_F(HelpWindowTest, CtrlFSearchesEveryTopicAndReturnOpensTheBestOne)
{
    pressKey(window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(window->searchEdit()->hasFocus());
    EXPECT_EQ(window->topicsTabs()->currentIndex(), 1);

    window->searchEdit()->setText(QStringLiteral("logfile"));
    // Only "LOGFILE.DAT" matches, with case ignored; the title "The log file" has a space. The
    // results must be there as soon as setText() returns.
    ASSERT_EQ(window->searchResults()->count(), 1);
    EXPECT_EQ(window->searchResults()->item(0)->text(), QStringLiteral("The log file"));

    pressKey(window->searchEdit(), Qt::Key_Return);
    EXPECT_EQ(heading(), QStringLiteral("The log file"));
    EXPECT_TRUE(window->backAction()->isEnabled());  // Back returns to where the reader was
}

}  // namespace

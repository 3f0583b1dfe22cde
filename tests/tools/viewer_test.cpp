// SPDX-License-Identifier: MIT
// The text viewer: what it shows of a log file, Reload, Close, and the
// answers it gives for files it cannot show.
#include "tests/support/temp_folder.h"
#include "tests/tools/gui_helpers.h"
#include "tools/viewer/viewer_program.h"
#include "tools/viewer/viewer_text.h"
#include "tools/viewer/viewer_window.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <filesystem>
#include <sys/stat.h>

namespace {

// The first records of a log as the program writes it: CR LF line ends and a
// TAB between the time stamp and the event.
const std::string LOG_BYTES = "        Casa Lookout Log File  \r\n\r\n"
                              "   Date      Time          Event\r\n\r\n"
                              " 03/07/93  21:05:03 \tCasa Lookout started   \r\n";

// One row of the decoding table. The name becomes part of the test's name, so it must be unique
// and hold only letters and digits.
struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString shown;
    // GoogleTest finds this by the argument's type and prints the name in place of the raw bytes.
    friend void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }
};

class ViewerTextTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(ViewerTextTest, ShowsBytesAsLatin1Lines)
{
    EXPECT_EQ(viewerTextFromBytes(GetParam().bytes), GetParam().shown);
}

// Two literals are built with care. "\xB0" and "F" are separate pieces because a hex escape takes
// in every hex digit that follows. The row with the zero byte gives its length, 5, since the text
// would otherwise end after "a". In CrCrLfIsTwoLineEnds the first CR ends a line alone and the CR
// LF pair ends the second.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ViewerTextTest,
    testing::Values(DecodeCase{"CrLfEndsALine", QByteArray("one\r\ntwo\r\n"), QStringLiteral("one\ntwo\n")},
                    DecodeCase{"LoneLfAndLoneCrEndLines", QByteArray("a\nb\rc"), QStringLiteral("a\nb\nc")},
                    DecodeCase{"CrCrLfIsTwoLineEnds", QByteArray("a\r\r\nb"), QStringLiteral("a\n\nb")},
                    DecodeCase{"TabStays", QByteArray(" 21:05:03 \tEvent"), QStringLiteral(" 21:05:03 \tEvent")},
                    DecodeCase{"HighBytesAreLatin1",
                               QByteArray("caf\xE9 \xB0"
                                          "F"),
                               QString::fromUtf8("caf\u00E9 \u00B0F")},
                    DecodeCase{"ControlBytesShowAsReplacement",
                               QByteArray("a\0b\x1A"
                                          "c",
                                          5),
                               QStringLiteral("a\uFFFDb\uFFFDc")},
                    DecodeCase{"EmptyFileIsEmptyText", QByteArray(), QString()}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

class ViewerWindowTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        writeFile(inWork("LOGFILE.DAT"), LOG_BYTES);
    }

    // A failed ASSERT here leaves only this helper, so the calling test would run on with a window
    // that was not shown.
    void open(ViewerWindow& window)
    {
        QString error;
        ASSERT_TRUE(window.openFile(QString::fromStdString(inWork("LOGFILE.DAT")), &error)) << error.toStdString();
        showActive(&window);
    }

    // Lines count from 0, one text block to a line. A number past the end gives an empty string,
    // not a crash.
    static QString line(const ViewerWindow& window, int number)
    {
        return window.textView()->document()->findBlockByNumber(number).text();
    }
};

TEST_F(ViewerWindowTest, ShowsTheLogReadOnlyInAFixedFontNamedAfterTheFile)
{
    ViewerWindow window;
    open(window);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("LOGFILE.DAT - Viewer"));
    EXPECT_TRUE(window.textView()->isReadOnly());
    const QFontMetricsF metrics(window.textView()->font());
    // A narrow and a wide letter have the same advance only in a fixed-pitch font.
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
    EXPECT_EQ(window.textView()->document()->blockCount(), 6);  // five lines and the empty one after the last CR LF
    EXPECT_EQ(line(window, 0), QStringLiteral("        Casa Lookout Log File  "));
    // The CR is gone from the shown line, but the TAB and the trailing spaces stay as the log has
    // them.
    EXPECT_EQ(line(window, 4), QStringLiteral(" 03/07/93  21:05:03 \tCasa Lookout started   "));
}

// The task bar and the window switcher show the program's own picture.
TEST_F(ViewerWindowTest, TheWindowCarriesTheProgramsIcon)
{
    ViewerWindow window;
    open(window);
    const QImage expected(QStringLiteral(LOOKOUT_SOURCE_DIR "/packaging/icons/32.png"));
    // A null picture would equal the null image of a window without an icon, so it is ruled out
    // first.
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(window.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
              expected.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(ViewerWindowTest, TypingDoesNotChangeTheText)
{
    ViewerWindow window;
    open(window);
    const QString before = window.textView()->toPlainText();

    window.textView()->setFocus();
    // A letter, a deletion and a new line are tried, as each would change an editable text in its
    // own way. The file is compared too, not just the view.
    pressKey(window.textView(), Qt::Key_X);
    pressKey(window.textView(), Qt::Key_Delete);
    pressKey(window.textView(), Qt::Key_Return);

    EXPECT_EQ(window.textView()->toPlainText(), before);
    EXPECT_EQ(readFile(inWork("LOGFILE.DAT")), LOG_BYTES);
}

TEST_F(ViewerWindowTest, TheEventColumnStandsAtTheTabStopAfterTheTimeStamp)
{
    ViewerWindow window;
    open(window);
    QPlainTextEdit* view = window.textView();
    const QTextBlock record = view->document()->findBlockByNumber(4);
    const int eventColumn = int(record.text().indexOf(QLatin1Char('C')));
    // 21 counts characters, with the TAB as one: 20 of stamp at indexes 0 to 19, the TAB at 20,
    // then the "C" of "Casa". The positions below depend on it.
    ASSERT_EQ(eventColumn, 21);

    QTextCursor lineStart(record);
    QTextCursor eventStart(record);
    eventStart.setPosition(record.position() + eventColumn);
    // Taking the difference of two cursor places in the same line cancels the document's margin
    // and any sideways scroll.
    const qreal shift = view->cursorRect(eventStart).left() - view->cursorRect(lineStart).left();

    // Twenty characters of stamp, then the TAB to column 24.
    const qreal column = QFontMetricsF(view->font()).horizontalAdvance(QLatin1Char(' '));
    // The 20 characters of stamp are followed by the next multiple of 8, which is 24. cursorRect()
    // gives whole pixels while the font's advance may be a fraction, hence the tolerance of one
    // pixel.
    EXPECT_NEAR(shift, 24 * column, 1.0);
}

TEST_F(ViewerWindowTest, F5ReloadsWhatTheProgramHasWrittenSince)
{
    ViewerWindow window;
    open(window);
    const std::string grown = LOG_BYTES + " 03/07/93  21:05:04 \tAlarm Zone 2 in alarm  \r\n";
    writeFile(inWork("LOGFILE.DAT"), grown);

    pressKey(&window, Qt::Key_F5);

    // Block 5 was the empty one after the last CR LF; after the reload it holds the added record.
    EXPECT_EQ(line(window, 5), QStringLiteral(" 03/07/93  21:05:04 \tAlarm Zone 2 in alarm  "));
    EXPECT_EQ(readFile(inWork("LOGFILE.DAT")), grown);
}

TEST_F(ViewerWindowTest, ReloadOfAVanishedFileSaysSoAndKeepsTheText)
{
    ViewerWindow window;
    open(window);
    const QString before = window.textView()->toPlainText();
    std::filesystem::remove(inWork("LOGFILE.DAT"));

    // The catcher must stand before the key press, because the message box opens while the key is
    // handled.
    MessageBoxCatcher catcher;
    pressKey(&window, Qt::Key_F5);

    ASSERT_TRUE(catcher.seen);
    EXPECT_TRUE(catcher.text.contains(QStringLiteral("does not exist"))) << catcher.text.toStdString();
    EXPECT_EQ(window.textView()->toPlainText(), before);
    EXPECT_TRUE(window.isVisible());
    // A reload that failed must not leave a new, empty log behind.
    EXPECT_FALSE(fileExists(inWork("LOGFILE.DAT")));
}

TEST_F(ViewerWindowTest, CtrlWClosesTheWindow)
{
    ViewerWindow window;
    open(window);

    pressKey(&window, Qt::Key_W, Qt::ControlModifier);

    EXPECT_FALSE(window.isVisible());
}

// A log long enough to scroll: the header and records numbered 0 to count-1,
// every tenth of them a zone alarm.
std::string longLog(int count)
{
    std::string bytes = LOG_BYTES;
    for (int i = 0; i < count; ++i) {
        char record[64];
        // The stamp counts one second for each record, so record 65 reads 21:01:05. Alarms fall on
        // records 5, 15, 25 and so on, which makes twenty in a log of 200.
        std::snprintf(record, sizeof record, " 03/07/93  21:%02d:%02d \t%s\r\n", (i / 60) % 60, i % 60,
                      i % 10 == 5 ? "Alarm Zone 2 in alarm  " : "Heating on             ");
        bytes += record;
    }
    return bytes;
}

// The line of longLog's record 0: after the header's four lines and the start record.
constexpr int FIRST_RECORD = 5;

// Holds an open window on a log of 200 records, so that scrolling, following and finding can be
// tested.
class ViewerFollowTest : public ViewerWindowTest {
protected:
    void SetUp() override
    {
        // Calls the SetUp of the base's base on purpose: ViewerWindowTest's own would write the
        // short log first. The long log must be in place before open() reads it.
        TempFolderTest::SetUp();
        writeFile(inWork("LOGFILE.DAT"), longLog(200));
        window = std::make_unique<ViewerWindow>();
        open(*window);
    }

    QScrollBar* bar() const { return window->textView()->verticalScrollBar(); }
    QString lastRecord() const
    {
        const QTextDocument* document = window->textView()->document();
        // The last block is the empty one after the final CR LF, so the last record is the one
        // before it. With 200 records there are 206 blocks, and record 199 is block 204.
        return document->findBlockByNumber(document->blockCount() - 2).text();
    }
    // Writes the old bytes and the new ones as a whole file; the old content stays as its
    // beginning, as in a log that grows.
    void append(const std::string& bytes) { writeFile(inWork("LOGFILE.DAT"), readFile(inWork("LOGFILE.DAT")) + bytes); }

    std::unique_ptr<ViewerWindow> window;
};

TEST_F(ViewerFollowTest, OpensAtTheNewestRecordAndFollowsTheGrowingLog)
{
    // If everything fitted in the window, the value and the maximum would both be 0 and the next
    // check would prove nothing.
    ASSERT_GT(bar()->maximum(), 0);
    EXPECT_EQ(bar()->value(), bar()->maximum());
    EXPECT_TRUE(window->followTimer()->isActive());

    append(" 03/07/93  21:09:00 \tCasa Lookout stopped   \r\n");
    // Called directly, so the test need not wait for the timer, which is only checked to be
    // running.
    window->follow();

    EXPECT_EQ(lastRecord(), QStringLiteral(" 03/07/93  21:09:00 \tCasa Lookout stopped   "));
    EXPECT_EQ(bar()->value(), bar()->maximum());
}

TEST_F(ViewerFollowTest, AReaderScrolledBackStaysWhereHeIsWhileTheLogGrows)
{
    bar()->setValue(10);
    append(" 03/07/93  21:09:00 \tCasa Lookout stopped   \r\n");
    window->follow();

    // The added record is in the text, yet the view has not jumped to the bottom, because it did
    // not stand there before.
    EXPECT_EQ(bar()->value(), 10);
    EXPECT_EQ(lastRecord(), QStringLiteral(" 03/07/93  21:09:00 \tCasa Lookout stopped   "));
}

TEST_F(ViewerFollowTest, ANewLogAfterARotationIsReadAfreshAndAMissingMomentChangesNothing)
{
    const QString before = window->textView()->toPlainText();
    // Between the rename and the new file there is no LOGFILE.DAT, as in the middle of a rotation;
    // follow() then keeps the old text.
    std::filesystem::rename(inWork("LOGFILE.DAT"), inWork("LOGFILE.BAK"));
    window->follow();
    EXPECT_EQ(window->textView()->toPlainText(), before);

    writeFile(inWork("LOGFILE.DAT"), LOG_BYTES);
    window->follow();

    // The new log is shorter than the text shown, so the view must hold the new text alone, not
    // the old with something added.
    EXPECT_EQ(window->textView()->toPlainText(), viewerTextFromBytes(QByteArray::fromStdString(LOG_BYTES)));
    EXPECT_EQ(readFile(inWork("LOGFILE.DAT")), LOG_BYTES);
}

TEST_F(ViewerFollowTest, FindGoesToEachPlaceInTurnAndGoesOnFromTheTop)
{
    pressKey(window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(window->findBar()->isVisible());
    EXPECT_TRUE(window->findEdit()->hasFocus());

    // The cursor stands at the end: the first search goes on from the top.
    window->findEdit()->setText(QStringLiteral("zone 2"));
    pressKey(window->findEdit(), Qt::Key_Return);
    const QTextCursor first = window->textView()->textCursor();
    // The search ignores case: "zone 2" finds "Zone 2". The first alarm is record 5, which is
    // block 10.
    EXPECT_EQ(first.selectedText(), QStringLiteral("Zone 2"));
    EXPECT_EQ(first.blockNumber(), FIRST_RECORD + 5);
    EXPECT_EQ(window->findStatus()->text(), QStringLiteral("Went on from the top"));

    pressKey(window.get(), Qt::Key_F3);
    EXPECT_EQ(window->textView()->textCursor().blockNumber(), FIRST_RECORD + 15);

    // Twenty alarms in all: the twenty-first F3 is the first one again.
    for (int i = 0; i < 19; ++i)
        pressKey(window.get(), Qt::Key_F3);
    // Return made the first search and F3 the next 20, so this is search 21 over 20 alarms and
    // stands on the first again.
    EXPECT_EQ(window->textView()->textCursor().blockNumber(), FIRST_RECORD + 5);

    window->findEdit()->setText(QStringLiteral("Fire detected"));
    EXPECT_FALSE(window->findNext());
    EXPECT_EQ(window->findStatus()->text(), QStringLiteral("Not found"));
    EXPECT_EQ(window->textView()->textCursor().blockNumber(), FIRST_RECORD + 5);  // left where it was
}

TEST_F(ViewerFollowTest, EscapeLeavesTheFindBarFirstThenClosesTheWindow)
{
    pressKey(window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(window->findEdit()->hasFocus());

    // The first Escape goes to the find field and hides only the bar. The second goes to the text
    // with the bar hidden, and that one closes the window.
    pressKey(window->findEdit(), Qt::Key_Escape);
    EXPECT_FALSE(window->findBar()->isVisible());
    EXPECT_TRUE(window->isVisible());

    pressKey(window->textView(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ViewerFollowTest, FollowingNeverWritesTheLog)
{
    const std::string bytes = readFile(inWork("LOGFILE.DAT"));
    window->follow();
    // A key typed between two calls of follow() must not reach the file by way of the view either.
    pressKey(window->textView(), Qt::Key_X);
    window->follow();
    EXPECT_EQ(readFile(inWork("LOGFILE.DAT")), bytes);
}

struct FailureCase {
    const char* name;
    QStringList arguments;  // "@" stands for the work folder
    const char* told;       // a part of the message
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

// Takes its parameter through WithParamInterface because TempFolderTest is already a test fixture;
// TestWithParam would bring in testing::Test a second time.
class ViewerProgramFailureTest : public TempFolderTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ViewerProgramFailureTest, ToldInAMessageBoxAndEndsWithOne)
{
    // The folder, the FIFO and the huge file are made for every case, whichever one it names. The
    // huge file is one byte past the limit, the smallest size that must be refused. It is first
    // written empty, since resize_file() needs a file that exists.
    std::filesystem::create_directory(inWork("FOLDER.DAT"));
    ASSERT_EQ(::mkfifo(inWork("FIFO.DAT").c_str(), 0600), 0);
    // Sparse: past the limit in size, no room on the disk.
    std::filesystem::resize_file((writeFile(inWork("HUGE.DAT"), ""), inWork("HUGE.DAT")), VIEWER_SIZE_LIMIT + 1);
    QStringList arguments;
    // The work folder is known only when the test runs, so the table holds "@" and a copy of each
    // argument gets the real path.
    for (const QString& argument : GetParam().arguments)
        arguments.append(QString(argument).replace(QLatin1Char('@'), QString::fromStdString(workDir())));

    MessageBoxCatcher catcher;
    const int result = runViewerProgram(arguments);

    EXPECT_EQ(result, 1);
    ASSERT_TRUE(catcher.seen);
    EXPECT_EQ(catcher.icon, QMessageBox::Critical);
    EXPECT_TRUE(catcher.text.contains(QString::fromUtf8(GetParam().told))) << catcher.text.toStdString();
    // Checked in every case, but it matters for MissingFile: trying to open a file must not create
    // it.
    EXPECT_FALSE(fileExists(inWork("MISSING.DAT")));
}

// The expected parts start at the file's name or later, as the folder before it changes from run
// to run. In NoArgument the list holds just the program's name, which stands first as in argv.
INSTANTIATE_TEST_SUITE_P(
    Files, ViewerProgramFailureTest,
    testing::Values(FailureCase{"NoArgument", {QStringLiteral("clookout-viewer")}, "Usage: clookout-viewer FILE"},
                    FailureCase{"MissingFile",
                                {QStringLiteral("clookout-viewer"), QStringLiteral("@/MISSING.DAT")},
                                "MISSING.DAT\": the file does not exist."},
                    FailureCase{"FolderInPlaceOfTheFile",
                                {QStringLiteral("clookout-viewer"), QStringLiteral("@/FOLDER.DAT")},
                                "FOLDER.DAT\": it is a folder, not a file."},
                    // Neither may block the viewer: nobody writes into the FIFO, and
                    // /dev/zero never ends.
                    FailureCase{"FifoInPlaceOfTheFile",
                                {QStringLiteral("clookout-viewer"), QStringLiteral("@/FIFO.DAT")},
                                "FIFO.DAT\": it is not a regular file"},
                    FailureCase{"Device",
                                {QStringLiteral("clookout-viewer"), QStringLiteral("/dev/zero")},
                                "/dev/zero\": it is not a regular file"},
                    FailureCase{"LargerThanTheLimit",
                                {QStringLiteral("clookout-viewer"), QStringLiteral("@/HUGE.DAT")},
                                "bytes it is larger than the 16777216 bytes the viewer shows."}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace

// The text viewer: what it shows of a log file, Reload, Close, and the
// answers it gives for files it cannot show.
#include "tests/support/temp_folder.h"
#include "tests/tools/gui_helpers.h"
#include "tools/viewer/viewer_program.h"
#include "tools/viewer/viewer_text.h"
#include "tools/viewer/viewer_window.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <filesystem>

namespace {

// The first records of a log as the program writes it: CR LF line ends and a
// TAB between the time stamp and the event.
const std::string LOG_BYTES =
    "        Casa Lookout Log File  \r\n\r\n"
    "   Date      Time          Event\r\n\r\n"
    " 03/07/93  21:05:03 \tCasa Lookout started   \r\n";

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString shown;
    friend void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }
};

class ViewerTextTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(ViewerTextTest, ShowsBytesAsLatin1Lines)
{
    EXPECT_EQ(viewerTextFromBytes(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Bytes, ViewerTextTest,
    testing::Values(
        DecodeCase{"CrLfEndsALine", QByteArray("one\r\ntwo\r\n"), QStringLiteral("one\ntwo\n")},
        DecodeCase{"LoneLfAndLoneCrEndLines", QByteArray("a\nb\rc"), QStringLiteral("a\nb\nc")},
        DecodeCase{"CrCrLfIsTwoLineEnds", QByteArray("a\r\r\nb"), QStringLiteral("a\n\nb")},
        DecodeCase{"TabStays", QByteArray(" 21:05:03 \tEvent"), QStringLiteral(" 21:05:03 \tEvent")},
        DecodeCase{"HighBytesAreLatin1", QByteArray("caf\xE9 \xB0" "F"), QString::fromUtf8("caf\u00E9 \u00B0F")},
        DecodeCase{"ControlBytesShowAsReplacement", QByteArray("a\0b\x1A" "c", 5),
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

    void open(ViewerWindow& window)
    {
        QString error;
        ASSERT_TRUE(window.openFile(QString::fromStdString(inWork("LOGFILE.DAT")), &error)) << error.toStdString();
        showActive(&window);
    }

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
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
    EXPECT_EQ(window.textView()->document()->blockCount(), 6); // five lines and the empty one after the last CR LF
    EXPECT_EQ(line(window, 0), QStringLiteral("        Casa Lookout Log File  "));
    EXPECT_EQ(line(window, 4), QStringLiteral(" 03/07/93  21:05:03 \tCasa Lookout started   "));
}

TEST_F(ViewerWindowTest, TypingDoesNotChangeTheText)
{
    ViewerWindow window;
    open(window);
    const QString before = window.textView()->toPlainText();

    window.textView()->setFocus();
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
    ASSERT_EQ(eventColumn, 21);

    QTextCursor lineStart(record);
    QTextCursor eventStart(record);
    eventStart.setPosition(record.position() + eventColumn);
    const qreal shift = view->cursorRect(eventStart).left() - view->cursorRect(lineStart).left();

    // Twenty characters of stamp, then the TAB to column 24.
    const qreal column = QFontMetricsF(view->font()).horizontalAdvance(QLatin1Char(' '));
    EXPECT_NEAR(shift, 24 * column, 1.0);
}

TEST_F(ViewerWindowTest, F5ReloadsWhatTheProgramHasWrittenSince)
{
    ViewerWindow window;
    open(window);
    const std::string grown = LOG_BYTES + " 03/07/93  21:05:04 \tAlarm Zone 2 in alarm  \r\n";
    writeFile(inWork("LOGFILE.DAT"), grown);

    pressKey(&window, Qt::Key_F5);

    EXPECT_EQ(line(window, 5), QStringLiteral(" 03/07/93  21:05:04 \tAlarm Zone 2 in alarm  "));
    EXPECT_EQ(readFile(inWork("LOGFILE.DAT")), grown);
}

TEST_F(ViewerWindowTest, ReloadOfAVanishedFileSaysSoAndKeepsTheText)
{
    ViewerWindow window;
    open(window);
    const QString before = window.textView()->toPlainText();
    std::filesystem::remove(inWork("LOGFILE.DAT"));

    MessageBoxCatcher catcher;
    pressKey(&window, Qt::Key_F5);

    ASSERT_TRUE(catcher.seen);
    EXPECT_TRUE(catcher.text.contains(QStringLiteral("does not exist"))) << catcher.text.toStdString();
    EXPECT_EQ(window.textView()->toPlainText(), before);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(fileExists(inWork("LOGFILE.DAT")));
}

TEST_F(ViewerWindowTest, CtrlWClosesTheWindow)
{
    ViewerWindow window;
    open(window);

    pressKey(&window, Qt::Key_W, Qt::ControlModifier);

    EXPECT_FALSE(window.isVisible());
}

struct FailureCase {
    const char* name;
    QStringList arguments; // "@" stands for the work folder
    const char* told;      // a part of the message
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class ViewerProgramFailureTest : public TempFolderTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ViewerProgramFailureTest, ToldInAMessageBoxAndEndsWithOne)
{
    std::filesystem::create_directory(inWork("FOLDER.DAT"));
    QStringList arguments;
    for (const QString& argument : GetParam().arguments)
        arguments.append(QString(argument).replace(QLatin1Char('@'), QString::fromStdString(workDir())));

    MessageBoxCatcher catcher;
    const int result = runViewerProgram(arguments);

    EXPECT_EQ(result, 1);
    ASSERT_TRUE(catcher.seen);
    EXPECT_EQ(catcher.icon, QMessageBox::Critical);
    EXPECT_TRUE(catcher.text.contains(QString::fromUtf8(GetParam().told))) << catcher.text.toStdString();
    EXPECT_FALSE(fileExists(inWork("MISSING.DAT")));
}

INSTANTIATE_TEST_SUITE_P(Files, ViewerProgramFailureTest,
    testing::Values(
        FailureCase{"NoArgument", {QStringLiteral("clookout-viewer")}, "Usage: clookout-viewer FILE"},
        FailureCase{"MissingFile", {QStringLiteral("clookout-viewer"), QStringLiteral("@/MISSING.DAT")},
                    "MISSING.DAT\": the file does not exist."},
        FailureCase{"FolderInPlaceOfTheFile", {QStringLiteral("clookout-viewer"), QStringLiteral("@/FOLDER.DAT")},
                    "FOLDER.DAT\": it is a folder, not a file."}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace

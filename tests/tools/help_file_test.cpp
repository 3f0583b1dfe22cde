// SPDX-License-Identifier: MIT
// The help file format: topics, the markup inside them, link checks, and the
// operators' help file that ships with the program.
#include "tests/support/temp_folder.h"
#include "tests/tools/gui_helpers.h"
#include "tools/help/help_file.h"
#include "tools/help/help_program.h"

#include <QFile>
#include <QSet>

#include <filesystem>
#include <sys/stat.h>

namespace {

// Two topics to link to: the index and one other.
const QString TWO_TOPICS = QStringLiteral("=== Index\n\n=== Second topic\n");

// Puts the lines under test into topic 0 and adds a second topic behind them, so a link to "Second
// topic" has a target, and that target is number 1 in the expected addresses.
HelpFile withFirstTopic(const QString& lines)
{
    return parseHelpFile(QStringLiteral("=== Index\n") + lines + QStringLiteral("\n=== Second topic\n"));
}

// One piece of markup and the HTML it must become. The name is also the last part of the test's
// name, so it must be unique in the list and hold only letters, digits and underscores.
struct MarkupCase {
    const char* name;
    const char* lines;
    const char* html;  // expected after the topic's heading
    // GoogleTest finds this by its argument type and prints the case's name in reports instead of
    // the raw bytes of the struct.
    friend void PrintTo(const MarkupCase& c, std::ostream* out) { *out << c.name; }
};

class HelpMarkupTest : public testing::TestWithParam<MarkupCase> {};

TEST_P(HelpMarkupTest, BecomesHtml)
{
    const HelpFile file = withFirstTopic(QString::fromUtf8(GetParam().lines));
    // The heading is the same for every case, so it is added here and the table holds only what
    // follows it. The comparison is exact, line breaks included.
    EXPECT_EQ(topicHtml(file, 0), QStringLiteral("<h2>Index</h2>\n") + QString::fromUtf8(GetParam().html));
}

// The cases also fix what happens to unfinished markup: an open bold ends with its paragraph, a
// link to no topic loses its brackets, and a link that is not closed stays as typed. In fixed
// lines only the HTML escapes are applied, and bold and link marks stay as written.
INSTANTIATE_TEST_SUITE_P(
    Lines, HelpMarkupTest,
    testing::Values(
        MarkupCase{"LinesJoinIntoParagraphs", "one\n  two\n\nthree", "<p>one two</p>\n<p>three</p>\n"},
        MarkupCase{"TextIsEscaped", "a < b & \"c\"", "<p>a &lt; b &amp; &quot;c&quot;</p>\n"},
        MarkupCase{"Bold", "**Exit** asks", "<p><b>Exit</b> asks</p>\n"},
        MarkupCase{"UnclosedBoldEndsWithItsBlock", "**open\n\nnext", "<p><b>open</b></p>\n<p>next</p>\n"},
        MarkupCase{"LinkByTitle", "see [[Second topic]].", "<p>see <a href=\"topic:1\">Second topic</a>.</p>\n"},
        MarkupCase{"LinkIgnoresCaseAndBlanks", "[[second   TOPIC]]", "<p><a href=\"topic:1\">second TOPIC</a></p>\n"},
        MarkupCase{"LinkWithOtherWords", "[[Second topic|over there]]", "<p><a href=\"topic:1\">over there</a></p>\n"},
        MarkupCase{"LinkToNoTopicIsPlainText", "[[Nowhere]] and [[x|y", "<p>Nowhere and [[x|y</p>\n"},
        MarkupCase{"Heading", "--- The keys\ntext", "<h3>The keys</h3>\n<p>text</p>\n"},
        MarkupCase{"ListItemsWithContinuation", "- one\n  more\n- two\nafter",
                   "<ul>\n<li>one more</li>\n<li>two</li>\n</ul>\n<p>after</p>\n"},
        MarkupCase{"FixedLinesKeepBlanksAndShowMarkupAsWritten", "| [ Configuration]\n|\n|   a  **b** [[Index]] <c>",
                   "<pre>[ Configuration]\n\n  a  **b** [[Index]] &lt;c&gt;\n</pre>\n"}),
    [](const testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

// The input has Windows line ends and stray blanks in a title, so it also shows that neither
// reaches the parsed titles and lines.
TEST(HelpFileTest, SplitsTopicsAndSkipsTheNotesBeforeTheFirst)
{
    const HelpFile file = parseHelpFile(
        QStringLiteral("Notes for the writer\r\n=== Index\r\n[[Second topic]]\r\n===   Second    topic  \r\nbody\r\n"));

    ASSERT_EQ(file.topics.size(), 2);
    EXPECT_EQ(file.topics.at(0).title, QStringLiteral("Index"));
    EXPECT_EQ(file.topics.at(1).title, QStringLiteral("Second topic"));
    // The empty second line is what follows the last line break of the input; the parser keeps it.
    EXPECT_EQ(file.topics.at(1).lines, QStringList({QStringLiteral("body"), QString()}));
    EXPECT_TRUE(file.problems.isEmpty()) << file.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(topicLinks(file, 0), QList<int>({1}));
}

// Bad input is reported but does not stop the parsing: the repeated title and the bare "===" still
// become topics, which makes four with the two from TWO_TOPICS.
TEST(HelpFileTest, ReportsLinksToNoTopicAndTitlesGivenTwice)
{
    const HelpFile file =
        parseHelpFile(TWO_TOPICS + QStringLiteral("[[Nowhere]]\n| [[Not a link]]\n=== second TOPIC\n===\n"));

    ASSERT_EQ(file.topics.size(), 4);
    EXPECT_EQ(file.indexOf(QStringLiteral("Second topic")), 1);  // the first of the two
    // The link to Nowhere is one problem, and the repeated and the missing title make up the rest.
    // The brackets in the fixed line add none, since they are not a link there.
    EXPECT_EQ(file.problems.size(), 3) << file.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(file.problems.join(QLatin1Char('\n')).contains(QStringLiteral("\"Nowhere\"")));
}

// An address made for a topic must lead back to the same number. A right prefix without a number
// and an address of another kind both give -1, and numbers past either end of the file give a page
// saying so rather than a failed lookup.
TEST(HelpFileTest, AddressesAndTopicsOutsideTheFile)
{
    const HelpFile file = parseHelpFile(TWO_TOPICS);
    EXPECT_EQ(topicFromAddress(topicAddress(1)), 1);
    EXPECT_EQ(topicFromAddress(QStringLiteral("topic:x")), -1);
    EXPECT_EQ(topicFromAddress(QStringLiteral("http://example")), -1);
    EXPECT_TRUE(topicHtml(file, 7).contains(QStringLiteral("No such topic")));
    EXPECT_TRUE(topicHtml(file, -1).contains(QStringLiteral("No such topic")));
}

// `file` is a name inside the working folder and `told` is a part of the message, chosen to start
// with the file name so that the test also proves which file the message is about.
struct LoadFailureCase {
    const char* name;
    const char* file;
    const char* told;
    friend void PrintTo(const LoadFailureCase& c, std::ostream* out) { *out << c.name; }
};

// TempFolderTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second testing::Test base.
class HelpLoadFailureTest : public TempFolderTest, public testing::WithParamInterface<LoadFailureCase> {};

TEST_P(HelpLoadFailureTest, ToldInAMessageBoxAndEndsWithOne)
{
    // Two equals signs do not start a topic, so this file can be read but holds none. All three
    // obstacles are made for each case; the missing file is simply a name that none of them uses.
    writeFile(inWork("NOTOPIC.HLP"), "only notes\n== not a topic\n");
    std::filesystem::create_directory(inWork("FOLDER.HLP"));
    ASSERT_EQ(::mkfifo(inWork("FIFO.HLP").c_str(), 0600), 0);

    // Must exist before the program runs: the call below does not return until its message box is
    // closed, and the catcher's timer, fired from the box's own event loop, is what presses the
    // button.
    MessageBoxCatcher catcher;
    const int result =
        runHelpProgram({QStringLiteral("clookout-help"), QString::fromStdString(inWork(GetParam().file))});

    EXPECT_EQ(result, 1);
    // If the program opened its window instead, the catcher closes it after its limit of looks and
    // `seen` stays false, so the test fails here instead of hanging.
    ASSERT_TRUE(catcher.seen);
    EXPECT_EQ(catcher.caption, QStringLiteral("Help"));
    EXPECT_TRUE(catcher.text.contains(QString::fromUtf8(GetParam().told))) << catcher.text.toStdString();
}

// Each text starts at the file name and runs into the reason, so a message that names the right
// file but gives another reason fails too.
INSTANTIATE_TEST_SUITE_P(
    Files, HelpLoadFailureTest,
    testing::Values(LoadFailureCase{"MissingFile", "CLOOKOUT.HLP", "CLOOKOUT.HLP\": the file does not exist."},
                    LoadFailureCase{"FolderInPlaceOfTheFile", "FOLDER.HLP",
                                    "FOLDER.HLP\": it is a folder, not a file."},
                    LoadFailureCase{"FileWithoutTopics", "NOTOPIC.HLP", "NOTOPIC.HLP\" holds no topics"},
                    // Nobody writes into the FIFO: opening it must not wait for a writer.
                    LoadFailureCase{"FifoInPlaceOfTheFile", "FIFO.HLP", "FIFO.HLP\": it is not a regular file"}),
    [](const testing::TestParamInfo<LoadFailureCase>& info) { return std::string(info.param.name); });

// The list holds only the program's own name, as argv does when no argument is given.
TEST(HelpProgramTest, WithoutAFileNameItSaysHowToCallIt)
{
    MessageBoxCatcher catcher;
    EXPECT_EQ(runHelpProgram({QStringLiteral("clookout-help")}), 1);
    ASSERT_TRUE(catcher.seen);
    EXPECT_TRUE(catcher.text.startsWith(QStringLiteral("Usage: clookout-help FILE")));
}

// A few topics to search and to list A to Z.
const QString SEARCHED =
    QStringLiteral("=== Contents\n"
                   "- [[The log file]]\n"
                   "- [[Zone alarms]]\n"
                   "=== Zone alarms\n"
                   "A zone in alarm turns its lamp red; the **alarm** is written to [[The log file|the log]].\n"
                   "=== The log file\n"
                   "--- Where it is\n"
                   "| LOGFILE.DAT in the working folder\n"
                   "Each alarm, each alarm cleared and each start is one line.\n"
                   "=== About Casa Lookout\n"
                   "The version and the alarm panel's name.\n");

// `found` is the full expected result: an extra topic, a missing one or another order fails the
// case.
struct SearchCase {
    const char* name;
    const char* query;
    QStringList found;  // titles, best first
    friend void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }
};

class HelpSearchTest : public testing::TestWithParam<SearchCase> {};

TEST_P(HelpSearchTest, FindsTopicsHoldingEveryWordBestFirst)
{
    const HelpFile file = parseHelpFile(SEARCHED);
    QStringList titles;
    // The search gives topic numbers; they are turned into titles so that a failure can be read
    // without counting topics.
    for (int topic : searchTopics(file, QString::fromUtf8(GetParam().query)))
        titles.append(file.topics.at(topic).title);
    EXPECT_EQ(titles, GetParam().found);
}

// For "alarm", Zone alarms leads by its title. The log file follows with two mentions in its text;
// Contents and About Casa Lookout have one each and stand in file order. LOGFILE.dat is found
// although it stands in a fixed line, so those lines are searched as well.
INSTANTIATE_TEST_SUITE_P(Queries, HelpSearchTest,
                         testing::Values(
                             // A title that holds the word comes first, then the most mentions.
                             SearchCase{"TitleFirstThenMostMentions",
                                        "alarm",
                                        {"Zone alarms", "The log file", "Contents", "About Casa Lookout"}},
                             SearchCase{"LetterCaseDoesNotMatter", "LOGFILE.dat", {"The log file"}},
                             // "red" stands in "cleared" too, but not at the start of a word.
                             SearchCase{"EveryWordMustBeThereAtTheStartOfAWord", "alarm red", {"Zone alarms"}},
                             SearchCase{"TheStartOfAWordIsEnough", "lamp", {"Zone alarms"}},
                             // Marks are not words: "**" and "[[" find nothing, the words shown for a link do.
                             SearchCase{"MarksAreNotSearched", "**", {}},
                             SearchCase{"LinkWordsAreSearched", "the log", {"The log file", "Zone alarms", "Contents"}},
                             SearchCase{"NothingForNoWords", "   ", {}},
                             SearchCase{"NothingForAWordNowhere", "humidifier", {}}),
                         [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// Sorted under T, "The log file" would still stand between the other two, so it is the letter L,
// not the order, that shows the leading "The" being skipped.
TEST(HelpIndexTest, ListsEveryTopicButTheContentsAToZWithoutALeadingThe)
{
    const HelpFile file = parseHelpFile(SEARCHED);
    QStringList titles;
    QString letters;
    for (int topic : topicsByTitle(file)) {
        titles.append(file.topics.at(topic).title);
        letters += indexLetter(file.topics.at(topic).title);
    }
    EXPECT_EQ(titles, (QStringList{"About Casa Lookout", "The log file", "Zone alarms"}));
    EXPECT_EQ(letters, QStringLiteral("ALZ"));
}

// The operators' help file as it ships.
class ShippedHelpFileTest : public testing::Test {
protected:
    // Reads the file from the source tree, so the tests do not depend on an installed copy or the
    // current folder. A failed assertion here keeps the test's body from running on an empty file.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(loadHelpFile(QStringLiteral(LOOKOUT_SOURCE_DIR "/tools/help/CLOOKOUT.HLP"), &file, &error))
            << error.toStdString();
    }

    // Lines are joined with line breaks, not blanks, so a phrase looked for in this text must
    // stand whole on one line of the help file.
    QString allText() const
    {
        QString text;
        for (const HelpTopic& topic : file.topics)
            text += topic.title + QLatin1Char('\n') + topic.lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        return text;
    }

    HelpFile file;
};

// Walks the links breadth first from topic 0. A topic that no chain of links leads to could be
// found only by searching or through the A to Z list.
TEST_F(ShippedHelpFileTest, EveryLinkLeadsToATopicAndEveryTopicCanBeReachedFromTheIndex)
{
    EXPECT_TRUE(file.problems.isEmpty()) << file.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(file.topics.at(0).title, QStringLiteral("Casa Lookout Help"));

    QSet<int> reached{0};
    QList<int> toVisit{0};
    while (!toVisit.isEmpty()) {
        for (int target : topicLinks(file, toVisit.takeFirst())) {
            // A topic is marked when it is queued, not when it is visited, so topics that link to
            // each other are queued once and the loop ends.
            if (!reached.contains(target)) {
                reached.insert(target);
                toVisit.append(target);
            }
        }
    }
    // Goes through all topics rather than comparing counts, so that each one left out is named in
    // the failure.
    for (int i = 0; i < file.topics.size(); ++i)
        EXPECT_TRUE(reached.contains(i)) << "not reachable from the index: " << file.topics.at(i).title.toStdString();
}

TEST_F(ShippedHelpFileTest, TheIndexListsEveryTopicAndASearchFindsTheLogTopic)
{
    // The one topic left out of the list is the contents page itself.
    EXPECT_EQ(topicsByTitle(file).size(), file.topics.size() - 1);
    const QList<int> found = searchTopics(file, QStringLiteral("LOGFILE.BAK"));
    ASSERT_FALSE(found.isEmpty());
    // If the log topic were renamed, indexOf would give -1, which is not among the results, so the
    // test fails here too.
    EXPECT_TRUE(found.contains(file.indexOf(QStringLiteral("The log file"))));
}

// These phrases are compared exactly, letter case included. Renaming a key, changing a limit or
// breaking one of them over two lines in the help file makes this test fail.
TEST_F(ShippedHelpFileTest, NamesTheFilesKeysAndLimitsOperatorsNeed)
{
    const QString text = allText();
    const char* const needed[] = {
        "LOGFILE.DAT",
        "LOGFILE.BAK",
        "46,080",
        "clookout.ini",
        "~/.config/casa-lookout/",
        "$XDG_CONFIG_HOME",
        "[ Configuration]",
        "sTemper=68",
        "sHumidity=50",
        "cTemper=0",
        "cHumidity=0",
        "alarm1Set=0",
        "alarm2Set=0",
        "alarm3Set=0",
        "alarm4Set=0",
        "alarm1Delay=0",
        "alarm2Delay=0",
        "alarm3Delay=0",
        "alarm4Delay=0",
        "audibleon=0",
        "[intl]",
        "iDate",
        "iTime",
        "sDate",
        "sTime",
        "s1159",
        "s2359",
        "30 seconds",
        "50 to 90",
        "20 to 70",
        "View Log",
        "View Settings",
        "Exit",
        "Set Alarms",
        "Set Temperature",
        "Set Humidity",
        "Contents",
        "About",
        "Fire Detected",
        "Audible Enabled",
        "Audible Disabled",
        "Humidification",
        "Heating",
        "Cooling",
    };
    // EXPECT rather than ASSERT, so one run reports all the missing phrases.
    for (const char* phrase : needed)
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << "missing: " << phrase;

    // Every event the log can hold is listed.
    const char* const events[] = {
        "Casa Lookout started", "Casa Lookout stopped",    "Interface Unit Alert", "Panic Alarm Tripped",
        "Fire Alarm Detected",  "Fire Alarm Acknowledged", "Fire Alarm Cleared",   "Alarm Zone 1 in alarm",
        "Alarm Zone 1 cleared", "Heating unit started",    "Cooling unit started", "Temperature normal",
        "Humidifier on",        "Humidifier off",
    };
    // Checked before use, because at() with -1 would stop the whole test program instead of
    // failing this test.
    const int logTopic = file.indexOf(QStringLiteral("The log file"));
    ASSERT_GE(logTopic, 0);
    // Only this topic's lines are searched, so an event mentioned elsewhere in the help does not
    // count as listed.
    const QString logText = file.topics.at(logTopic).lines.join(QLatin1Char('\n'));
    for (const char* event : events)
        EXPECT_TRUE(logText.contains(QString::fromUtf8(event))) << "event not listed: " << event;
}

}  // namespace

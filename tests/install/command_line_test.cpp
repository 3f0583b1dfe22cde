// SPDX-License-Identifier: MIT
// --help and --version answer and end with 0, anything else is refused with
// exit code 2; the real programs do so with no display, in folders that stay
// empty (no lock, no log, no settings).
#include "platform/command_line.h"
#include "platform/display/display_hints.h"
#include "tests/support/temp_folder.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using commandline::Action;

// Two tables of cases drive two suites: one calls commandline::parse() directly, the other starts
// the built programs in a bare environment and compares exit code, output and the folders they
// leave. The tests after them run the main program and hold its help and error texts against the
// manual page, the README, the help file and the service's page, so that wording kept in several
// places stays alike. Two small parsers bring the manual's synopsis and the usage lines to the
// same plain strings before they are compared. Programs come from the build folder and documents
// from the source folder, so the programs must be built first.
struct ParseCase {
    // Becomes part of the test's name through the generator below, so it has to be unique in its
    // table and made of letters and digits.
    const char* name;
    std::vector<std::string> arguments;
    // The number of files the program accepts; with 0 the first file is already refused.
    std::size_t maxFiles;
    Action action;
    // The argument that was turned down, or "" when there is none. An empty argument can itself be
    // refused, as in EmptyArgumentIsAFile, so only the action tells the two apart.
    const char* refused;
    // This and the lists below have defaults, so that short cases can leave them out. They are
    // given by position: a case with switches but no files writes {} here first.
    std::vector<std::string> files = {};
    std::vector<std::string> flagsTaken = {};  // the switches the program takes
    std::vector<std::string> flags = {};       // those given
};

// GoogleTest finds this overload through the type's namespace, so it must stay beside the struct.
// A failure then shows the case's name instead of the object's bytes.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.name;
}

class CommandLineParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, ActionAndRefusedArgument)
{
    const ParseCase& c = GetParam();
    const commandline::Parsed parsed = commandline::parse(c.arguments, c.maxFiles, c.flagsTaken);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.refused, c.refused);
    // After Help or Refuse, nothing is promised about the files and switches gathered so far, so
    // they are compared for Run alone.
    if (parsed.action == Action::Run) {
        EXPECT_EQ(parsed.files, c.files);
        EXPECT_EQ(parsed.flags, c.flags);
    }
}

// The cases fix how arguments are judged. The refused one is the first that cannot stand: with
// room for one file, {"a", "b"} names b, and --version after --help is refused as a second answer.
// After the first "--" whatever follows is a file, even another "--", and it still counts against
// the limit. A switch must match a taken one exactly, so --quiet=1 is refused where --quiet is
// taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineParse,
    testing::Values(
        ParseCase{"NothingRuns", {}, 0, Action::Run, ""}, ParseCase{"Help", {"--help"}, 0, Action::Help, ""},
        ParseCase{"Version", {"--version"}, 0, Action::Version, ""},
        ParseCase{"UnknownOption", {"--verbose"}, 0, Action::Refuse, "--verbose"},
        ParseCase{"ShortOption", {"-h"}, 0, Action::Refuse, "-h"},
        ParseCase{"QtOption", {"-platform", "offscreen"}, 0, Action::Refuse, "-platform"},
        ParseCase{"FileWhereNoneIsTaken", {"LOGFILE.DAT"}, 0, Action::Refuse, "LOGFILE.DAT"},
        ParseCase{"BothAnswers", {"--help", "--version"}, 0, Action::Refuse, "--version"},
        ParseCase{"OneFile", {"LOGFILE.DAT"}, 1, Action::Run, "", {"LOGFILE.DAT"}},
        ParseCase{"TwoFiles", {"a", "b"}, 1, Action::Refuse, "b"},
        ParseCase{"HelpBesideAFile", {"LOGFILE.DAT", "--help"}, 1, Action::Help, ""},
        ParseCase{"UnknownBesideAFile", {"LOGFILE.DAT", "--x"}, 1, Action::Refuse, "--x"},
        ParseCase{"DashIsAFile", {"-"}, 1, Action::Run, "", {"-"}},
        ParseCase{"AfterDoubleDashAFile", {"--", "--help"}, 1, Action::Run, "", {"--help"}},
        ParseCase{"QtOptionAfterDoubleDashAFile", {"--", "-style"}, 1, Action::Run, "", {"-style"}},
        ParseCase{"DoubleDashAfterDoubleDashAFile", {"--", "--"}, 1, Action::Run, "", {"--"}},
        ParseCase{"DoubleDashStillCountsFiles", {"--", "a", "b"}, 1, Action::Refuse, "b"},
        ParseCase{"EmptyArgumentIsAFile", {""}, 0, Action::Refuse, ""},
        ParseCase{"SwitchTaken", {"--quiet"}, 0, Action::Run, "", {}, {"--quiet"}, {"--quiet"}},
        ParseCase{
            "SwitchGivenTwiceCountsOnce", {"--quiet", "--quiet"}, 0, Action::Run, "", {}, {"--quiet"}, {"--quiet"}},
        ParseCase{"SwitchNotTaken", {"--quiet"}, 0, Action::Refuse, "--quiet", {}, {"--loud"}},
        ParseCase{"SwitchBesideHelp", {"--quiet", "--help"}, 0, Action::Help, "", {}, {"--quiet"}},
        ParseCase{"SwitchBesideAFile", {"a", "--quiet"}, 1, Action::Run, "", {"a"}, {"--quiet"}, {"--quiet"}},
        ParseCase{"SwitchAfterDoubleDashAFile", {"--", "--quiet"}, 1, Action::Run, "", {"--quiet"}, {"--quiet"}, {}},
        ParseCase{"SwitchDoesNotTakeAValue", {"--quiet=1"}, 0, Action::Refuse, "--quiet=1", {}, {"--quiet"}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

struct RunCase {
    const char* name;
    const char* program;  // relative to the build folder
    QStringList arguments;
    // The cases use 0 for an answer, 2 for a refused argument and 3 when no display could be had.
    int exitCode;
    const char* out;               // the start of the standard output ("" for none)
    const char* err;               // a part of the standard error ("" for none)
    QStringList environment = {};  // NAME=value besides the bare environment
};

void PrintTo(const RunCase& c, std::ostream* out)
{
    *out << c.name;
}

// TempFolderTest already brings testing::Test, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class CommandLineRun : public TempFolderTest, public testing::WithParamInterface<RunCase> {};

TEST_P(CommandLineRun, AnswersWithoutADisplayAndTouchesNoFile)
{
    const RunCase& c = GetParam();
    // Home, runtime and working folder are kept apart, so that a stray file shows up under the
    // folder it was written to.
    const std::string home = workDir() + "/home";
    const std::string runtime = workDir() + "/runtime";
    const std::string start = workDir() + "/start";
    for (const std::string& folder : {home, runtime, start})
        fs::create_directories(folder);

    // No display and no platform plugin chosen: a QApplication would fail.
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("HOME", QString::fromStdString(home));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    // Placed under home, so that settings written there are caught by the check of home. The
    // folder is not made beforehand, because home would then no longer be empty.
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/.config"));
    // A fixed locale keeps the compared texts from depending on the tester's language.
    environment.insert("LC_ALL", "C.UTF-8");
    // The sanitized build's settings (its leak suppressions) are the test
    // run's own, not the desktop's.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name))
            environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    // Added last, so a case can replace a value set above. The split is at the first '=':
    // DISPLAY=:1999 gives the name DISPLAY and the value :1999, and a value may hold further '='
    // signs.
    for (const QString& setting : c.environment)
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(start));
    process.start(QStringLiteral(LOOKOUT_BINARY_DIR "/") + c.program, c.arguments);
    // A program that did open a window would wait for its user, so the time limit is what ends
    // such a run. A program that could not be started fails here as well.
    ASSERT_TRUE(process.waitForFinished(20000)) << "still running";
    // The exit code means something only after a normal end; an abort shows up here.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exitCode);
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string err = process.readAllStandardError().toStdString();
    // rfind() from position 0 asks whether the output starts with the text. An empty text would
    // match any output, so it gets a branch of its own that demands silence; the standard error
    // below is handled the same way.
    if (*c.out)
        EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
    else
        EXPECT_EQ(out, "");
    if (*c.err)
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
    else
        EXPECT_EQ(err, "");
    // Asked after the program has ended, when whatever it wrote is in place.
    for (const std::string& folder : {home, runtime, start})
        EXPECT_TRUE(fs::is_empty(folder)) << folder << " was written to";
}

// Answers are expected on the standard output and refusals on the standard error, with the other
// stream empty. The files named here do not exist in the working folder: --version beside one
// still answers, and without a display the tools speak of the display and not of the absent file.
// LOOKOUT_VERSION is joined to the neighbouring literals, so a new version needs no change here.
INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLineRun,
    testing::Values(
        RunCase{"ProgramHelp",
                "clookout",
                {"--help"},
                0,
                "Usage: clookout [--help | --version | --unattended-start]\n"
                "       clookout --service [FOLDER]\n",
                ""},
        RunCase{"ProgramHelpBesideTheStartSwitch",
                "clookout",
                {"--unattended-start", "--help"},
                0,
                "Usage: clookout [--help | --version | --unattended-start]\n"
                "       clookout --service [FOLDER]\n",
                ""},
        RunCase{"ProgramVersion", "clookout", {"--version"}, 0, "clookout (Casa Lookout) " LOOKOUT_VERSION "\n", ""},
        RunCase{"ProgramUnknownOption",
                "clookout",
                {"--bogus"},
                2,
                "",
                "clookout: unexpected argument '--bogus'\n"
                "Usage: clookout [--help | --version | --unattended-start]\n"
                "       clookout --service [FOLDER]\n"},
        RunCase{"ProgramTakesNoFile", "clookout", {"LOGFILE.DAT"}, 2, "", "unexpected argument 'LOGFILE.DAT'"},
        RunCase{"ViewerHelp",
                "tools/clookout-viewer",
                {"--help"},
                0,
                "Usage: clookout-viewer [--help | --version] FILE\n",
                ""},
        RunCase{"ViewerVersion",
                "tools/clookout-viewer",
                {"--version"},
                0,
                "clookout-viewer (Casa Lookout) " LOOKOUT_VERSION "\n",
                ""},
        RunCase{"ViewerTwoFiles", "tools/clookout-viewer", {"a", "b"}, 2, "", "unexpected argument 'b'"},
        RunCase{"ViewerUnknownOption",
                "tools/clookout-viewer",
                {"-x", "LOGFILE.DAT"},
                2,
                "",
                "clookout-viewer: unexpected argument '-x'"},
        RunCase{"HelpViewerHelp",
                "tools/clookout-help",
                {"--help"},
                0,
                "Usage: clookout-help [--help | --version] FILE\n",
                ""},
        RunCase{"HelpViewerVersion",
                "tools/clookout-help",
                {"CLOOKOUT.HLP", "--version"},
                0,
                "clookout-help (Casa Lookout) " LOOKOUT_VERSION "\n",
                ""},
        RunCase{"HelpViewerUnknownOption",
                "tools/clookout-help",
                {"--index", "CLOOKOUT.HLP"},
                2,
                "",
                "Try 'clookout-help --help' for more."},
        RunCase{"HistoryHelp",
                "tools/clookout-history",
                {"--help"},
                0,
                "Usage: clookout-history [--help | --version] [FILE]\n",
                ""},
        RunCase{"HistoryVersion",
                "tools/clookout-history",
                {"--version"},
                0,
                "clookout-history (Casa Lookout) " LOOKOUT_VERSION "\n",
                ""},
        RunCase{"HistoryTwoFiles", "tools/clookout-history", {"a", "b"}, 2, "", "unexpected argument 'b'"},
        // Started with no display, each says so and how to give it one, and
        // ends with its code instead of Qt's abort.
        RunCase{"ProgramWithoutDisplay",
                "clookout",
                {},
                3,
                "",
                "clookout: no display to open its window on (DISPLAY is not set; WAYLAND_DISPLAY is not set).\n"
                "Casa Lookout's window opens in a desktop session.  Where there is no display\n"
                "the house is watched by the service, with no display at all:\n"
                "    clookout --service\n"
                "(or for good: systemctl --user enable --now casa-lookout.service), or by the\n"
                "window on a virtual display of its own:\n"
                "    xvfb-run -a clookout --unattended-start\n"
                "('make run' in its source folder does the same when there is no display).\n"},
        RunCase{"ProgramWithDisplaysThatDoNotAnswer",
                "clookout",
                {},
                3,
                "",
                "(DISPLAY=:1999 does not answer; WAYLAND_DISPLAY=lookout-none does not answer)",
                {"DISPLAY=:1999", "WAYLAND_DISPLAY=lookout-none"}},
        RunCase{"ProgramOnAChosenXThatDoesNotAnswer",
                "clookout",
                {},
                3,
                "",
                "(QT_QPA_PLATFORM=xcb names no display that answers)",
                {"QT_QPA_PLATFORM=xcb"}},
        // The tools are not on the PATH once installed: each says where it
        // is opened from.
        RunCase{"ViewerWithoutDisplay",
                "tools/clookout-viewer",
                {"LOGFILE.DAT"},
                3,
                "",
                "clookout-viewer: no display to open its window on (DISPLAY is not set; WAYLAND_DISPLAY is not set).\n"
                "The log viewer opens in a desktop session, from Casa Lookout's Main, View Log.\n"},
        RunCase{"HistoryWithoutDisplay",
                "tools/clookout-history",
                {"history.sqlite"},
                3,
                "",
                "clookout-history: no display to open its window on (DISPLAY is not set; WAYLAND_DISPLAY is not "
                "set).\n"
                "The house's history is drawn in a desktop session: choose House History in\n"
                "the desktop menu's entry of Casa Lookout, or start 'casa-lookout --history'.\n"},
        RunCase{"HelpViewerWithoutDisplay",
                "tools/clookout-help",
                {"CLOOKOUT.HLP"},
                3,
                "",
                "clookout-help: no display to open its window on (DISPLAY is not set; WAYLAND_DISPLAY is not set).\n"
                "The help viewer opens in a desktop session, from Casa Lookout's Help, Contents.\n"}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// Every file the program keeps is named where an operator looks first: its
// --help and its manual page.  A file added beside the log without a word
// there is a file the operator finds and cannot place.
TEST(ProgramFiles, HelpAndManualNameEveryFileTheProgramKeeps)
{
    QProcess process;
    // Run in the tester's own environment, which is enough because --help answers with or without
    // a display.
    process.start(QStringLiteral(LOOKOUT_BINARY_DIR "/clookout"), {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(20000)) << "still running";
    const std::string help = process.readAllStandardOutput().toStdString();
    std::ifstream manualFile(LOOKOUT_SOURCE_DIR "/packaging/man/clookout.1.in");
    ASSERT_TRUE(manualFile) << "no manual page";
    // The manual's file names: its lines in italics (.I).
    std::string manual;
    // The blank after .I matters: lines of other macros such as .IR are left out, and so is a name
    // that stands only in running text. The line break keeps neighbouring names from running
    // together.
    for (std::string line; std::getline(manualFile, line);)
        if (line.rfind(".I ", 0) == 0)
            manual += line + "\n";

    // A newly kept file is looked for only once its name is added to this list. The checks do not
    // stop at the first miss, so one run names all that are absent.
    for (const char* file : {"LOGFILE.DAT", "LOGFILE.BAK", "history.sqlite", "clookout.ini", "win.ini"}) {
        EXPECT_NE(help.find(file), std::string::npos) << file << " is not in --help:\n" << help;
        EXPECT_NE(manual.find(file), std::string::npos) << file << " is not among the manual's files";
    }
}

// The forms of a command line in a manual page's synopsis, as they read: a
// form ends at .br; .B joins its words with spaces, the alternating macros
// (.RB, .RI, ...) without; escaped hyphens plain.
std::vector<std::string> synopsisForms(const std::string& manual)
{
    // Two lines, .B clookout \-\-service and .RI [ FOLDER ], become "clookout --service" and
    // "[FOLDER]", and then the one form "clookout --service [FOLDER]".
    std::vector<std::string> forms;
    std::istringstream lines(manual);
    bool inSynopsis = false;
    std::string form;
    for (std::string line; std::getline(lines, line);) {
        // A section heading switches the collecting on or off, so what follows the synopsis is
        // passed over.
        if (line.rfind(".SH", 0) == 0) {
            inSynopsis = line == ".SH SYNOPSIS";
            continue;
        }
        if (!inSynopsis)
            continue;
        if (line == ".br") {
            forms.push_back(form);
            form.clear();
            continue;
        }
        // The first word is taken as the macro whatever it is, so a synopsis line has to begin
        // with one; text without a macro would lose its first word.
        const std::string macro = line.substr(0, line.find(' '));
        std::vector<std::string> words;
        for (std::size_t at = macro.size(); at < line.size();) {
            if (line[at] == ' ') {
                ++at;
            } else if (line[at] == '"') {
                // A quoted argument stays one word with its blanks: "a b" gives a b, without the
                // quotes.
                const std::size_t end = line.find('"', at + 1);
                words.push_back(line.substr(at + 1, end - at - 1));
                at = end + 1;
            } else {
                // The last word has no blank after it; find() then gives npos, which min() turns
                // into the line's end.
                const std::size_t end = std::min(line.find(' ', at), line.size());
                words.push_back(line.substr(at, end - at));
                at = end;
            }
        }
        std::string text;
        // The macro's length decides: .B has two characters and gets blanks between its words, .RB
        // has three and gets none.
        for (const std::string& word : words)
            text += (text.empty() || macro.size() > 2 ? "" : " ") + word;
        form += (form.empty() ? "" : " ") + text;
    }
    // The last form has no .br after it, so it is still waiting here.
    if (!form.empty())
        forms.push_back(form);
    // Only the backslash is erased, so \-\-help becomes --help. Each pass removes one, and the
    // search ends when none is left.
    for (std::string& each : forms)
        for (std::string::size_type at; (at = each.find("\\-")) != std::string::npos;)
            each.erase(at, 1);
    return forms;
}

// The forms a --help gives: its usage line and the lines standing under it.
std::vector<std::string> usageForms(const std::string& help)
{
    std::vector<std::string> forms;
    std::istringstream lines(help);
    std::string line;
    // Text that does not start with a usage line gives no forms, so the comparison in the test
    // fails and prints the text.
    if (!std::getline(lines, line) || line.rfind("Usage: ", 0) != 0)
        return forms;
    // Seven characters is the length of "Usage: ", and the further forms are indented by as much.
    forms.push_back(line.substr(7));
    // A further form has seven blanks and then a character that is not blank. An empty line, a
    // deeper indent or a shorter one ends the list; the size is tested before line[7] is read.
    while (std::getline(lines, line) && line.rfind("       ", 0) == 0 && line.size() > 7 && line[7] != ' ')
        forms.push_back(line.substr(7));
    return forms;
}

// ASSERT macros need a function returning void, so a timeout is returned as text instead. That
// text holds no usage line, and the caller's comparison fails on it.
std::string helpOf(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(LOOKOUT_BINARY_DIR "/clookout"), arguments);
    if (!process.waitForFinished(20000))
        return "still running";
    return process.readAllStandardOutput().toStdString();
}

// The program's usage names every form its manual page's synopsis gives it,
// the service's among them, as the service's own --help and its page in the
// documentation write it.
using ProgramUsage = TempFolderTest;

TEST_F(ProgramUsage, HelpManualAndServiceGiveTheSameForms)
{
    std::vector<std::string> manual;
    // The blank after the name leaves out forms of programs whose names merely begin alike, such
    // as clookout-viewer.
    for (const std::string& form : synopsisForms(readFile(LOOKOUT_SOURCE_DIR "/packaging/man/clookout.1.in")))
        if (form.rfind("clookout ", 0) == 0)
            manual.push_back(form);
    const std::vector<std::string> expected = {"clookout [--help | --version | --unattended-start]",
                                               "clookout --service [FOLDER]"};
    // The manual is held against fixed forms first. Without this, a manual and a --help that both
    // gave no forms would count as equal.
    EXPECT_EQ(manual, expected);
    const std::string help = helpOf({QStringLiteral("--help")});
    EXPECT_EQ(usageForms(help), manual) << help;
    const std::string service = helpOf({QStringLiteral("--service"), QStringLiteral("--help")});
    // The service's help may give its own form and no other.
    EXPECT_EQ(usageForms(service), std::vector<std::string>{"clookout --service [FOLDER]"}) << service;
    // The backticks are part of the search, so the page has to show the form as code.
    EXPECT_NE(readFile(LOOKOUT_SOURCE_DIR "/docs/service.md").find("`clookout --service [FOLDER]`"), std::string::npos);
}

// What monitors where there is no display is said alike wherever the operator
// looks: the no-display message and --help (which share it), the manual
// page, the README and the help file.  Only commands that are on the PATH
// once installed are named.
using NoDisplayHints = TempFolderTest;

TEST_F(NoDisplayHints, EveryPlaceNamesTheSameCommandThatMonitors)
{
    // The wording comes from a macro, so a change there fails this test until the documents
    // follow.
    const std::string command = LOOKOUT_MONITOR_COMMAND;
    QProcess help;
    help.start(QStringLiteral(LOOKOUT_BINARY_DIR "/clookout"), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(20000)) << "still running";
    QProcess message;
    // The message is given only where no display answers, so the environment handed over names
    // none.
    message.setProcessEnvironment(QProcessEnvironment());
    message.start(QStringLiteral(LOOKOUT_BINARY_DIR "/clookout"), {});
    ASSERT_TRUE(message.waitForFinished(20000)) << "still running";
    // The manual's text as it reads: its escaped hyphens plain.
    std::string manual = readFile(LOOKOUT_SOURCE_DIR "/packaging/man/clookout.1.in");
    for (std::string::size_type at; (at = manual.find("\\-")) != std::string::npos;)
        manual.erase(at, 1);
    // The program's texts are taken from different streams: --help answers on the standard output,
    // the message goes to the standard error.
    const std::pair<const char*, std::string> places[] = {
        {"--help", help.readAllStandardOutput().toStdString()},
        {"the no-display message", message.readAllStandardError().toStdString()},
        {"the manual page", manual},
        {"the README", readFile(LOOKOUT_SOURCE_DIR "/README.md")},
        {"the help file", readFile(LOOKOUT_SOURCE_DIR "/tools/help/CLOOKOUT.HLP")},
    };
    // The loop goes on after a miss, and the place's name in the output tells which text has to be
    // mended.
    for (const auto& [place, text] : places) {
        EXPECT_NE(text.find(command), std::string::npos) << place << " does not name " << command << ":\n" << text;

        // The character after the name decides. A line's end or a quote means a start without
        // --unattended-start, and a hyphen means a tool such as clookout-viewer; the blank before
        // --unattended-start passes all three checks.
        EXPECT_EQ(text.find("xvfb-run -a clookout\n"), std::string::npos) << place << " names a start that waits";
        EXPECT_EQ(text.find("xvfb-run -a clookout'"), std::string::npos) << place << " names a start that waits";
        EXPECT_EQ(text.find("xvfb-run -a clookout-"), std::string::npos) << place << " names a tool off the PATH";
    }
}

// And the service, which watches with no display at all, is named beside it.
TEST_F(NoDisplayHints, EveryPlaceNamesTheServiceThatWatchesWithNoDisplay)
{
    // The texts are gathered anew, because a test cannot count on another having run before it.
    QProcess help;
    help.start(QStringLiteral(LOOKOUT_BINARY_DIR "/clookout"), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(20000)) << "still running";
    QProcess message;
    message.setProcessEnvironment(QProcessEnvironment());
    message.start(QStringLiteral(LOOKOUT_BINARY_DIR "/clookout"), {});
    ASSERT_TRUE(message.waitForFinished(20000)) << "still running";
    std::string manual = readFile(LOOKOUT_SOURCE_DIR "/packaging/man/clookout.1.in");
    // The manual writes its hyphens as \-, so a command with hyphens would not be found until the
    // backslashes are gone.
    for (std::string::size_type at; (at = manual.find("\\-")) != std::string::npos;)
        manual.erase(at, 1);
    const std::pair<const char*, std::string> places[] = {
        {"--help", help.readAllStandardOutput().toStdString()},
        {"the no-display message", message.readAllStandardError().toStdString()},
        {"the manual page", manual},
        {"the README", readFile(LOOKOUT_SOURCE_DIR "/README.md")},
        {"the help file", readFile(LOOKOUT_SOURCE_DIR "/tools/help/CLOOKOUT.HLP")},
    };
    // Checked apart from the monitoring command, so that a failure tells which of the two a place
    // leaves out.
    for (const auto& [place, text] : places)
        EXPECT_NE(text.find(LOOKOUT_SERVICE_COMMAND), std::string::npos)
            << place << " does not name " << LOOKOUT_SERVICE_COMMAND << ":\n"
            << text;
}

}  // namespace

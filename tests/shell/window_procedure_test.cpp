// SPDX-License-Identifier: MIT
// The main window procedure and the entry point, call by call, on the
// scripted host.
#include "core/monitor_state.h"
#include "platform/program.h"
#include "platform/scripted_host.h"
#include "shell/application.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using scripted::MAIN_WINDOW;

// Drives the main window procedure and WinMain directly against a scripted host, which records
// calls as text and plays back message box answers. The WindowProcedure fixture lays out a log and
// settings, then sends WM_CREATE; its tests send further messages and compare the recorded calls,
// the log's events, the saved settings and the global state. Answers must be set before the
// message that asks for them, and old calls cleared before new ones are counted. The EntryPoint
// tests leave the start to WinMain.
const std::string LOG_HEADER = "        Casa Lookout Log File  \r\n\r\n   Date      Time          Event\r\n\r\n";

class WindowProcedure : public TempFolderTest {
protected:
    // The folder comes first, as the log and settings are written into it, and both must be there
    // before WM_CREATE, whose start sequence reads them.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        scripted::reset();
        writeFile(inWork("LOGFILE.DAT"), LOG_HEADER);
        writeFile(inConfig("clookout.ini"), "[ Configuration]\r\nsTemper=72\r\n");
        // WinMain does not run here, so the globals are set by hand. They show up in the expected
        // calls: in DialogBox(1,"SETUP",256) the 1 is appInstance and the 256 the main window.
        mainWindow = MAIN_WINDOW;
        appInstance = 1;
        WNDPROC(MAIN_WINDOW, WM_CREATE, 0, 0);
        // Drops what creation recorded, so that a test sees the calls of its own messages.
        scripted::clearCalls();
    }

    // The event texts of the log's records.
    std::vector<std::string> events() const
    {
        std::vector<std::string> found;
        const std::string bytes = readFile(inWork("LOGFILE.DAT"));
        // The header takes 71 bytes and a record 46, with 23 characters of text from offset 21. A
        // log of 163 bytes gives records at 71 and 117; a cut-off record at the end is passed
        // over.
        for (std::size_t at = 71; at + 46 <= bytes.size(); at += 46)
            found.push_back(bytes.substr(at + 21, 23));
        return found;
    }

    // The recorded calls among the given names, in order.
    static std::vector<std::string> callsAmong(const std::vector<std::string>& names)
    {
        std::vector<std::string> picked;
        for (const auto& call : scripted::calls())
            for (const auto& name : names)
                if (call.name == name)
                    picked.push_back(call.text);
        return picked;
    }
};

TEST_F(WindowProcedure, CreationRanTheStartSequence)
{
    // SetUp already sent WM_CREATE, so this test just looks at what it left: one record, the 72
    // from the settings file and the 70 from the poll.
    EXPECT_EQ(events(), std::vector<std::string>{"Casa Lookout started   "});
    EXPECT_STREQ(monitorState.setTemperature, "72");
    EXPECT_STREQ(monitorState.currentTemperature, "70");  // the first poll
}

TEST_F(WindowProcedure, CloseKillsTheTimerDestroysTheWindowThenStopsWithoutAnOwner)
{
    std::remove("LOGFILE.DAT");  // the stop record finds the log missing: its box has no owner
    EXPECT_EQ(WNDPROC(MAIN_WINDOW, WM_CLOSE, 0, 0), 0);
    // The order matters: the window is gone before the stop record is tried, which is why the box
    // has owner 0 and not 256.
    EXPECT_EQ(
        callsAmong({"KillTimer", "DestroyWindow", "MessageBox", "PostQuitMessage"}),
        (std::vector<std::string>{"KillTimer(256,1000)", "DestroyWindow(256)",
                                  "MessageBox(0,\"Logfile.dat not found. New Logfile created.\",\"File Error\",0x30)",
                                  "PostQuitMessage(0)"}));
    EXPECT_EQ(mainWindow, 0);
    // SetUp's settings file has no audibleon line, so finding one shows that the settings were
    // written.
    EXPECT_NE(readFile(inConfig("clookout.ini")).find("audibleon=0"), std::string::npos);

    // A second close, now that the window is no longer the main window, does nothing.
    scripted::clearCalls();
    EXPECT_EQ(WNDPROC(MAIN_WINDOW, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(scripted::calls().empty());
}

TEST_F(WindowProcedure, ExitAskedAndAnsweredNoChangesNothing)
{
    scripted::setMessageBoxAnswers({IDNO});
    EXPECT_EQ(WNDPROC(MAIN_WINDOW, WM_COMMAND, IDM_EXIT, 0), 0);
    // The names looked for include the calls a stop would make, so a list holding just the box
    // shows that none of them happened.
    EXPECT_EQ(callsAmong({"MessageBox", "PostMessage", "KillTimer", "DestroyWindow"}),
              std::vector<std::string>{
                  "MessageBox(256,\"Are you sure you wish to exit Casa Lookout ?\",\"Casa Lookout Exit\",0x14)"});
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(mainWindow, MAIN_WINDOW);
}

TEST_F(WindowProcedure, ExitAnsweredYesStopsAndPostsQuitLeavingWindowAndTimer)
{
    scripted::setMessageBoxAnswers({IDYES});
    WNDPROC(MAIN_WINDOW, WM_COMMAND, IDM_EXIT, 0);
    // KillTimer and DestroyWindow are among the names asked for, so the single PostMessage also
    // proves the window and timer were left alone.
    EXPECT_EQ(callsAmong({"PostMessage", "KillTimer", "DestroyWindow"}),
              std::vector<std::string>{"PostMessage(256,0x12,0,0)"});
    EXPECT_EQ(events(), (std::vector<std::string>{"Casa Lookout started   ", "Casa Lookout stopped   "}));
    EXPECT_EQ(mainWindow, MAIN_WINDOW);
}

TEST_F(WindowProcedure, EachMenuCommandDoesItsOneThing)
{
    const struct {
        UINT command;
        const char* call;
    } commands[] = {
        {IDM_VIEWLOG, "WinExec(\"Notepad logfile.dat\",5)"}, {IDM_VIEWSETTINGS, "DialogBox(1,\"SETUP\",256)"},
        {IDM_SETALARM, "DialogBox(1,\"SETALARM\",256)"},     {IDM_SETTEMP, "DialogBox(1,\"SETTEMP\",256)"},
        {IDM_SETHUMID, "DialogBox(1,\"SETHUMID\",256)"},     {IDM_HELPINDEX, "WinHelp(256,\"CLOOKOUT.HLP\",3,0)"},
        {IDM_ABOUT, "DialogBox(1,\"MABOUT\",256)"},
    };
    for (const auto& c : commands) {
        scripted::clearCalls();
        EXPECT_EQ(WNDPROC(MAIN_WINDOW, WM_COMMAND, c.command, 0), 0);
        // DefWindowProc is in the filter so that a command which is handled and also passed on
        // fails here.
        EXPECT_EQ(callsAmong({"WinExec", "DialogBox", "WinHelp", "DefWindowProc"}), std::vector<std::string>{c.call})
            << c.command;
    }
    // A command that is not on the menu goes to the default procedure.
    scripted::clearCalls();
    WNDPROC(MAIN_WINDOW, WM_COMMAND, 4000, 7);
    // Both parameters must arrive unchanged: 4000 as the command and 7 after it.
    EXPECT_EQ(callsAmong({"DefWindowProc"}), std::vector<std::string>{"DefWindowProc(256,0x111,4000,7)"});
}

TEST_F(WindowProcedure, PaintValidatesAndDrawsThePanelThroughItsOwnContext)
{
    WNDPROC(MAIN_WINDOW, WM_PAINT, 0, 0);
    const auto calls = scripted::callTexts();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "BeginPaint(256)");
    // The panel takes a context from GetDC although BeginPaint has supplied one; BeginPaint and
    // EndPaint still frame the work, as they mark the window as painted.
    EXPECT_EQ(calls[1], "GetDC(256)");
    EXPECT_EQ(calls.back(), "EndPaint(256)");
    EXPECT_EQ(scripted::callTexts("DrawText").size(), 0u);  // the date line waits for the tick
}

TEST_F(WindowProcedure, TimerRunsATickAndWinIniChangeRedrawsTheLineInTheNewConventions)
{
    WNDPROC(MAIN_WINDOW, WM_TIMER, 1000, 0);
    ASSERT_EQ(scripted::callTexts("DrawText").size(), 1u);
    // The recorded text stands in quotes, so an M, a space and the closing quote match a line
    // ending in "AM " or "PM ".
    EXPECT_NE(scripted::callTexts("DrawText")[0].find("M \""), std::string::npos);  // AM or PM

    // The new conventions must be on disk before the message that has them read.
    writeFile(inConfig("win.ini"), "[intl]\r\niTime=1\r\n");
    scripted::clearCalls();
    WNDPROC(MAIN_WINDOW, WM_WININICHANGE, 0, 0);
    const auto lines = scripted::callTexts("DrawText");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("M \""), std::string::npos);  // 24-hour clock, no suffix
}

// Only a change of conventions clears the line first; the tick draws over it.
TEST_F(WindowProcedure, WinIniChangeClearsTheLineBeforeRedrawingItAndTheTickDoesNot)
{
    WNDPROC(MAIN_WINDOW, WM_WININICHANGE, 0, 0);
    const auto calls = callsAmong({"FillRect", "DrawText"});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "FillRect(71,34,379,54,0x00FFFFFF)");
    // rfind with position 0 tests for a beginning: it gives 0 when the call starts with that text.
    EXPECT_EQ(calls[1].rfind("DrawText(", 0), 0u);

    scripted::clearCalls();
    WNDPROC(MAIN_WINDOW, WM_TIMER, 1000, 0);
    // The tick may fill other rectangles; what is refused is a fill starting at 71,34, the date
    // line's corner.
    for (const std::string& call : callsAmong({"FillRect"}))
        EXPECT_NE(call.rfind("FillRect(71,34,", 0), 0u) << call;
}

TEST_F(WindowProcedure, SessionEndRunsTheStopSequence)
{
    // Index 2 is the third zone, saved under a key counted from 1: alarm3Set.
    monitorState.zoneEnabled[2] = 1;
    WNDPROC(MAIN_WINDOW, WM_ENDSESSION, FALSE, 0);
    EXPECT_EQ(events().size(), 1u);  // the end was called off
    WNDPROC(MAIN_WINDOW, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"Casa Lookout started   ", "Casa Lookout stopped   "}));
    EXPECT_NE(readFile(inConfig("clookout.ini")).find("alarm3Set=1"), std::string::npos);
}

// A confirmed exit leaves the window standing, so the session's end can still reach it; a second
// stop would show as a third record.
TEST_F(WindowProcedure, SessionEndAfterAConfirmedExitDoesNotStopAgain)
{
    scripted::setMessageBoxAnswers({IDYES});
    WNDPROC(MAIN_WINDOW, WM_COMMAND, IDM_EXIT, 0);
    WNDPROC(MAIN_WINDOW, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"Casa Lookout started   ", "Casa Lookout stopped   "}));
}

TEST_F(WindowProcedure, MovingAndSizingChangeNothing)
{
    for (UINT message : {WM_MOVE, WM_SIZE}) {
        EXPECT_EQ(WNDPROC(MAIN_WINDOW, message, 0, 0), 0);
    }
    // Passing the messages on would have recorded a DefWindowProc call, so an empty list means the
    // procedure took them itself.
    EXPECT_TRUE(scripted::calls().empty());
}

using EntryPoint = TempFolderTest;

TEST_F(EntryPoint, ASecondCopySaysSoAndCreatesNothing)
{
    scripted::reset();
    // The second argument is the previous instance; a value other than 0 means a copy is already
    // running.
    EXPECT_EQ(WinMain(1, 1, nullptr, SW_SHOWNORMAL), 0);
    // The whole list is compared, unfiltered, so registering a class or creating a window would
    // fail the test.
    EXPECT_EQ(scripted::callTexts(),
              std::vector<std::string>{"MessageBox(0,\" Casa Lookout is already running!\",\" Casa Lookout \",0x30)"});
}

TEST_F(EntryPoint, TheWindowIsPlacedFromTheDialogBaseUnitsAndTheTimerSet)
{
    scripted::reset();
    writeFile(inWork("LOGFILE.DAT"), LOG_HEADER);
    writeFile(inConfig("clookout.ini"), "");
    // The scripted host's queue is empty: the loop ends at once.
    scripted::setMessageBoxAnswers({});
    WinMain(1, 0, nullptr, SW_SHOWMINIMIZED);
    const auto created = scripted::callTexts("CreateWindow");
    ASSERT_EQ(created.size(), 1u);
    // The comparison stops after the height: the text is cut where the parent, menu and instance
    // arguments (0, 0 and 1) begin.
    EXPECT_EQ(created[0].substr(0, created[0].find(",0,0,1")),
              "CreateWindow(\"WARDEN1\",\"Casa Lookout\",0x12CA0000,192,160,448,308");
    EXPECT_EQ(scripted::callTexts("ShowWindow").at(0).substr(0, 11), "ShowWindow(");
    // The 2 is SW_SHOWMINIMIZED, handed on from WinMain's last argument.
    EXPECT_NE(scripted::callTexts("ShowWindow").at(0).find(",2)"), std::string::npos);
    // Timer id 1000, then an interval of 1000 ms; the id is the one WM_TIMER carries and WM_CLOSE
    // kills in the tests above.
    EXPECT_NE(scripted::callTexts("SetTimer").at(0).find(",1000,1000)"), std::string::npos);
    EXPECT_EQ(scripted::callTexts("UnregisterClass").size(), 1u);
}

}  // namespace

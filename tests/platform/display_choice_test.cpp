// SPDX-License-Identifier: MIT
// The display a program's windows go to: a platform the user chose is kept
// when it answers; a Wayland session runs on X through Xwayland when that
// answers and on native Wayland otherwise; no display is told, with why.
#include "platform/display/display_choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Feeds display::choose() a table of made-up sessions and compares the answers. Each row holds
// both sides: the fields down to plugin fill a display::Places, its probes being lambdas that
// return the row's values, and found, platform and why are checked against the returned Choice.
// Rows are filled by position, so a new field in the middle shifts the values after it.
struct ChoiceCase {
    const char* name;
    const char* chosen;  // QT_QPA_PLATFORM
    bool waylandSession;
    bool x, wayland, plugin;  // what the probes answer
    bool found;
    // Empty when no platform is to be set, also where the user's own is kept:
    // ChosenXThatAnswersIsKept expects "", not "xcb".
    const char* platform;  // set in QT_QPA_PLATFORM
    const char* why;       // a part of the reason when none is found
};

// GoogleTest finds this by the argument's type and names the row in a failure instead of dumping
// its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

class DisplayChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DisplayChoice, IsMadeFromWhatAnswers)
{
    const ChoiceCase& c = GetParam();
    display::Places places;
    places.chosenPlatform = c.chosen;
    // The same in each row, even NothingSet, where only the probe says that X does not answer;
    // NothingAnswers expects it quoted as DISPLAY=:7.
    places.xDisplay = ":7";
    places.waylandDisplay = c.waylandSession ? "wayland-3" : "";
    places.waylandSession = c.waylandSession;
    places.xAnswers = [&c] { return c.x; };
    places.waylandAnswers = [&c] { return c.wayland; };
    places.waylandPlugin = [&c] { return c.plugin; };
    const display::Choice choice = display::choose(places);
    EXPECT_EQ(choice.found, c.found);
    EXPECT_EQ(choice.platform, c.platform);
    EXPECT_NE(choice.why.find(c.why), std::string::npos) << choice.why;
    // An empty why is found in any string at position 0, so the search above proves nothing for
    // these rows; this does.
    if (c.found) {
        EXPECT_EQ(choice.why, "");
    }
}

// In a chosen list one answering entry is enough: "wayland;xcb" with X alone answering is found,
// while "wayland-egl;xcb:x" with neither is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayChoice,
    testing::Values(ChoiceCase{"XSessionIsLeftToQt", "", false, true, false, false, true, "", ""},
                    ChoiceCase{"WaylandSessionWithXwaylandRunsOnX", "", true, true, true, true, true, "xcb", ""},
                    ChoiceCase{"WaylandSessionWithoutXRunsOnWayland", "", true, false, true, true, true, "wayland", ""},
                    ChoiceCase{"DeadCompositorButXRunsOnX", "", true, true, false, true, true, "xcb", ""},
                    ChoiceCase{"WaylandWithoutItsPlatformIsNoDisplay", "", true, false, true, false, false, "",
                               "qt6-wayland"},
                    ChoiceCase{"NothingAnswers", "", true, false, false, true, false, "",
                               "DISPLAY=:7 does not answer; WAYLAND_DISPLAY=wayland-3 does not answer"},
                    ChoiceCase{"NothingSet", "", false, false, true, true, false, "", "WAYLAND_DISPLAY is not set"},
                    ChoiceCase{"ChosenOffscreenIsKept", "offscreen", false, false, false, false, true, "", ""},
                    ChoiceCase{"ChosenWaylandIsKept", "wayland", true, true, true, true, true, "", ""},
                    ChoiceCase{"ChosenXThatAnswersIsKept", "xcb", true, true, true, true, true, "", ""},
                    ChoiceCase{"ChosenXThatDoesNotAnswer", "xcb", false, false, true, true, false, "",
                               "QT_QPA_PLATFORM=xcb names no display that answers"},
                    ChoiceCase{"ChosenListFallsBack", "wayland;xcb", true, true, false, true, true, "", ""},
                    ChoiceCase{"ChosenListOfNoneAnswering", "wayland-egl;xcb:x", true, false, false, true, false, "",
                               "names no display"},
                    ChoiceCase{"ChosenWithArgumentsIsJudgedByName", "offscreen:size=800x600", false, false, false,
                               false, true, "", ""}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

}  // namespace

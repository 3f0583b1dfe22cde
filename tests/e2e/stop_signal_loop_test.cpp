// SPDX-License-Identifier: MIT
// The stop signals reach the real program whichever event loop the toolkit
// runs: its glib loop (the usual one, woken through glib's own wake-up) or
// its own (QT_NO_GLIB, woken through an event counter of ours).  Each stop
// runs the stop sequence to its stop record and ends with code 0.
#include "tests/e2e/e2e_fixture.h"

#include <csignal>
#include <map>

namespace {

const std::string STARTED = "Casa Lookout started   ";
const std::string STOPPED = "Casa Lookout stopped   ";

struct Loop {
    const char* name;
    std::map<std::string, std::string> environment;
    int signal;
};

class StopSignalLoop : public ProgramTest, public testing::WithParamInterface<Loop> {};

TEST_P(StopSignalLoop, TheStopSignalRunsTheStopSequence)
{
    prepareFiles(defaultSettingsFile());
    ProgramProcess program;
    program.start(workDir(), GetParam().environment);
    ASSERT_TRUE(waitFor([&] { return loggedEvents().size() == 1; })) << "no start record: " << program.errors();
    program.signal(GetParam().signal);
    ASSERT_TRUE(program.waitForEnd()) << "the stop signal did not stop it";
    EXPECT_FALSE(program.crashed());
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
}

INSTANTIATE_TEST_SUITE_P(Loops, StopSignalLoop,
                         testing::Values(Loop{"GlibTerm", {}, SIGTERM}, Loop{"GlibInt", {}, SIGINT},
                                         Loop{"OwnTerm", {{"QT_NO_GLIB", "1"}}, SIGTERM},
                                         Loop{"OwnHup", {{"QT_NO_GLIB", "1"}}, SIGHUP}),
                         [](const testing::TestParamInfo<Loop>& info) { return std::string(info.param.name); });

}  // namespace

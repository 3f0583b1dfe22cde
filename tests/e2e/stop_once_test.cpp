// SPDX-License-Identifier: MIT
// A stop whose settings cannot be written: its message box belongs to the
// main window, and a close or Exit while it is open starts no second stop.
#include "tests/e2e/e2e_fixture.h"

#include "platform/qt_host.h"

#include <QWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace {

const std::string STOPPED = "Casa Lookout stopped   ";
const QString EXIT_QUESTION = "Are you sure you wish to exit Casa Lookout ?";
const QString CANNOT_WRITE = "Clookout.ini cannot be written. The settings of this run are not saved.";

class StopOnce : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        prepareFiles(defaultSettingsFile());
        // A folder where the file should be: no write can replace it, even as root.
        std::filesystem::remove(inConfig("clookout.ini"));
        std::filesystem::create_directories(inConfig("clookout.ini") + "/in-the-way");
    }

    // Answers the start's settings message, if the folder in the file's
    // place brings one, and waits for the main window.
    void startAndWaitForTheWindow()
    {
        driver.then("the main window", [] {
            if (messageBoxShows("Clookout.ini not found. New initialize file created."))
                pressMessageBoxButton(IDOK);
            return findMainWindow() != nullptr && activeModalWindow() == 0;
        });
    }

    void exitWithYes()
    {
        driver.then("Exit", [] { return chooseMenuItem("Exit"); });
        driver.then("Yes", [] { return messageBoxShows(EXIT_QUESTION) && pressMessageBoxButton(IDYES); });
    }

    long stopRecords() const
    {
        const auto events = loggedEvents();
        return std::count(events.begin(), events.end(), STOPPED);
    }

    HWND cannotWriteBox = 0;
    std::set<HWND> laterBoxes;
};

struct LateArrival {
    const char* name;
    std::function<void()> send;
};

void PrintTo(const LateArrival& arrival, std::ostream* out)
{
    *out << arrival.name;
}

class LateArrivalTest : public StopOnce, public testing::WithParamInterface<LateArrival> {};

// Whatever arrives while the box is open, the box stays the only one, the
// file is not tried again and one stop record is logged.
TEST_P(LateArrivalTest, WhileTheCannotBeWrittenBoxIsOpenNoSecondStopBegins)
{
    startAndWaitForTheWindow();
    exitWithYes();
    driver.then("the box, owned by the main window", [this] {
        if (!messageBoxShows(CANNOT_WRITE))
            return false;
        cannotWriteBox = activeModalWindow();
        EXPECT_EQ(activeMessageBoxOwner(), findWindowByTitle("Casa Lookout"));
        EXPECT_FALSE(findMainWindow()->isEnabled()) << "an owned box disables the main window";
        GetParam().send();
        return true;
    });
    driver.wait(300);
    // Every box still to come is answered, the first one last: a second stop
    // would show a second cannot-be-written box (its save failing again) or
    // a second question, and log a second stop record.
    driver.then("the first box answered, after any later one", [this] {
        const HWND top = activeModalWindow();
        if (!top)
            return false;
        if (top != cannotWriteBox) {
            laterBoxes.insert(top);
            if (messageBoxShows(EXIT_QUESTION))
                pressMessageBoxButton(IDYES);
            else
                pressMessageBoxButton(IDOK);
            return false;
        }
        EXPECT_EQ(stopRecords(), 0) << "the stop record follows the box";
        return pressMessageBoxButton(IDOK);
    });

    EXPECT_EQ(driver.run(), 0);
    EXPECT_TRUE(laterBoxes.empty()) << laterBoxes.size() << " more boxes: a second stop began";
    EXPECT_EQ(stopRecords(), 1) << log();
    EXPECT_EQ(loggedEvents().back(), STOPPED);
}

INSTANTIATE_TEST_SUITE_P(
    StopOnce, LateArrivalTest,
    testing::Values(LateArrival{"the title bar's Close", [] { findMainWindow()->close(); }},
                    LateArrival{"a close message",
                                [] { PostMessage(findWindowByTitle("Casa Lookout"), WM_CLOSE, 0, 0); }},
                    LateArrival{"Exit again", [] { chooseMenuItem("Exit"); }}),
    [](const testing::TestParamInfo<LateArrival>& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

// Closing from the title bar destroys the window first: the box then has no
// owner, and the stop still runs once.
TEST_F(StopOnce, AStopByCloseShowsTheBoxWithNoOwnerOnce)
{
    startAndWaitForTheWindow();
    driver.then("close", [] {
        findMainWindow()->close();
        return true;
    });
    driver.then("the box, with no owner", [] {
        if (!messageBoxShows(CANNOT_WRITE))
            return false;
        EXPECT_EQ(activeMessageBoxOwner(), 0);
        EXPECT_EQ(findMainWindow(), nullptr);
        return pressMessageBoxButton(IDOK);
    });

    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(stopRecords(), 1) << log();
}

}  // namespace

#include "storage/event_log.h"
#include "storage/settings_file.h"
#include "tests/support/monitor_fixture.h"

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <sstream>

namespace {

const char* const SETTINGS_MISSING = "Clookout.ini not found. New initialize file created.";
const char* const LOG_MISSING = "Logfile.dat not found. New Logfile created.";

const std::vector<std::string> DEFAULT_LINES = {
    "[ Configuration]", "sTemper=68",    "sHumidity=50",  "cTemper=0",     "cHumidity=0",
    "alarm1Set=0",      "alarm2Set=0",   "alarm3Set=0",   "alarm4Set=0",   "alarm1Delay=0",
    "alarm2Delay=0",    "alarm3Delay=0", "alarm4Delay=0", "audibleon=0"};

class SettingsTest : public MonitorTest {
protected:
    std::string settingsPath() const { return inConfig("clookout.ini"); }

    // The lines of clookout.ini without their line ends and without blank lines.
    std::vector<std::string> settingsLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(readFile(settingsPath()));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(SettingsTest, FirstStartReportsTheLogThenTheSettingsAndSavesAll13Keys)
{
    loadSettings(window);
    ASSERT_EQ(boxTexts(), (std::vector<std::string>{LOG_MISSING, SETTINGS_MISSING}));
    for (const auto& box : scripted::messageBoxes()) {
        EXPECT_EQ(box.owner, window);
        EXPECT_EQ(box.caption, "File Error");
        EXPECT_EQ(box.style, MB_OK | MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(readFile(inWork("LOGFILE.DAT")).size(), 71u);
    EXPECT_FALSE(fileExists(settingsPath()));  // made only at the stop

    EXPECT_STREQ(monitorState.setTemperature, "68");
    EXPECT_STREQ(monitorState.setHumidity, "50");
    EXPECT_EQ(monitorState.temperatureMode, 0);
    EXPECT_EQ(monitorState.humidityMode, 0);
    EXPECT_EQ(monitorState.audibleOn, 0);
    EXPECT_STREQ(monitorState.eventText, "Casa Lookout started   ");

    saveSettings();
    EXPECT_EQ(settingsLines(), DEFAULT_LINES);
    EXPECT_STREQ(monitorState.eventText, "Casa Lookout stopped   ");
}

TEST_F(SettingsTest, APresentSettingsFileIsNotReported)
{
    createLogFile();
    writeFile(inConfig("CLookout.INI"), "[ Configuration]\r\nsTemper=72\r\n");
    loadSettings(window);
    EXPECT_TRUE(scripted::messageBoxes().empty());
    EXPECT_STREQ(monitorState.setTemperature, "72");
}

TEST_F(SettingsTest, AFileWithOnlySTemperGetsEveryOtherDefaultAndAllKeysAtTheStop)
{
    createLogFile();
    writeFile(settingsPath(), "[ Configuration]\r\nsTemper=72\r\n");
    loadSettings(window);
    EXPECT_STREQ(monitorState.setTemperature, "72");
    EXPECT_STREQ(monitorState.setHumidity, "50");
    saveSettings();
    std::vector<std::string> expected = DEFAULT_LINES;
    expected[1] = "sTemper=72";
    EXPECT_EQ(settingsLines(), expected);
}

TEST_F(SettingsTest, EveryKeyReachesItsField)
{
    createLogFile();
    writeFile(settingsPath(),
              "[ Configuration]\r\nsTemper=74\r\nsHumidity=45\r\ncTemper=1\r\ncHumidity=2\r\nalarm1Set=1\r\n"
              "alarm2Set=0\r\nalarm3Set=1\r\nalarm4Set=0\r\nalarm1Delay=0\r\nalarm2Delay=1\r\nalarm3Delay=0\r\n"
              "alarm4Delay=1\r\naudibleon=1\r\n");
    loadSettings(window);
    const MonitorState& s = monitorState;
    EXPECT_STREQ(s.setTemperature, "74");
    EXPECT_STREQ(s.setHumidity, "45");
    EXPECT_EQ(s.temperatureMode, 1);
    EXPECT_EQ(s.humidityMode, 2);
    EXPECT_EQ((std::vector<int16_t>(s.zoneEnabled, s.zoneEnabled + 4)), (std::vector<int16_t>{1, 0, 1, 0}));
    EXPECT_EQ((std::vector<int16_t>(s.zoneDelayed, s.zoneDelayed + 4)), (std::vector<int16_t>{0, 1, 0, 1}));
    EXPECT_EQ(s.audibleOn, 1);
}

struct HandEditCase {
    const char* key;
    const char* stored;
    const char* written;
};

class HandEditedValue : public SettingsTest, public testing::WithParamInterface<HandEditCase> {};

TEST_P(HandEditedValue, IsTakenAsReadAndWrittenBackUnchanged)
{
    createLogFile();
    writeFile(settingsPath(), std::string("[ Configuration]\r\n") + GetParam().key + "=" + GetParam().stored + "\r\n");
    loadSettings(window);
    saveSettings();
    const auto lines = settingsLines();
    const std::string expected = std::string(GetParam().key) + "=" + GetParam().written;
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    EXPECT_EQ(lines.size(), 14u);
}

INSTANTIATE_TEST_SUITE_P(Values, HandEditedValue,
                         testing::Values(HandEditCase{"sTemper", "100", "10"}, HandEditCase{"sHumidity", "7", "7"},
                                         HandEditCase{"cTemper", "5", "5"}, HandEditCase{"cHumidity", "-1", "-1"},
                                         HandEditCase{"alarm2Set", "7", "7"}, HandEditCase{"alarm4Delay", "2", "2"},
                                         HandEditCase{"audibleon", "2", "2"}));

TEST_F(SettingsTest, ASetPointIsReadThroughABufferOfThree)
{
    createLogFile();
    writeFile(settingsPath(), "[ Configuration]\r\nsTemper=100\r\n");
    loadSettings(window);
    EXPECT_STREQ(monitorState.setTemperature, "10");
    EXPECT_EQ(monitorState.setTemperature[2], '\0');
}

TEST_F(SettingsTest, LoadResetsLatchesAndCountersOnly)
{
    createLogFile();
    MonitorState& s = monitorState;
    s.fireLogState = 2;
    s.panicLatched = 1;
    s.unitFailureHandled = 1;
    s.zoneDelayCount[0] = 5;
    s.zoneDelayCount[3] = 9;
    s.temperatureCount = 40;
    s.fireAcknowledged = 1;
    s.firePromptShown = 1;
    s.zoneInAlarm[1] = 1;
    s.heatingOn = 1;
    loadSettings(window);
    EXPECT_EQ(s.fireLogState, 0);
    EXPECT_EQ(s.panicLatched, 0);
    EXPECT_EQ(s.unitFailureHandled, 0);
    EXPECT_EQ((std::vector<int16_t>(s.zoneDelayCount, s.zoneDelayCount + 4)), (std::vector<int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(s.temperatureCount, 0);
    EXPECT_EQ(s.fireAcknowledged, 1);
    EXPECT_EQ(s.firePromptShown, 1);
    EXPECT_EQ(s.zoneInAlarm[1], 1);
    EXPECT_EQ(s.heatingOn, 1);
}

TEST_F(SettingsTest, ASecondSaveKeepsOneSectionWithTheLatestValuesAndOtherSections)
{
    createLogFile();
    writeFile(settingsPath(), "[Other]\r\nkeep=yes\r\n");
    loadSettings(window);
    saveSettings();
    monitorState.zoneEnabled[2] = 1;
    std::strcpy(monitorState.setHumidity, "55");
    saveSettings();
    std::vector<std::string> expected = {"[Other]", "keep=yes"};
    expected.insert(expected.end(), DEFAULT_LINES.begin(), DEFAULT_LINES.end());
    expected[2 + 2] = "sHumidity=55";
    expected[2 + 7] = "alarm3Set=1";
    EXPECT_EQ(settingsLines(), expected);
}

TEST_F(SettingsTest, ASettingsFileThatCannotBeWrittenIsReportedOnceAtTheStop)
{
    createLogFile();
    loadSettings(window);
    scripted::reset();
    std::filesystem::create_directories(settingsPath() + "/in-the-way");  // stops root too
    saveSettings();
    ASSERT_EQ(scripted::messageBoxes().size(), 1u);
    const auto& box = scripted::messageBoxes()[0];
    EXPECT_EQ(box.owner, 0);
    EXPECT_EQ(box.text, "Clookout.ini cannot be written. The settings of this run are not saved.");
    EXPECT_EQ(box.caption, "File Error");
    EXPECT_EQ(box.style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_STREQ(monitorState.eventText, "Casa Lookout stopped   ");
}

TEST_F(SettingsTest, ASavedStopShowsNoMessage)
{
    createLogFile();
    loadSettings(window);
    scripted::reset();
    saveSettings();
    EXPECT_TRUE(scripted::messageBoxes().empty());
}

}  // namespace

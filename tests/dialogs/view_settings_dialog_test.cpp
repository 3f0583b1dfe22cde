// SPDX-License-Identifier: MIT
// View Settings: the twelve fields show MonitorState as it is when the
// dialog opens; About shows its texts and the program's icon.
#include "tests/dialogs/dialog_test.h"

#include "core/monitor_state.h"
#include "platform/qt_host.h"
#include "platform/resources.h"
#include "shell/application.h"
#include "ui/dialogs.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>

namespace {

// Compares the texts that two dialogs show with the state and resources behind them. For the
// settings fields, each case changes monitorState, opens the dialog and compares the text of the
// listed controls, so the change has to come before runDialog. Further tests hold that the texts
// belong to the moment of opening and that the dialog leaves the state as it was. The last one
// compares the About icon with its resource, pixel by pixel.
const std::string NINE_BLANKS = "         ";

// A case lists just the controls it is about; the others go unchecked. Nine blanks are expected
// where a value has no text of its own.
struct FieldCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they reach
    // monitorState as a global.
    void (*change)();
    std::map<int, std::string> fields;
};

// Test names carry the case's name, not its bytes.
void PrintTo(const FieldCase& c, std::ostream* out)
{
    *out << c.name;
}

// Writes all four flags, so none from the start remains, such as the tripped zones 2 and 4. In the
// expected texts the digit of zone n stands at column 2n, counted from 0, and a flag other than 1
// leaves its column blank.
void setZones(int16_t (&flags)[4], int16_t z1, int16_t z2, int16_t z3, int16_t z4)
{
    flags[0] = z1;
    flags[1] = z2;
    flags[2] = z3;
    flags[3] = z4;
}

// Every case starts from the run as it stands after the start: the stored
// defaults and the poll's readings (zones 2 and 4 tripped, input 1, "70", "40").
const FieldCase FIELD_CASES[] = {
    {"ReadingsOfThePoll",
     [] {},
     {{114, "68"},
      {115, "70"},
      {116, "    off"},
      {117, NINE_BLANKS},
      {118, NINE_BLANKS},
      {119, "    2   4"},
      {120, "50"},
      {121, "40"},
      {122, "    off"},
      {123, "Silent"},
      {124, "Enabled"},
      {125, "Ready"}}},
    {"Heating", [] { monitorState.temperatureMode = 1; }, {{116, "Heating"}}},
    {"Cooling", [] { monitorState.temperatureMode = 2; }, {{116, "Cooling"}}},
    {"TemperatureModeThree", [] { monitorState.temperatureMode = 3; }, {{116, NINE_BLANKS}}},
    {"HumidityOn", [] { monitorState.humidityMode = 1; }, {{122, "     on"}}},
    {"HumidityControlled", [] { monitorState.humidityMode = 2; }, {{122, "Control"}}},
    {"HumidityModeMinusOne", [] { monitorState.humidityMode = -1; }, {{122, NINE_BLANKS}}},
    {"ZonesOneAndThreeEnabled",
     [] { setZones(monitorState.zoneEnabled, 1, 0, 1, 0); },
     {{117, "  1   3  "}, {118, NINE_BLANKS}}},
    {"AllZonesDelayed",
     [] { setZones(monitorState.zoneDelayed, 1, 1, 1, 1); },
     {{117, NINE_BLANKS}, {118, "  1 2 3 4"}}},
    {"ZoneFlagsOfTwoShowNoDigit", [] { setZones(monitorState.zoneEnabled, 2, 1, 2, 2); }, {{117, "    2    "}}},
    {"TrippedByHand", [] { setZones(monitorState.zoneTripped, 1, 0, 0, 2); }, {{119, "  1      "}}},
    {"AudibleOnInputOff",
     [] {
         monitorState.audibleOn = 1;
         // With the input at 0, field 123 reads "Silent" even though audibleOn is 1.
         monitorState.externalInput = 0;
     },
     {{123, "Silent"}, {124, "Disable"}}},
    {"AudibleOnInputOn", [] { monitorState.audibleOn = 1; }, {{123, "Enabled"}, {124, "Enabled"}}},
    {"AudibleOffInputOn", [] { monitorState.audibleOn = 0; }, {{123, "Silent"}}},
    {"AudibleTwoInputOn", [] { monitorState.audibleOn = 2; }, {{123, NINE_BLANKS}}},
    {"AudibleTwoInputOff",
     [] {
         monitorState.audibleOn = 2;
         // The input decides first: audibleOn 2 gives blanks while the input is 1, but "Silent"
         // once it is 0.
         monitorState.externalInput = 0;
     },
     {{123, "Silent"}}},
    {"InputTwo",
     [] {
         monitorState.audibleOn = 1;
         monitorState.externalInput = 2;
     },
     {{123, NINE_BLANKS}, {124, NINE_BLANKS}}},
    {"Alarming", [] { monitorState.audibleOutput = 1; }, {{125, "Alarming"}}},
    {"AudibleOutputTwo", [] { monitorState.audibleOutput = 2; }, {{125, NINE_BLANKS}}},
    {"SetPointsAsStored",
     [] {
         // A short value is shown as stored, without padding. The 3 is the size of the field,
         // terminator included.
         std::snprintf(monitorState.setTemperature, 3, "%s", "7");
         std::snprintf(monitorState.setHumidity, 3, "%s", "");
     },
     {{114, "7"}, {120, ""}}},
};

class ViewSettingsFields : public DialogTest, public testing::WithParamInterface<FieldCase> {};

TEST_P(ViewSettingsFields, ShowTheTextsOfTheValues)
{
    // Must run before the dialog opens, since the fields are not refreshed afterwards.
    GetParam().change();
    const int result = runDialog("SETUP", SETUPMSGPROC, [&](HWND dialog) {
        for (const auto& [id, text] : GetParam().fields)
            EXPECT_EQ(shownText(dialog, id), text) << "field " << id;
        click(dialog, IDOK);
    });
    EXPECT_EQ(result, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewSettingsFields, testing::ValuesIn(FIELD_CASES),
                         [](const testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

using ViewSettingsDialog = DialogTest;

// The fields are filled once: a tick under the open dialog that ends the
// alarm leaves "Alarming" on show until the dialog is opened again.
TEST_F(ViewSettingsDialog, ShowsTheValuesOfTheMomentItOpened)
{
    monitorState.audibleOutput = 1;
    runDialog("SETUP", SETUPMSGPROC, [&](HWND dialog) {
        EXPECT_EQ(shownText(dialog, 125), "Alarming");
        // Posts the timer message by hand, so the test does not wait for the timer's own period.
        PostMessage(mainWindow, WM_TIMER, MONITOR_TIMER_ID, 0);
        // Waits for proof that the tick has changed the state; without it, an unchanged text would
        // show nothing.
        EXPECT_TRUE(pumpUntil([] { return monitorState.audibleOutput == 0; }, 10000)) << "no tick ran";
        settle();
        EXPECT_EQ(shownText(dialog, 125), "Alarming");
        click(dialog, IDOK);
    });
    // The second opening reads the state anew, which shows that the old text belonged to the first
    // opening.
    runDialog("SETUP", SETUPMSGPROC, [&](HWND dialog) {
        EXPECT_EQ(shownText(dialog, 125), "Ready");
        click(dialog, IDOK);
    });
}

TEST_F(ViewSettingsDialog, ChangesNothing)
{
    // Neither 3 here nor the zone flag 2 below has a text, so a dialog that wrote back what it
    // shows could not reproduce them.
    monitorState.temperatureMode = 3;
    monitorState.zoneEnabled[2] = 2;
    const MonitorState before = monitorState;
    const int result = runDialog("SETUP", SETUPMSGPROC, [&](HWND dialog) { click(dialog, IDOK); });
    EXPECT_EQ(result, 1);
    // Compares the whole structure byte by byte, so a change to any member counts, not just to
    // those on show.
    EXPECT_EQ(std::memcmp(&before, &monitorState, sizeof before), 0);
}

using AboutDialog = DialogTest;

TEST_F(AboutDialog, ShowsNameReleaseAndTheProgramIcon)
{
    // Looked up before the dialog opens, so a missing resource ends the test here.
    const IconTemplate* icon = findIconResource("WARDEN1");
    ASSERT_NE(icon, nullptr);

    const int result = runDialog("MABOUT", MABOUTMSGPROC, [&](HWND dialog) {
        EXPECT_EQ(shownText(dialog, 402), "Casa Lookout");
        // The blanks at both ends are part of the expected text.
        EXPECT_EQ(shownText(dialog, 401), "  Release 1.0   ");

        // The icon control's own pixels are the icon's, pixel for pixel.
        QWidget* iconControl = control(dialog, 406);
        ASSERT_NE(iconControl, nullptr);
        EXPECT_TRUE(iconControl->isVisible());
        // In this format every pixel reads as opaque, as qRgb() values do, so whole pixels can be
        // compared.
        const QImage shown = iconControl->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The control may be larger than the icon, whose pixels are expected from the top left
        // corner. A smaller one would put the reads below outside the image.
        ASSERT_GE(shown.width(), icon->width);
        ASSERT_GE(shown.height(), icon->height);
        // Counted, so that a wrong icon gives one failure with a total and not one for each pixel.
        int differing = 0;
        for (int y = 0; y < icon->height; ++y) {
            for (int x = 0; x < icon->width; ++x) {
                const char digit = icon->rows[y][x];
                // Each character is a hexadecimal digit naming a palette entry. Setting bit 0x20
                // folds upper case to lower: 'B' becomes 'b', which gives 11, while '7' gives 7.
                const int index = digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10;
                const COLORREF colour = icon->palette[index];
                // COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the channels
                // are taken out one by one.
                const QRgb expected = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
                if (shown.pixel(x, y) != expected)
                    ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << "pixels unlike the icon WARDEN1";
        click(dialog, IDOK);
    });
    EXPECT_EQ(result, 1);
}

}  // namespace

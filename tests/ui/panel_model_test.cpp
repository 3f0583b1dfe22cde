// SPDX-License-Identifier: MIT
// The panel model's decisions, which the drawing, its description and the
// interface unit's report share.
#include "core/monitor_state.h"
#include "platform/interface_unit/interface_unit.h"
#include "ui/panel/panel_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct LampCase {
    int16_t enabled, tripped, inAlarm;
    ZoneLamp lamp;
    bool lit;
    COLORREF colour;  // when lit
    const char* words;
};

TEST(PanelModel, EachZoneFlagsGiveOneLamp)
{
    const LampCase cases[] = {
        {0, 0, 0, ZoneLamp::Disabled, false, 0, "disabled"},
        // A disabled zone stays dark even while its flags say alarm.
        {0, 1, 1, ZoneLamp::Disabled, false, 0, "disabled"},
        {1, 0, 0, ZoneLamp::Armed, true, LAMP_GREEN, "armed"},
        {1, 0, 1, ZoneLamp::Armed, true, LAMP_GREEN, "armed"},
        {1, 1, 0, ZoneLamp::Tripped, true, LAMP_YELLOW, "tripped"},
        {1, 1, 1, ZoneLamp::InAlarm, true, LAMP_RED, "in alarm"},
        // Flags the panel does not draw: nothing drawn, nothing said.
        {1, 2, 0, ZoneLamp::NotShown, false, 0, nullptr},
        {1, 1, 2, ZoneLamp::NotShown, false, 0, nullptr},
    };
    for (const LampCase& c : cases) {
        for (int zone = 0; zone < 4; ++zone) {
            MonitorState s{};
            s.zoneEnabled[zone] = c.enabled;
            s.zoneTripped[zone] = c.tripped;
            s.zoneInAlarm[zone] = c.inAlarm;
            SCOPED_TRACE(testing::Message() << "zone " << zone << " enabled " << c.enabled << " tripped " << c.tripped
                                            << " in alarm " << c.inAlarm);
            const ZoneLamp lamp = zoneLamp(s, zone);
            EXPECT_EQ(lamp, c.lamp);
            EXPECT_EQ(lampLit(lamp), c.lit);
            if (c.lit) {
                EXPECT_EQ(lampColour(lamp), c.colour);
            }
            if (c.words) {
                EXPECT_STREQ(lampWords(lamp), c.words);
            } else {
                EXPECT_EQ(lampWords(lamp), nullptr);
            }
        }
    }
}

// The interface unit says a zone in the report's own words: the same as the
// zone's lamp, for every flag the report may carry.
TEST(PanelModel, TheReportSaysEachZoneAsItsLampDoes)
{
    for (int16_t enabled = -1; enabled <= 2; ++enabled)
        for (int16_t tripped = -1; tripped <= 2; ++tripped)
            for (int16_t inAlarm = -1; inAlarm <= 2; ++inAlarm)
                for (int zone = 0; zone < 4; ++zone) {
                    SCOPED_TRACE(testing::Message() << "zone " << zone << " enabled " << enabled << " tripped "
                                                    << tripped << " in alarm " << inAlarm);
                    MonitorState s{};
                    s.zoneEnabled[zone] = enabled;
                    s.zoneTripped[zone] = tripped;
                    s.zoneInAlarm[zone] = inAlarm;
                    SupervisorReport report{};
                    report.zoneEnabled[zone] = enabled;
                    report.zoneTripped[zone] = tripped;
                    report.zoneInAlarm[zone] = inAlarm;
                    const char* lamp = lampWords(zoneLamp(s, zone));
                    const char* said = zoneWords(report, zone);
                    if (lamp) {
                        EXPECT_STREQ(said, lamp);
                    } else {
                        EXPECT_EQ(said, nullptr);
                    }
                }
}

TEST(PanelModel, TheStatusFieldPutsFireBeforeTheAudibleAlarm)
{
    struct Case {
        int16_t fire, audibleOn, external;
        const char* text;
        COLORREF colour;
    };
    const Case cases[] = {
        {1, 1, 1, "Fire Detected   ", RED_TEXT},   {1, 0, 0, "Fire Detected   ", RED_TEXT},
        {0, 1, 1, "Audible Enabled ", GREEN_TEXT}, {0, 1, 0, "Audible Disabled", RED_TEXT},
        {0, 0, 1, "Audible Disabled", RED_TEXT},   {2, 1, 1, "Audible Disabled", RED_TEXT},
    };
    for (const Case& c : cases) {
        MonitorState s{};
        s.fireInput = c.fire;
        s.audibleOn = c.audibleOn;
        s.externalInput = c.external;
        const FieldText field = statusField(s);
        EXPECT_STREQ(field.text, c.text) << "fire " << c.fire << " audible " << c.audibleOn << " external "
                                         << c.external;
        EXPECT_EQ(field.colour, c.colour);
        // Every text covers the field's full width, so a shorter one leaves
        // nothing of a longer one behind.
        EXPECT_EQ(std::strlen(field.text), 16u);
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// A test of the interface unit's link on the Qt host, with a broker of the
// test's own: the link is closed after every test and left with no settings,
// so that the next test starts with no link; the poll is read as the core
// reads it.
#pragma once

#include "platform/interface_unit/interface_unit.h"
#include "platform/qt_host.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

class LinkedUnitTest : public TempFolderTest {
public:
    // How long a test waits for the link: a safety net, not a measure.
    static constexpr int LIMIT_MS = 20000;

protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        everyPollTaken = false;
    }
    void TearDown() override
    {
        closeInterfaceUnit();
        openInterfaceUnit(0, InterfaceUnitSettings{});  // no link
        pumpPending();
        TempFolderTest::TearDown();
    }

    void open() { openInterfaceUnit(0, settings); }
    bool linkConnects()
    {
        return pumpUntil([] { return interfaceUnitSubscribed(); }, LIMIT_MS);
    }

    // The readings the core's poll takes now.  With everyPollTaken, a poll
    // the link does not answer fails the test.
    static InterfaceUnitReadings poll()
    {
        InterfaceUnitReadings readings{};
        const bool taken = takeInterfaceUnitReadings(&readings);
        if (everyPollTaken) {
            EXPECT_TRUE(taken);
        }
        return readings;
    }
    // Whether the poll comes to show value for reading before the limit.
    static bool pollShows(UnitReading reading, int value)
    {
        return pumpUntil([&] { return poll().heard[reading] == 1 && poll().value[reading] == value; }, LIMIT_MS);
    }

    // Static, so that a condition given to pumpUntil polls without the test;
    // set again by every test.
    static inline bool everyPollTaken = false;
    MqttBroker broker;
    InterfaceUnitSettings settings;
};

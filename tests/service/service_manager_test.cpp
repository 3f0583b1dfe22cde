// SPDX-License-Identifier: MIT
// The service manager's side of the notify protocol, played by the test on a
// socket of its own: READY=1 once the first tick has made its records, the
// watchdog fed from the tick (and not while the process is held), a status
// line of the house, STOPPING=1 before the stop's record.
#include "tests/e2e/e2e_fixture.h"
#include "tests/service/notify_socket.h"

#include "storage/event_texts.h"

#include <QElapsedTimer>

#include <csignal>

namespace {

std::string event(const char* text)
{
    return std::string(text).substr(0, 23);
}

class ServiceManagerSide : public ProgramTest {
protected:
    // The next message that begins with `key`, the others noted on the way;
    // "" when none came within the limit.
    std::string nextWith(const std::string& key, int limitMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < limitMs) {
            const std::string message = manager.next(static_cast<int>(limitMs - clock.elapsed()));
            if (message.empty())
                return message;
            seen.push_back(message);
            if (message.rfind(key, 0) == 0)
                return message;
        }
        return std::string();
    }

    NotifySocket manager;
    ProgramProcess service;
    std::vector<std::string> seen;
};

// The manager's limit: the pings come at a quarter of it, from the tick.
constexpr int WATCHDOG_MS = 12000;

TEST_F(ServiceManagerSide, ReadyAfterTheFirstTickTheWatchdogFromTheTickStoppingAtTheStop)
{
    // Zone 2 armed: the fixed readings trip it at the first tick.
    const int zone2[4] = {0, 1, 0, 0};
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, zone2, none, 0));
    service.startService(workDir(),
                         {{"NOTIFY_SOCKET", manager.address()}, {"WATCHDOG_USEC", std::to_string(WATCHDOG_MS * 1000)}});

    ASSERT_EQ(nextWith("READY=1"), "READY=1") << service.errors();
    // Ready once the first tick has run: its record is in the log.
    const std::vector<std::string> atReady = loggedEvents();
    EXPECT_EQ(atReady, (std::vector<std::string>{event(EVENT_STARTED), event(EVENT_ZONE_IN_ALARM[1])}));
    EXPECT_EQ(nextWith("STATUS="), "STATUS=Watching: 70 F, 40 %, zone 2 in alarm");

    // Pings, no further apart than half the limit.
    QElapsedTimer sincePing;
    ASSERT_EQ(nextWith("WATCHDOG=1"), "WATCHDOG=1");
    sincePing.start();
    for (int ping = 0; ping < 3; ++ping) {
        ASSERT_EQ(nextWith("WATCHDOG=1", WATCHDOG_MS), "WATCHDOG=1");
        EXPECT_LE(sincePing.restart(), WATCHDOG_MS / 2);
    }

    // Held (no tick runs): no ping, whatever the time; let go, they come again.
    service.signal(SIGSTOP);
    EXPECT_EQ(manager.next(WATCHDOG_MS / 2), "");
    service.signal(SIGCONT);
    ASSERT_EQ(nextWith("WATCHDOG=1", WATCHDOG_MS), "WATCHDOG=1");

    service.signal(SIGTERM);
    ASSERT_EQ(nextWith("STOPPING=1"), "STOPPING=1") << service.errors();
    ASSERT_TRUE(service.waitForEnd()) << service.errors();
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_EQ(loggedEvents(),
              (std::vector<std::string>{event(EVENT_STARTED), event(EVENT_ZONE_IN_ALARM[1]), event(EVENT_STOPPED)}));
    EXPECT_EQ(readFile(inConfig("clookout.ini")), settingsFile("68", "50", 0, 0, zone2, none, 0));
}

TEST_F(ServiceManagerSide, WithoutAManagerNothingIsSentAndTheServiceRunsAsEver)
{
    prepareFiles(defaultSettingsFile());
    service.startService(workDir());
    ASSERT_TRUE(waitFor([&] { return loggedEvents().size() == 1; })) << service.errors();
    EXPECT_EQ(manager.next(1500), "");
    service.signal(SIGINT);
    ASSERT_TRUE(service.waitForEnd()) << service.errors();
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{event(EVENT_STARTED), event(EVENT_STOPPED)}));
}

}  // namespace

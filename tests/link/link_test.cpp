// SPDX-License-Identifier: MIT
// The interface-unit link against a real broker of the test's own: readings
// taken by the poll, outputs and state published, the broker lost and back,
// and the link alive while a message box runs its loop.
#include "platform/interface_unit/interface_unit.h"
#include "platform/interface_unit/link/interface_unit_link.h"
#include "platform/interface_unit/link/rate_limited_lines.h"
#include "platform/interface_unit/link/unit_payload.h"
#include "platform/interface_unit/mqtt/mqtt_client.h"
#include "platform/qt_host.h"
#include "tests/support/linked_unit.h"
#include "tests/support/mqtt_peer.h"

#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace {

// Runs the link, its broker and the peers from one test body. SetUp starts the broker and fills
// the settings; a test may still change them before open() hands them to the link. From then on
// payloads go in through a Peer and are read back with poll(), while SupervisorReports go in
// through reportSupervisorState() and are looked for as topics at a Peer. The waits pump the event
// loop, on which the link depends, so a plain sleep in their place would stall it.
class LinkTest : public LinkedUnitTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so that nothing it does to the settings can overwrite
        // the values given below.
        LinkedUnitTest::SetUp();
        everyPollTaken = true;
        // Host and port are read only once the broker has started. A fatal failure here ends
        // SetUp, and gtest then skips the test body.
        ASSERT_TRUE(broker.start());
        settings.host = broker.host();
        settings.port = broker.port();
        settings.clientId = "casa-lookout-test";
        settings.baseTopic = "lookout";
        settings.readings[UNIT_TEMPERATURE].topic = "house/temperature";
        // The second member names a field of a JSON payload: {"humidity":41.6,"battery":90} gives
        // 42. A reading with only a topic takes the whole payload as its value.
        settings.readings[UNIT_HUMIDITY] = {"house/climate", "humidity", "", ""};
        settings.readings[UNIT_ZONE1].topic = "house/zone1";
        // The third member is the value that counts as on. Here it is false, so a contact
        // reporting false reads as 1 and one reporting true as 0.
        settings.readings[UNIT_ZONE2] = {"zigbee2mqtt/door", "contact", "false", ""};
        settings.readings[UNIT_FIRE].topic = "house/fire";
        // These are the two words understood on the availability topic. Another word, such as
        // "asleep", is counted as ignored and changes nothing.
        settings.availability = {"house/unit", "", "online", "offline"};
        // The last member decides whether the command is retained by the broker: not for the
        // heating, but for the siren below. A client that subscribes later therefore sees the
        // siren's command only.
        settings.outputs[UNIT_HEATING] = {"house/heating/set", "ON", "OFF", false};
        settings.outputs[UNIT_AUDIBLE] = {"house/siren/set", "{\"state\":\"ON\"}", "{\"state\":\"OFF\"}", true};
    }
    static SupervisorReport quietReport()
    {
        // The braces zero the whole report, so outputs, trips and alarms start as off and a test
        // sets only what it is about.
        SupervisorReport report{};
        // Enabled and not tripped is what the state topics call "armed". Index 0 belongs to the
        // topic zone1, index 3 to zone4.
        for (int zone = 0; zone < 4; ++zone)
            report.zoneEnabled[zone] = 1;
        // Three bytes are two characters and the closing zero.
        std::memcpy(report.temperature, "70", 3);
        // Two dashes stand for a humidity that was never heard; the link publishes no humidity
        // topic for it.
        std::memcpy(report.humidity, "--", 3);
        return report;
    }
};

TEST_F(LinkTest, NothingHeardIsQuietAndRetainedReadingsArriveAtOnce)
{
    Peer house(broker);
    ASSERT_TRUE(house.connect());
    // The last argument asks the broker to retain the value. The link is not open yet, so only the
    // retained copy can bring it the 72.
    house.publish("house/temperature", "72", true);
    // Hearing its own message shows that the broker has handled it before the link subscribes.
    ASSERT_TRUE(house.hears("house/temperature", "72"));
    open();
    ASSERT_TRUE(linkConnects());
    ASSERT_TRUE(pollShows(UNIT_TEMPERATURE, 72));
    const InterfaceUnitReadings readings = poll();
    // Starting at the humidity leaves out the one reading that was sent; this needs the
    // temperature to stand before the humidity in the enumeration and the others after it.
    for (int i = UNIT_HUMIDITY; i < UNIT_READING_COUNT; ++i)
        EXPECT_EQ(readings.heard[i], 0) << i;
    // A reading never heard is not a failure by itself: the unit still counts as responding.
    EXPECT_EQ(readings.unitNotResponding, 0);
}

TEST_F(LinkTest, PlainJsonInvertedContactAndCelsiusReadings)
{
    Peer house(broker);
    ASSERT_TRUE(house.connect());
    open();
    ASSERT_TRUE(linkConnects());
    house.publish("house/climate", "{\"humidity\":41.6,\"battery\":90}");
    // 41.6 has to be rounded, as cutting it off would give 41.
    EXPECT_TRUE(pollShows(UNIT_HUMIDITY, 42));
    house.publish("zigbee2mqtt/door", "{\"contact\":false,\"linkquality\":80}");
    EXPECT_TRUE(pollShows(UNIT_ZONE2, 1));
    // The door is sent both ways, since a link that ignored the configured word could still get
    // one of the two right.
    house.publish("zigbee2mqtt/door", "{\"contact\":true}");
    EXPECT_TRUE(pollShows(UNIT_ZONE2, 0));
    // No word for on is configured for this zone or for the fire input, and both "ON" and "1" have
    // to be understood.
    house.publish("house/zone1", "ON");
    EXPECT_TRUE(pollShows(UNIT_ZONE1, 1));
    house.publish("house/fire", "1");
    EXPECT_TRUE(pollShows(UNIT_FIRE, 1));

    // The unit is closed and opened again so that the link starts with the changed settings.
    closeInterfaceUnit();
    settings.celsius = true;
    open();
    ASSERT_TRUE(linkConnects());
    // 21.5 * 9 / 5 + 32 is 70.7, which rounds to 71.
    house.publish("house/temperature", "21.5");
    EXPECT_TRUE(pollShows(UNIT_TEMPERATURE, 71));  // 70.7 F
}

TEST_F(LinkTest, BadPayloadsAreIgnoredAndCounted)
{
    Peer house(broker);
    ASSERT_TRUE(house.connect());
    open();
    ASSERT_TRUE(linkConnects());
    // A good value comes first, so that a bad payload wrongly taken would show as a change from
    // 68.
    house.publish("house/temperature", "68");
    ASSERT_TRUE(pollShows(UNIT_TEMPERATURE, 68));
    // The count is compared with this starting value, as earlier tests in the same process may
    // have raised it.
    const int before = interfaceUnitIgnoredCount();
    house.publish("house/temperature", "warm");
    // A number, but outside the accepted range of 0 to 99.
    house.publish("house/temperature", "150");
    house.publish("house/temperature",
                  std::string(LONGEST_UNIT_PAYLOAD + 1, '7'));  // over the cap, under the packet limit
    house.publish("house/climate", "{\"temperature\":20}");     // no humidity field
    house.publish("house/climate", "{broken");
    house.publish("house/zone1", "perhaps");
    house.publish("house/unit", "asleep");
    // Three payloads on the temperature, two on the climate topic, one on the zone and one on the
    // availability make seven. Ignored payloads leave no reading to wait for, so the count is what
    // shows that they have all been handled.
    EXPECT_TRUE(pumpUntil([&] { return interfaceUnitIgnoredCount() == before + 7; }, LIMIT_MS));
    const InterfaceUnitReadings readings = poll();
    EXPECT_EQ(readings.value[UNIT_TEMPERATURE], 68);
    EXPECT_EQ(readings.heard[UNIT_HUMIDITY], 0);
    EXPECT_EQ(readings.heard[UNIT_ZONE1], 0);
    // The unknown word "asleep" must not be taken for "offline".
    EXPECT_EQ(readings.unitNotResponding, 0);
}

// How often `line` stands in `text`.
int occurrences(const std::string& text, const std::string& line)
{
    int count = 0;
    // The search goes on one character after the last match, so overlapping matches count too.
    // Given "\n" it counts the lines of the text.
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

// A faulty sensor flooding its topic: each kind of bad payload said at once,
// the rest counted, their count said once the minute is over and at the
// close; the readings stay as they were.
TEST_F(LinkTest, AFloodOfBadReadingsIsSaidOnceAMinuteAndCounted)
{
    // The clock stands still unless the test moves it, so how long the flood really takes has no
    // effect on which lines are said.
    std::int64_t nowMs = 0;
    setLineClock([&nowMs] { return nowMs; });
    // Gives the program its own clock back on every way out, also when an ASSERT returns early.
    // Without it the clock would go on reading nowMs after the test has ended. It is declared
    // after nowMs and so destroyed before it.
    struct ProgramClock {
        ~ProgramClock() { setLineClock({}); }
    } programClock;
    Peer house(broker);
    ASSERT_TRUE(house.connect());
    open();
    ASSERT_TRUE(linkConnects());
    house.publish("house/temperature", "68");
    ASSERT_TRUE(pollShows(UNIT_TEMPERATURE, 68));
    const int before = interfaceUnitIgnoredCount();
    // Capturing starts after the connection is made, because the lines are counted below and those
    // of the login must not be among them.
    testing::internal::CaptureStderr();
    // In rounds, so that the broker's queue for the link never overflows.
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 100; ++i)
            house.publish("house/temperature", "garbage " + std::to_string(round * 100 + i));
        // Each round waits until its hundred are counted: before + 100 after the first, before +
        // 2000 after the last. Only then does the next round add to the broker's queue.
        ASSERT_TRUE(pumpUntil([&] { return interfaceUnitIgnoredCount() == before + (round + 1) * 100; }, LIMIT_MS));
    }
    house.publish("house/temperature", "150");  // another kind: said at once
    house.publish("house/zone1", "perhaps");    // another topic: said at once
    // The 2000 of the flood and these two make 2002.
    ASSERT_TRUE(pumpUntil([&] { return interfaceUnitIgnoredCount() == before + 2002; }, LIMIT_MS));
    // The flood's first line was said at 0, so 59999 is one millisecond short of a minute; the 1
    // added below completes it.
    nowMs += 59999;
    EXPECT_EQ(poll().value[UNIT_TEMPERATURE], 68);
    nowMs += 1;
    poll();  // the minute is over
    // Still well inside the minute that has just begun, so the next two payloads are counted and
    // not said one by one.
    nowMs += 1000;
    house.publish("house/temperature", "garbage 2000");
    house.publish("house/temperature", "garbage 2001");
    ASSERT_TRUE(pumpUntil([&] { return interfaceUnitIgnoredCount() == before + 2004; }, LIMIT_MS));
    EXPECT_EQ(poll().value[UNIT_TEMPERATURE], 68);
    // Closing says the count still outstanding, so it has to come before the captured text is
    // fetched.
    closeInterfaceUnit();
    const std::string said = testing::internal::GetCapturedStderr();

    // Three first lines ("garbage 0", 150 and "perhaps"), the count at the end of the minute and
    // the count at the close.
    EXPECT_EQ(occurrences(said, "\n"), 5) << said;
    EXPECT_EQ(occurrences(said, "clookout: ignored on house/temperature: not a number: \"garbage 0\" ("), 1) << said;
    EXPECT_EQ(occurrences(said, "clookout: ignored on house/temperature: 150 is outside 0 to 99: \"150\" ("), 1)
        << said;
    EXPECT_EQ(occurrences(said, "clookout: ignored on house/zone1: neither on nor off: \"perhaps\" ("), 1) << said;
    // Of the 2000 in the flood the first was said, which leaves 1999. The 150 and "perhaps" had
    // lines of their own; they are missing from the 1999 but part of the total of 2002.
    EXPECT_EQ(occurrences(said, "clookout: 1999 more ignored since the last said, the latest on house/temperature: "
                                "not a number: \"garbage 1999\" (" +
                                    std::to_string(before + 2002) + " ignored so far)\n"),
              1)
        << said;
    // "garbage 2000" and "garbage 2001" came after the last count, which had started again from
    // zero, while the total runs on to 2004.
    EXPECT_EQ(occurrences(said, "clookout: 2 more ignored since the last said, the latest on house/temperature: "
                                "not a number: \"garbage 2001\" (" +
                                    std::to_string(before + 2004) + " ignored so far)\n"),
              1)
        << said;
    // The count of the minute comes after its first line, the close's last.
    EXPECT_LT(said.find("\"garbage 0\""), said.find("1999 more")) << said;
}

TEST_F(LinkTest, OutputsFollowTheReportAndAreRetainedOnlyWhenAsked)
{
    Peer house(broker);
    ASSERT_TRUE(house.connect());
    open();
    ASSERT_TRUE(linkConnects());
    // The link has announced itself before the first report is made.
    ASSERT_TRUE(house.hears("lookout/status", "online"));
    SupervisorReport report = quietReport();
    // The first report sends both outputs although nothing is on, because the receivers' state is
    // not known yet.
    reportSupervisorState(report);
    EXPECT_TRUE(house.hears("house/heating/set", "OFF"));
    EXPECT_TRUE(house.hears("house/siren/set", "{\"state\":\"OFF\"}"));
    report.output[UNIT_HEATING] = 1;
    report.output[UNIT_AUDIBLE] = 1;
    reportSupervisorState(report);
    reportSupervisorState(report);  // no change: nothing more sent
    EXPECT_TRUE(house.hears("house/heating/set", "ON"));
    EXPECT_TRUE(house.hears("house/siren/set", "{\"state\":\"ON\"}"));
    // The condition is never true, so the loop simply runs for 300 ms. This gives a wrongly
    // repeated command time to arrive before the count is taken.
    pumpUntil([] { return false; }, 300);
    // One OFF from the first report and one ON from the second; the third report adds none.
    EXPECT_EQ(house.count("house/heating/set"), 2);

    // A dashboard that comes later sees the retained topics only.
    Peer later(broker, "later");
    // The second argument is the client id. It differs from the first peer's, since a broker ends
    // the older session when an id logs in again.
    ASSERT_TRUE(later.connect());
    EXPECT_TRUE(later.hears("house/siren/set", "{\"state\":\"ON\"}"));
    // The link's own state topic is retained even though the command to the heating is not.
    EXPECT_TRUE(later.hears("lookout/heating", "on"));
    // Checked after the retained topics have arrived, so a retained heating command would have had
    // its chance to show up.
    EXPECT_EQ(later.count("house/heating/set"), 0);
}

TEST_F(LinkTest, StateTopicsFollowAZoneIntoAlarmAndOut)
{
    Peer dashboard(broker);
    ASSERT_TRUE(dashboard.connect());
    open();
    ASSERT_TRUE(linkConnects());
    SupervisorReport report = quietReport();
    // Index 2 is the topic zone3.
    report.zoneEnabled[2] = 0;
    reportSupervisorState(report);
    EXPECT_TRUE(dashboard.hears("lookout/zone1", "armed"));
    EXPECT_TRUE(dashboard.hears("lookout/zone3", "disabled"));
    EXPECT_TRUE(dashboard.hears("lookout/temperature", "70"));
    EXPECT_EQ(dashboard.latest.count("lookout/humidity"), 0u);  // never heard: not said
    report.zoneTripped[0] = 1;
    reportSupervisorState(report);
    EXPECT_TRUE(dashboard.hears("lookout/zone1", "tripped"));
    // The zone stays tripped while it is in alarm, and the topic has to name the alarm: it goes
    // before the trip.
    report.zoneInAlarm[0] = 1;
    report.fireInput = 1;
    reportSupervisorState(report);
    EXPECT_TRUE(dashboard.hears("lookout/zone1", "in alarm"));
    EXPECT_TRUE(dashboard.hears("lookout/fire", "on"));
    // Both flags are cleared, as a zone still tripped would be said to be "tripped" and not
    // "armed".
    report.zoneInAlarm[0] = 0;
    report.zoneTripped[0] = 0;
    reportSupervisorState(report);
    EXPECT_TRUE(dashboard.hears("lookout/zone1", "armed"));

    // An orderly close has to leave "offline" behind as well, or a dashboard would go on showing
    // the link as online.
    closeInterfaceUnit();
    EXPECT_TRUE(dashboard.hears("lookout/status", "offline"));
}

// A zone's state topic says what its lamp on the panel shows, and a zone in
// alarm is said to be in alarm even where its lamp is unlit: a zone delayed
// and not enabled goes into alarm after its delay.
TEST_F(LinkTest, AZoneStateTopicSaysWhatItsLampShowsAndEveryAlarm)
{
    Peer dashboard(broker);
    ASSERT_TRUE(dashboard.connect());
    open();
    ASSERT_TRUE(linkConnects());
    SupervisorReport report = quietReport();
    // Zone 2 is tripped but not enabled, and delayed. Until its alarm is set it is said to be
    // "disabled", just like zone 3, which is tripped and not enabled either. Zone 4 is enabled and
    // so reads "tripped".
    report.zoneEnabled[1] = 0;
    report.zoneDelayed[1] = 1;
    report.zoneTripped[1] = 1;
    report.zoneTripped[3] = 1;
    report.zoneEnabled[2] = 0;
    report.zoneTripped[2] = 1;
    reportSupervisorState(report);
    EXPECT_TRUE(dashboard.hears("lookout/zone2", "disabled"));
    EXPECT_TRUE(dashboard.hears("lookout/zone3", "disabled"));
    EXPECT_TRUE(dashboard.hears("lookout/zone4", "tripped"));
    // The alarm goes before "disabled" too, although the zone is still not enabled.
    report.zoneInAlarm[1] = 1;  // its delay is over
    reportSupervisorState(report);
    EXPECT_TRUE(dashboard.hears("lookout/zone2", "in alarm"));
    // Read after the news of zone 2 has arrived from the same report; zone 3 has no alarm and must
    // not have been swept along.
    EXPECT_EQ(dashboard.latest["lookout/zone3"], "disabled");
}

TEST_F(LinkTest, TheUnitSayingOfflineMeansNotRespondingAndOnlineSendsTheOutputsAgain)
{
    Peer house(broker);
    ASSERT_TRUE(house.connect());
    open();
    ASSERT_TRUE(linkConnects());
    SupervisorReport report = quietReport();
    report.output[UNIT_HEATING] = 1;
    reportSupervisorState(report);
    ASSERT_TRUE(house.hears("house/heating/set", "ON"));
    house.publish("house/unit", "offline");
    // The word has to travel through the broker first, so the poll is repeated until it shows the
    // change.
    EXPECT_TRUE(pumpUntil([&] { return poll().unitNotResponding == 1; }, LIMIT_MS));
    reportSupervisorState(report);  // no change while off line: nothing sent
    house.publish("house/unit", "online");
    EXPECT_TRUE(pumpUntil([&] { return poll().unitNotResponding == 0; }, LIMIT_MS));
    // Coming back sends nothing by itself. The count is still 1 here, and it is the next report
    // that repeats the command.
    EXPECT_EQ(house.count("house/heating/set"), 1);
    // The report is the same as before. It is sent all the same, because the unit may have lost
    // its outputs while it was off line.
    reportSupervisorState(report);  // the next tick's report
    EXPECT_TRUE(pumpUntil([&] { return house.count("house/heating/set") == 2; }, LIMIT_MS));
}

TEST_F(LinkTest, NoReadingForTheReadingLimitMeansNotResponding)
{
    // A limit of 1 keeps the wait short; it is set before open(), which takes the settings.
    settings.readingLimit = 1;
    Peer house(broker);
    ASSERT_TRUE(house.connect());
    open();
    ASSERT_TRUE(linkConnects());
    house.publish("house/temperature", "70");
    ASSERT_TRUE(pollShows(UNIT_TEMPERATURE, 70));
    // The broker stays up and connected here, so it is the missing readings alone that make the
    // unit count as not responding.
    EXPECT_TRUE(pumpUntil([&] { return poll().unitNotResponding == 1; }, LIMIT_MS));
    // A single fresh reading is enough to end the state.
    house.publish("house/temperature", "71");
    EXPECT_TRUE(pumpUntil([&] { return poll().unitNotResponding == 0; }, LIMIT_MS));
}

TEST_F(LinkTest, ABrokerRestartWithinTheLimitResendsOutputsAndState)
{
    open();
    ASSERT_TRUE(linkConnects());
    SupervisorReport report = quietReport();
    report.output[UNIT_HEATING] = 1;
    reportSupervisorState(report);
    // Lets the first report go out before the broker is killed.
    pumpUntil([] { return false; }, 200);

    broker.kill();
    EXPECT_TRUE(pumpUntil([] { return !interfaceUnitConnected(); }, LIMIT_MS));
    EXPECT_EQ(poll().unitNotResponding, 0);  // within the limit of 30 s
    report.output[UNIT_COOLING] = 1;         // a change that cannot be sent now
    // This is the last report of the test. What is heard after the restart therefore has to come
    // from the state the link kept for itself, the cooling included.
    reportSupervisorState(report);
    // The link still has the settings from open(), so the broker has to come back on the same host
    // and port.
    ASSERT_TRUE(broker.start());
    Peer house(broker);
    // The heating command is not retained, so the peer has to be listening when the link says it
    // again. That is why it connects before the link's return is waited for.
    ASSERT_TRUE(house.connect());
    EXPECT_TRUE(linkConnects());
    // The broker kept nothing: the link says it all again, as it is now.
    EXPECT_TRUE(house.hears("house/heating/set", "ON"));
    EXPECT_TRUE(house.hears("lookout/cooling", "on"));
    EXPECT_TRUE(house.hears("lookout/status", "online"));
    EXPECT_TRUE(house.hears("lookout/zone1", "armed"));
    EXPECT_EQ(poll().unitNotResponding, 0);
}

TEST_F(LinkTest, ABrokerGoneLongerThanTheLimitMeansNotResponding)
{
    // A short limit in place of the usual 30 s, so that the loss shows within the test's own
    // waiting time.
    settings.offlineLimit = 1;
    open();
    ASSERT_TRUE(linkConnects());
    broker.kill();
    EXPECT_TRUE(pumpUntil([&] { return poll().unitNotResponding == 1; }, LIMIT_MS));
}

// A poll every 50 ms while the link tries a broker; true when the unit came
// to count as not responding with ticks all along.  A link that blocked the
// thread would let no tick through until its limit.
bool ticksGoOnUntilNotResponding(int* ticks)
{
    QTimer tick;
    // Counts how often the loop really gets to the timer. Each tick also takes the readings, as
    // the program's tick would.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++*ticks;
        InterfaceUnitReadings readings{};
        takeInterfaceUnitReadings(&readings);
    });
    tick.start(50);
    // The condition takes readings as well, so there are at least as many polls as ticks. The 20 s
    // lie far above the limits the callers set and end the wait if the unit never counts as not
    // responding.
    return pumpUntil(
        [] {
            InterfaceUnitReadings readings{};
            takeInterfaceUnitReadings(&readings);
            return readings.unitNotResponding == 1;
        },
        20000);
}

TEST_F(LinkTest, ABrokerDownAtStartNeverHoldsUpTheTicks)
{
    settings.port = freeLoopbackPort();  // nobody listens there
    settings.offlineLimit = 2;
    open();
    int ticks = 0;
    EXPECT_TRUE(ticksGoOnUntilNotResponding(&ticks));
    // Two seconds would give about 40 ticks, so 10 leaves room for a slow machine but not for a
    // link that blocks until its limit.
    EXPECT_GE(ticks, 10);  // two seconds of 50 ms ticks, leniently
    EXPECT_GE(interfaceUnitPollCount(), ticks);
    EXPECT_FALSE(interfaceUnitConnected());
}

TEST_F(LinkTest, ABrokerThatNeverAnswersNeverHoldsUpTheTicks)
{
    // A listener that takes the connection and never says a word.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so the system picks a free one, and getsockname() below reads
    // which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The system completes connections to a listening socket even if accept() is never called. The
    // link's connection thus succeeds and its login then waits for an answer that does not come.
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size), 0);
    settings.port = ntohs(address.sin_port);
    settings.offlineLimit = 2;
    open();
    int ticks = 0;
    EXPECT_TRUE(ticksGoOnUntilNotResponding(&ticks));
    EXPECT_GE(ticks, 10);
    EXPECT_FALSE(interfaceUnitConnected());
    // The link is closed before the listener, so the silence lasts as long as the link is open.
    closeInterfaceUnit();
    ::close(silent);
}

TEST_F(LinkTest, AnUnknownHostIsToldOnceAndCountsAsNotResponding)
{
    // Names ending in .invalid are reserved and never resolve, whatever network the test runs on.
    settings.host = "no-such-host.invalid";
    settings.offlineLimit = 1;
    // The box runs its own loop; a timer inside it looks and answers.
    std::string caption, text;
    bool notRespondingInsideTheBox = false;
    int boxes = 0;
    QTimer look;
    // The first box is left open until a poll made inside its loop says not responding; only then
    // is it counted and answered. That shows the offline limit running out while the box is up.
    // Later boxes would find the flag set and be counted and answered at once, so they could not
    // hold up the test.
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!activeMessageBox())
            return;
        if (!notRespondingInsideTheBox) {
            caption = activeMessageBoxCaption().toStdString();
            text = activeMessageBoxText().toStdString();
            notRespondingInsideTheBox = poll().unitNotResponding == 1;
            if (!notRespondingInsideTheBox)
                return;
        }
        ++boxes;
        pressMessageBoxButton(IDOK);
    });
    // The timer has to run before open(), since a box shown from there holds the call until it is
    // answered.
    look.start(50);
    open();
    ASSERT_TRUE(pumpUntil([&] { return boxes == 1; }, LIMIT_MS));
    EXPECT_EQ(caption, "Interface Unit");
    EXPECT_NE(text.find("no-such-host.invalid"), std::string::npos) << text;
    EXPECT_TRUE(notRespondingInsideTheBox);
    pumpUntil([] { return false; }, 1500);  // the back-off tries again: no second box
    EXPECT_EQ(boxes, 1);
}

TEST_F(LinkTest, APasswordFileOthersCanReadIsRefused)
{
    const std::string file = inWork("broker.password");
    writeFile(file, "secret-word\n");
    ::chmod(file.c_str(), 0644);
    settings.user = "lookout";
    settings.passwordFile = file;
    // Queued before open(), so that it fires in the loop of the box and can answer it.
    QTimer::singleShot(0, [] {
        const std::string text = activeMessageBoxText().toStdString();
        EXPECT_NE(text.find("broker.password"), std::string::npos);
        EXPECT_NE(text.find("chmod 600"), std::string::npos);
        // The message may name the file and the remedy but must not give away what the file holds.
        // The same is checked for the error output below.
        EXPECT_EQ(text.find("secret-word"), std::string::npos);
        pressMessageBoxButton(IDOK);
    });
    testing::internal::CaptureStderr();
    open();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("broker.password"), std::string::npos);
    EXPECT_EQ(errors.find("secret-word"), std::string::npos);
    // Time enough for a connection to come about if the link tried one in spite of the refusal.
    pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(interfaceUnitConnected());
}

TEST_F(LinkTest, ReadingsKeepArrivingWhileAMessageBoxIsOpen)
{
    Peer house(broker);
    ASSERT_TRUE(house.connect());
    open();
    ASSERT_TRUE(linkConnects());
    bool arrived = false;
    // Nothing runs the loop before MessageBox() does, so this fires with the box already open.
    // Readings, report and command all pass before the button is pressed.
    QTimer::singleShot(0, [&] {
        house.publish("house/temperature", "66");
        house.publish("house/fire", "ON");
        // Both values have to show in the same pass, so neither reading may be lost to the other.
        arrived =
            pumpUntil([&] { return poll().value[UNIT_TEMPERATURE] == 66 && poll().value[UNIT_FIRE] == 1; }, LIMIT_MS);
        SupervisorReport report = quietReport();
        report.output[UNIT_AUDIBLE] = 1;
        reportSupervisorState(report);
        house.hears("house/siren/set", "{\"state\":\"ON\"}");
        pressMessageBoxButton(IDOK);
    });
    // Returns only once the timer's function has pressed the button, so `arrived` is settled by
    // the next line.
    MessageBox(0, "A box of the program", "Casa Lookout", MB_OK);
    EXPECT_TRUE(arrived);
    EXPECT_EQ(house.latest["house/siren/set"], "{\"state\":\"ON\"}");
}

// Answers every message box as it comes; what they said, in order.
class BoxAnswerer {
public:
    BoxAnswerer()
    {
        // A message box runs an event loop of its own in which timers still fire, so this also
        // works while the test stands inside open(). The text is read before the button is
        // pressed, because afterwards the box is gone.
        QObject::connect(&look_, &QTimer::timeout, [this] {
            if (!activeMessageBox())
                return;
            texts.push_back(activeMessageBoxText().toStdString());
            pressMessageBoxButton(IDOK);
        });
        look_.start(20);
    }
    std::vector<std::string> texts;

private:
    QTimer look_;
};

// Two programs with one client id take the session from each other: told
// once, the id kept, and with the back-off kept up the offline limit fires.
TEST_F(LinkTest, AnotherClientWithTheSameIdIsToldOnceAndTheLimitStillFires)
{
    // Short enough to run out within the test, but long enough for several logins before that.
    settings.offlineLimit = 3;
    BoxAnswerer boxes;
    open();
    ASSERT_TRUE(linkConnects());
    // Given the link's own client id, so that each login of one ends the session of the other.
    Peer rival(broker, settings.clientId);
    EXPECT_TRUE(pumpUntil([&] { return poll().unitNotResponding == 1; }, 60000));
    // The session is lost more than once, yet only the first loss may bring up a box.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("client id \"casa-lookout-test\""), std::string::npos) << boxes.texts[0];
    const std::string log = broker.log();
    // Counts the MQTT 5 logins under this id in the broker's log. With waits of 0.25, 0.5, 1 and 2
    // s, logins fall at about 0, 0.25, 0.75 and 1.75 s, four within the limit of 3 s. A back-off
    // starting afresh after every short login would give many more.
    int logins = 0;
    for (auto at = log.find("as casa-lookout-test (p5"); at != std::string::npos;
         at = log.find("as casa-lookout-test (p5", at + 1))
        ++logins;
    // Twice a second would be about eight by now; 0.25 s doubling, about four.
    EXPECT_LE(logins, 6) << log;
}

// One setting the library turns down. `change` spoils a copy of the good settings, `says` has to
// stand in both the box and the error output, and `connects` tells whether the link comes up all
// the same.
struct RefusedCallCase {
    const char* what;
    void (*change)(InterfaceUnitSettings&);
    const char* says;
    bool connects;
};

// What the library refuses to set up is said, not passed over.
TEST_F(LinkTest, AWillUserOrSubscriptionTheLibraryRefusesIsTold)
{
    // The byte ff never occurs in UTF-8, and the messages show it as "?". Only the bad user name
    // keeps the link from connecting; without its will or one subscription it still runs. A hex
    // escape takes in every hex digit after it, so a letter from a to f straight after \xff would
    // need the string split.
    const RefusedCallCase cases[] = {
        {"a base topic that is not UTF-8", [](InterfaceUnitSettings& s) { s.baseTopic = "lookout\xff"; },
         "last will on the topic \"lookout?/status\" cannot be set", true},
        {"a user name that is not UTF-8", [](InterfaceUnitSettings& s) { s.user = "look\xff"; },
         "the user name \"look?\" cannot be used", false},
        {"a reading topic that is not UTF-8",
         [](InterfaceUnitSettings& s) { s.readings[UNIT_PANIC].topic = "house/\xffpanic"; },
         "the topic \"house/?panic\" cannot be subscribed to", true},
    };
    const InterfaceUnitSettings plain = settings;
    for (const RefusedCallCase& c : cases) {
        // Each case starts from the good settings, so that the fault of the one before is not
        // carried along.
        settings = plain;
        c.change(settings);
        BoxAnswerer boxes;
        testing::internal::CaptureStderr();
        open();
        pumpUntil([&] { return !boxes.texts.empty(); }, LIMIT_MS);
        // Where a connection is expected the wait ends as soon as it stands. Otherwise the link
        // gets half a second in which it must not connect.
        pumpUntil([] { return interfaceUnitConnected(); }, c.connects ? LIMIT_MS : 500);
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_EQ(boxes.texts.size(), 1u) << c.what;
        EXPECT_NE(boxes.texts[0].find(c.says), std::string::npos) << c.what << ": " << boxes.texts[0];
        EXPECT_NE(errors.find(c.says), std::string::npos) << c.what << ": " << errors;
        EXPECT_EQ(interfaceUnitConnected(), c.connects) << c.what;
        // Closed inside the loop, so that the next case opens the link afresh with its own
        // settings.
        closeInterfaceUnit();
    }
}

// A password in clear text to another machine is allowed, and said once.
TEST_F(LinkTest, APasswordInClearTextToAnotherHostIsSaidOnce)
{
    const std::string file = inWork("broker.password");
    writeFile(file, "secret-word\n");
    ::chmod(file.c_str(), 0600);
    settings.user = "lookout";
    settings.passwordFile = file;
    BoxAnswerer boxes;
    // Three ways to name this machine, for which nothing may be said, then another host twice. The
    // second time shows that the line is not repeated even after the link was closed and opened
    // again.
    const char* const hosts[] = {"127.0.0.1", "localhost", "::1", "no-such-host.invalid", "no-such-host.invalid"};
    std::string errors;
    for (const char* host : hosts) {
        settings.host = host;
        testing::internal::CaptureStderr();
        open();
        pumpUntil([] { return false; }, 200);
        // The output of all five openings is joined, each behind its host, so that one search
        // covers them and a failure shows which one spoke.
        errors += std::string(host) + ": " + testing::internal::GetCapturedStderr();
        closeInterfaceUnit();
    }
    const std::string line = "the password for the broker no-such-host.invalid:" + std::to_string(settings.port) +
                             " goes over the network in clear text";
    const auto first = errors.find(line);
    EXPECT_NE(first, std::string::npos) << errors;
    // Looks for a second occurrence after the first. If there was none, first + 1 wraps round to 0
    // and this check passes, leaving the failure to the one above.
    EXPECT_EQ(errors.find(line, first + 1), std::string::npos) << errors;
    EXPECT_EQ(errors.find("the password for the broker 127"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("the password for the broker localhost"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("the password for the broker ::1"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("secret-word"), std::string::npos);
}

}  // namespace

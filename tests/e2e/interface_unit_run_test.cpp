// SPDX-License-Identifier: MIT
// The whole program watching a house through a broker of the test's own: the
// readings on the panel, alarms from the house's sensors, the heating relay
// following the panel, and the unit or the broker lost ending the run.
#include "tests/e2e/e2e_fixture.h"

#include "core/monitor_state.h"
#include "platform/interface_unit/link/interface_unit_link.h"
#include "platform/qt_host.h"
#include "shell/application.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/mqtt_peer.h"
#include "tests/support/notification_service.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <set>

#include <sys/stat.h>

namespace {

// Log events are compared with their padding: each is filled with blanks to 23 characters, so
// "Casa Lookout started", 20 long, carries three.
const std::string STARTED = "Casa Lookout started   ";
const std::string STOPPED = "Casa Lookout stopped   ";
const QString UNIT_FAILURE = " The Interface Unit is not responding !   Program terminating. ";

// Each test sets section first, calls prepare(), queues its steps on the driver and then calls
// run(). The house is a second client on the same broker, connected before the program starts, so
// it hears what the program publishes from the beginning.
class HouseRun : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(broker.start());
        house = std::make_unique<Peer>(broker, "house");
        ASSERT_TRUE(house->connect());
    }

    // The 13 settings with zone 1 armed without delay and heating wanted at
    // 72, then the section for the test's broker.
    void prepare(const std::string& extra = "")
    {
        // With zone 1 alone enabled, a trip of another zone leaves no record in the log, which the
        // expected event lists rely on.
        const int enabled[4] = {1, 0, 0, 0};
        const int none[4] = {0, 0, 0, 0};
        prepareFiles(settingsFile("72", "50", 1, 0, enabled, none, 1) + "\r\n" + section + extra);
    }

    // Queues a step that stays pending until a box with exactly this text is up. The && keeps the
    // button from being pressed on a different box.
    void answer(const QString& text, int button)
    {
        driver.then("the box \"" + text.toStdString() + "\"",
                    [text, button] { return messageBoxShows(text) && pressMessageBoxButton(button); });
    }

    void publish(const std::string& what, const std::string& topic, const std::string& payload)
    {
        // The strings are captured by value because the step runs later, inside run(), when the
        // parameters are gone. The house is reached through this, so a test may replace it in
        // between.
        driver.then(what, [this, topic, payload] {
            house->publish(topic, payload);
            return true;
        });
    }

    // Declared before the house, so it is destroyed after the client that was made with it.
    MqttBroker broker;
    std::unique_ptr<Peer> house;
    // Read by prepare() at the moment of the call; a later change does not reach the settings
    // file.
    std::string section;
};

// The 23 by 23 pixels of the panel that hold the temperature. Comparing two of these shows that a
// new value was really painted, not just stored in monitorState.
QImage temperatureField()
{
    return clientImage(mainWindow).copy(166, 196, 23, 23);
}

TEST_F(HouseRun, ReadingsAlarmsAndTheHeatingRelayFollowTheHouse)
{
    // Three forms of sensor are mixed here: a JSON key holding a number, a JSON key with the value
    // that means tripped (contact false is an open door), and a bare topic with a plain payload
    // such as ON or 1.
    section = unitSection(broker) + "sBaseTopic=lookout\r\nsTemperature=house/climate|temperature\r\niCelsius=1\r\n"
                                    "sZone1=house/door|contact|false\r\nsFire=house/smoke\r\nsPanic=house/panic\r\n"
                                    "sHeating=house/heater/set|{\"state\":\"ON\"}|{\"state\":\"OFF\"}\r\n";
    prepare();
    // Shared, because the steps capture by copy: each copy of the pointer leads to the same image,
    // so what one step stores a later one can compare.
    auto unheard = std::make_shared<QImage>();
    driver.then("the panel shows -- until the temperature is heard", [=] {
        if (!findMainWindow() || !interfaceUnitSubscribed())
            return false;
        EXPECT_STREQ(monitorState.currentTemperature, "--");
        *unheard = temperatureField();
        return true;
    });
    // 18.3 C is 18.3 * 1.8 + 32 = 64.94 F, which shows as 65 when rounded to the nearest degree;
    // cutting off the fraction would give 64.
    publish("the house says 18 C", "house/climate", "{\"temperature\":18.3,\"linkquality\":90}");
    driver.then("the panel shows 65 F",
                [=] { return std::string(monitorState.currentTemperature) == "65" && temperatureField() != *unheard; });
    // Skip the 30 ticks of demand: the next tick starts the heating.
    driver.then("the heating is wanted", [] {
        monitorState.temperatureCount = 40;
        return true;
    });
    // Heating is in demand because 65 is below the wanted 72. The state, the plug's command and
    // the program's own report must all agree; a topic not heard yet reads as an empty string and
    // keeps the step waiting.
    driver.then("the heater plug is switched on", [this] {
        return monitorState.heatingOn == 1 && house->latest["house/heater/set"] == "{\"state\":\"ON\"}" &&
               house->latest["lookout/heating"] == "on";
    });
    publish("the front door opens", "house/door", "{\"contact\":false}");
    driver.then("zone 1 in alarm",
                [this] { return monitorState.zoneInAlarm[0] == 1 && house->latest["lookout/zone1"] == "in alarm"; });
    publish("the front door closes", "house/door", "{\"contact\":true}");
    // A closed door brings the zone back to "armed", since it is still enabled in the settings.
    driver.then("zone 1 cleared",
                [this] { return monitorState.zoneInAlarm[0] == 0 && house->latest["lookout/zone1"] == "armed"; });
    publish("smoke", "house/smoke", "ON");
    answer("A Fire Alarm has been detected !", IDOK);
    publish("no more smoke", "house/smoke", "OFF");
    // Waits until the fire is over in the log's state too, so that its "Cleared" record comes
    // before the panic alarm's.
    driver.then("the fire cleared", [] { return monitorState.fireInput == 0 && monitorState.fireLogState == 0; });
    publish("the panic button", "house/panic", "1");
    answer(" Panic Alarm Tripped !", IDOK);
    publish("the panic button released", "house/panic", "0");
    driver.then("close", [] {
        if (monitorState.panicInput != 0)
            return false;
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(60000), 0);
    // The order counts as well as the content. The fire leaves three records, the panic alarm one:
    // neither its OK nor its release is logged.
    EXPECT_EQ(loggedEvents(),
              (std::vector<std::string>{STARTED, "Heating unit started   ", "Alarm Zone 1 in alarm  ",
                                        "Alarm Zone 1 cleared   ", "Fire Alarm Detected    ", "Fire Alarm Acknowledged",
                                        "Fire Alarm Cleared     ", "Panic Alarm Tripped    ", STOPPED}));
    // The settings written at the stop keep the section as it was.
    EXPECT_NE(settings().find(section), std::string::npos) << settings();
    EXPECT_TRUE(house->hears("lookout/status", "offline"));
}

// A settings folder others may write could send the supervisor to their own
// broker: the section is not used, the run has the fixed readings, and the
// reason is said once.
TEST_F(HouseRun, ASettingsFolderOthersMayWriteRunsWithTheFixedReadings)
{
    section = unitSection(broker) +
              "sBaseTopic=lookout\r\nsTemperature=house/temperature\r\niCelsius=1\r\nsZone1=house/zone1\r\n";
    prepare();
    // Done after prepare() has written the files and before run() starts the program, which then
    // finds its folder writable by all.
    ASSERT_EQ(chmod(appConfigDir().c_str(), 0777), 0);
    // 20 C would show as 68 F, which differs from the fixed 70, so the check below can tell which
    // source was used.
    publish("the house has a temperature", "house/temperature", "20");
    driver.then("the main window", [] { return findMainWindow() != nullptr; });
    driver.wait(1500);  // a tick
    driver.then("the fixed readings, no connection", [this] {
        EXPECT_FALSE(interfaceUnitConnected());
        EXPECT_STREQ(monitorState.currentTemperature, "70");
        EXPECT_STREQ(monitorState.currentHumidity, "40");
        // Index 1 is zone 2, tripped in the fixed readings. It is not enabled here, so the log
        // holds just the start and the stop.
        EXPECT_EQ(monitorState.zoneTripped[1], 1);
        EXPECT_EQ(house->latest.count("lookout/status"), 0u);
        findMainWindow()->close();
        return true;
    });
    testing::internal::CaptureStderr();
    const int exitCode = driver.run();
    const std::string errors = testing::internal::GetCapturedStderr();
    // The mode is put back before the checks, whatever they find.
    chmod(appConfigDir().c_str(), 0755);
    EXPECT_EQ(exitCode, 0);
    const std::string said =
        "clookout: [Interface Unit] of clookout.ini is not used, as others could change it: " + appConfigDir() +
        " may be written by every user; the fixed readings are used\n";
    // The second search starts one past the first hit. If there was no hit, npos + 1 wraps to 0
    // and the whole text is searched again, so just the first check fails.
    const auto at = errors.find(said);
    EXPECT_NE(at, std::string::npos) << errors;
    EXPECT_EQ(errors.find(said, at + 1), std::string::npos) << "said more than once: " << errors;
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
}

TEST_F(HouseRun, TheHouseIsHeardWhileADialogIsOpen)
{
    section = unitSection(broker) + "sBaseTopic=lookout\r\nsZone1=house/zone1\r\n";
    prepare();
    driver.then("connected", [] { return findMainWindow() && interfaceUnitSubscribed(); });
    driver.then("View Settings", [] { return chooseMenuItem("View Settings"); });
    driver.then("the dialog is open", [] { return activeModalWindow() != 0; });
    publish("zone 1 trips", "house/zone1", "ON");
    // Both the alarm and its message must come while the dialog runs its own event loop, so the
    // ticks and the broker connection have to go on inside it.
    driver.then("zone 1 in alarm, the dialog still open",
                [this] { return monitorState.zoneInAlarm[0] == 1 && house->latest["lookout/zone1"] == "in alarm"; });
    driver.then("the dialog answered", [] {
        EXPECT_NE(activeModalWindow(), 0u);
        SendMessage(activeModalWindow(), WM_COMMAND, IDOK, 0);
        return true;
    });
    // The window is closed once the dialog has gone. The zone is never released, so no "cleared"
    // record is expected.
    driver.then("close", [] {
        if (activeModalWindow() != 0)
            return false;
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, "Alarm Zone 1 in alarm  ", STOPPED}));
}

// No step closes the window: answering the failure box has to end the run, still with exit code 0
// and a normal stop record.
TEST_F(HouseRun, TheUnitGoingOfflineEndsTheRunThroughTheFailurePath)
{
    section = unitSection(broker) + "sAvailability=house/unit\r\nsZone1=house/zone1\r\n";
    prepare();
    driver.then("connected", [] { return findMainWindow() && interfaceUnitSubscribed(); });
    publish("the unit goes offline", "house/unit", "offline");
    answer(UNIT_FAILURE, IDOK);
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, "Interface Unit Alert   ", STOPPED}));
}

TEST_F(HouseRun, TheBrokerDyingEndsTheRunOnceTheLimitHasPassed)
{
    // Without sAvailability the lost connection itself is the one sign of failure.
    section = unitSection(broker) + "iOfflineLimit=2\r\nsZone1=house/zone1\r\n";
    prepare();
    driver.then("connected", [] { return findMainWindow() && interfaceUnitSubscribed(); });
    driver.then("the broker dies", [this] {
        // The peer is let go while its broker still runs.
        house.reset();
        broker.kill();
        return true;
    });
    answer(UNIT_FAILURE, IDOK);
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, "Interface Unit Alert   ", STOPPED}));
}

TEST_F(HouseRun, ABrokerRestartingWithinTheLimitEndsNothing)
{
    // A limit of 30, against 2 in the test before, leaves room for the restart. The section was
    // written with the first start's details, so the broker must come back under the same ones.
    section = unitSection(broker) + "iOfflineLimit=30\r\nsZone1=house/zone1\r\n";
    prepare();
    driver.then("connected", [] { return findMainWindow() && interfaceUnitSubscribed(); });
    driver.then("the broker restarts", [this] {
        house.reset();
        broker.kill();
        EXPECT_TRUE(broker.start());
        house = std::make_unique<Peer>(broker, "house");
        return true;
    });
    driver.then("connected again", [] { return interfaceUnitSubscribed(); });
    driver.wait(2500);  // two more ticks
    driver.then("close", [] {
        EXPECT_EQ(activeMessageBox(), nullptr);
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
}

// The status field between the dividers, as the tick leaves it on the screen.
QImage statusField()
{
    return clientImage(mainWindow).copy(131, 246, 189, 23);
}

// Counts exact matches; pixels blended at the edges of the letters are left out.
int pixelsOf(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

const QColor TEXT_RED(255, 0, 0);
const QColor TEXT_GREEN(25, 150, 25);

// More than 20 red pixels mean that a text is there, and no green one means that nothing of
// "Audible Enabled" is left under it. Two red texts cannot be told apart this way, so the test
// below compares whole images.
bool onlyRed(const QImage& field)
{
    return pixelsOf(field, TEXT_RED) > 20 && pixelsOf(field, TEXT_GREEN) == 0;
}

bool onlyGreen(const QImage& field)
{
    return pixelsOf(field, TEXT_GREEN) > 20 && pixelsOf(field, TEXT_RED) == 0;
}

// The status field follows the external input and the fire from the house:
// each text is drawn whole on an erased field, so a shorter one leaves nothing
// of a longer one, and every showing of a text is the same image.
TEST_F(HouseRun, TheStatusFieldFollowsTheFireAndTheExternalInput)
{
    section = unitSection(broker) + "sZone1=house/zone1\r\nsExternalInput=house/external\r\nsFire=house/smoke\r\n";
    prepare();
    // The first showing of each text is kept as the reference for its later ones.
    auto enabled = std::make_shared<QImage>();
    auto disabled = std::make_shared<QImage>();
    auto fire = std::make_shared<QImage>();
    driver.then("Audible Enabled before the external input is heard", [=] {
        if (!findMainWindow() || !interfaceUnitSubscribed() || !onlyGreen(statusField()))
            return false;
        *enabled = statusField();
        return true;
    });
    publish("the external input off", "house/external", "OFF");
    driver.then("Audible Disabled", [=] {
        if (monitorState.externalInput != 0 || !onlyRed(statusField()))
            return false;
        *disabled = statusField();
        return true;
    });
    publish("the external input on", "house/external", "ON");
    driver.then("Audible Enabled again", [=] { return monitorState.externalInput == 1 && statusField() == *enabled; });
    publish("smoke", "house/smoke", "ON");
    driver.then("Fire Detected while the box is open", [=] {
        if (!messageBoxShows("A Fire Alarm has been detected !") || !onlyRed(statusField()))
            return false;
        *fire = statusField();
        // Both texts are red. If their images were equal, the later comparisons with either would
        // prove nothing.
        EXPECT_NE(*fire, *disabled);
        return pressMessageBoxButton(IDOK);
    });
    driver.then("Fire Detected after OK, nothing of Enabled left",
                [=] { return activeMessageBox() == nullptr && monitorState.audibleOn == 0 && statusField() == *fire; });
    publish("no more smoke", "house/smoke", "OFF");
    // The external input is still on here. The field says Disabled because the acknowledged fire
    // left audibleOn at 0.
    driver.then("Audible Disabled once the fire has cleared",
                [=] { return monitorState.fireLogState == 0 && statusField() == *disabled; });
    publish("smoke again", "house/smoke", "ON");
    driver.then("Fire Detected over Audible Disabled, nothing of it left", [=] {
        return messageBoxShows("A Fire Alarm has been detected !") && statusField() == *fire &&
               pressMessageBoxButton(IDOK);
    });
    publish("the external input off during the fire", "house/external", "OFF");
    // The fire takes precedence: a change of the external input does not alter the field until the
    // fire has cleared.
    driver.then("still Fire Detected", [=] {
        return activeMessageBox() == nullptr && monitorState.externalInput == 0 && statusField() == *fire;
    });
    publish("no more smoke again", "house/smoke", "OFF");
    driver.then("close on Audible Disabled", [=] {
        if (monitorState.fireLogState != 0 || statusField() != *disabled)
            return false;
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(60000), 0);
    // The second fire gets its own three records because the first had cleared; the external
    // input's changes leave none.
    EXPECT_EQ(loggedEvents(),
              (std::vector<std::string>{STARTED, "Fire Alarm Detected    ", "Fire Alarm Acknowledged",
                                        "Fire Alarm Cleared     ", "Fire Alarm Detected    ", "Fire Alarm Acknowledged",
                                        "Fire Alarm Cleared     ", STOPPED}));
}

// The unit's failure ends the run: its own notification and the zone's both
// go with it.
TEST_F(HouseRun, TheUnitFailureEndingTheRunTakesItsNotificationsAway)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    TestNotificationService service;
    ASSERT_TRUE(service.serveOn(bus.address()));
    // Set before run(), so that the program's notifications go to the test's own service.
    setNotificationBus(bus.address());
    section = unitSection(broker) + "sAvailability=house/unit\r\nsZone1=house/zone1\r\n";
    prepare();
    driver.then("connected", [] { return findMainWindow() && interfaceUnitSubscribed(); });
    publish("zone 1 trips", "house/zone1", "ON");
    driver.then("the zone's notification", [&] { return service.notified.size() == 1; });
    publish("the unit goes offline", "house/unit", "offline");
    driver.then("the unit's notification and its box", [&] {
        return service.notified.size() == 2 && messageBoxShows(UNIT_FAILURE) && pressMessageBoxButton(IDOK);
    });
    EXPECT_EQ(driver.run(), 0);
    // The closings travel over the bus and may arrive after run() has returned, so events are
    // pumped until both are in.
    EXPECT_TRUE(pumpUntil([&] { return service.closed.size() == 2; }, 20000));
    // The private bus ends with this test, so later ones must not be left pointing at it.
    setNotificationBus("/nonexistent");
    ASSERT_EQ(service.notified.size(), 2u);
    EXPECT_EQ(service.notified[1].summary, "Interface Unit Alert");
    // Compared as sets, since the two may be closed in either order. With two closings and two
    // ids, each was closed once.
    EXPECT_EQ(std::set<uint>(service.closed.begin(), service.closed.end()),
              (std::set<uint>{service.notified[0].id, service.notified[1].id}));
}

}  // namespace

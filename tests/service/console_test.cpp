// SPDX-License-Identifier: MIT
// The window started while the service holds the house is its console: the
// panel pixel for pixel the window program's in the same state, a dialog's
// OK kept in the service's settings with no record, the service's prompt as
// the same box (closed when answered elsewhere, answering it there when its
// OK is pressed here), and closing the console leaves the service watching.
#include "tests/e2e/e2e_fixture.h"

#include "core/monitor_state.h"
#include "platform/clock.h"
#include "platform/qt_host.h"
#include "shell/application.h"
#include "storage/event_texts.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/mqtt_peer.h"
#include "tests/support/notification_service.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>

namespace {

const QString NAME = QStringLiteral("io.github.casa_lookout.CasaLookout");
const QString PATH = QStringLiteral("/io/github/casa_lookout/CasaLookout");
const QString INTERFACE = QStringLiteral("io.github.casa_lookout.CasaLookout.Supervisor");

std::string event(const char* text)
{
    return std::string(text).substr(0, 23);
}

bool clickControl(HWND dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(widgetOf(GetDlgItem(dialog, id)));
    if (!button)
        return false;
    button->click();
    return true;
}

class ConsoleRun : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        // One moment for both windows, so that their date lines are the same;
        // each tick of a console reads it once, for its date line.
        setClockSource([this] {
            ++clockReads;
            return makeLocalTime(2027, 1, 3, 9, 30, 0);
        });
    }
    void TearDown() override
    {
        setClockSource({});
        ProgramTest::TearDown();
    }
    void startService()
    {
        service.startService(inWork("service"), {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
        ASSERT_TRUE(
            pumpUntil([] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(NAME); }, 20000))
            << service.errors();
    }
    QVariant serviceProperty(const char* name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(NAME, PATH, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << INTERFACE << QString::fromLatin1(name);
        const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }
    std::vector<std::string> serviceEvents()
    {
        const std::string saved = readFile(inWork("LOGFILE.DAT"));
        writeFile(inWork("LOGFILE.DAT"), readFile(inWork("service/LOGFILE.DAT")));
        const auto events = loggedEvents();
        writeFile(inWork("LOGFILE.DAT"), saved);
        return events;
    }

    // The service ended by this signal under a console: the console says so
    // once, and shows the last state it had until it is closed.
    void serviceGoneIsSaidOnce(int signal)
    {
        prepareFiles(defaultSettingsFile());
        startService();
        QImage before;
        int toldAt = 0;
        driver.then("the console after a tick", [&] {
            if (!findMainWindow() || clockReads < 1)
                return false;
            before = clientImage(mainWindow);
            return true;
        });
        driver.then("the service ended", [&] {
            service.signal(signal);
            return true;
        });
        driver.then("said", [&] {
            if (!messageBoxShows("The Casa Lookout service has stopped: this window no longer shows the house, and "
                                 "nothing watches it until the service is started again.") ||
                !pressMessageBoxButton(IDOK))
                return false;
            toldAt = clockReads;
            return true;
        });
        // Each tick would say it again: two more pass with no box.
        driver.then("said once", [&] {
            EXPECT_EQ(activeMessageBox(), nullptr) << "said again: " << activeMessageBoxText().toStdString();
            return activeMessageBox() != nullptr || clockReads >= toldAt + 2;
        });
        driver.then("the last state shown", [&] {
            EXPECT_TRUE(clientImage(mainWindow) == before) << "the console's panel changed after the service ended";
            return true;
        });
        driver.then("close", [] {
            findMainWindow()->close();
            return true;
        });
        EXPECT_EQ(driver.run(), 0);
        EXPECT_TRUE(service.waitForEnd());
    }

    PrivateBus bus;
    ProgramProcess service;
    std::atomic<int> clockReads{0};
};

TEST_F(ConsoleRun, ThePanelIsTheWindowProgramsAndADialogsOkLandsInTheService)
{
    const int zone2[4] = {0, 1, 0, 0};
    const int none[4] = {0, 0, 0, 0};
    const std::string settings = settingsFile("68", "50", 0, 0, zone2, none, 0);
    prepareFiles(settings);
    writeFile(inWork("service/LOGFILE.DAT"), logHeader());

    // The window program alone, in the house of the fixed readings.
    QImage alone;
    driver.then("the window program's panel after its ticks", [&] {
        if (!findMainWindow())
            return false;
        pumpUntil([] { return false; }, 2500);
        alone = clientImage(mainWindow);
        EXPECT_FALSE(alone.isNull());
        return true;
    });
    driver.then("close", [] {
        findMainWindow()->close();
        return true;
    });
    ASSERT_EQ(driver.run(), 0);
    ASSERT_EQ(readFile(inConfig("clookout.ini")), settings);

    // The service in the same state, and a window started beside it.
    startService();
    ProgramDriver console;
    console.then("the console's panel after its ticks", [&] {
        if (!findMainWindow())
            return false;
        pumpUntil([] { return false; }, 2500);
        EXPECT_TRUE(clientImage(mainWindow) == alone) << "the console's panel differs from the window program's";
        return true;
    });
    console.then("Set Alarms", [] { return chooseMenuItem("Set Alarms"); });
    console.then("zone 1 armed with OK", [] {
        const HWND dialog = activeModalWindow();
        if (!dialog || !findWindowByTitle("Alarm Control"))
            return false;
        return clickControl(dialog, 201) && clickControl(dialog, IDOK);
    });
    const int zones12[4] = {1, 1, 0, 0};
    const std::string armed = settingsFile("68", "50", 0, 0, zones12, none, 0);
    console.then("kept in the service's settings", [&] { return readFile(inConfig("clookout.ini")) == armed; });
    console.then("the console's panel shows it", [] { return monitorState.zoneEnabled[0] == 1; });
    console.then("Exit says what closes", [] { return chooseMenuItem("Exit"); });
    console.then("OK", [] {
        return messageBoxShows("This window closes; the Casa Lookout service keeps watching the house.\n\n"
                               "The service is stopped with: systemctl --user stop casa-lookout.service") &&
               pressMessageBoxButton(IDOK);
    });
    EXPECT_EQ(console.run(), 0);

    // The service watches on; its log has no record of the console's.
    pumpUntil([] { return false; }, 1500);
    EXPECT_TRUE(service.running());
    EXPECT_EQ(serviceEvents(), (std::vector<std::string>{event(EVENT_STARTED), event(EVENT_ZONE_IN_ALARM[1])}));
    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForEnd()) << service.errors();
    EXPECT_EQ(readFile(inConfig("clookout.ini")), armed);
}

TEST_F(ConsoleRun, ThePromptOpensAsTheBoxAndItsAnswerAnywhereClosesIt)
{
    MqttBroker broker;
    ASSERT_TRUE(broker.start());
    Peer house(broker, "house");
    ASSERT_TRUE(house.connect());
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, none, none, 1) + "\r\n" + unitSection(broker) +
                 "sBaseTopic=lookout\r\nsFire=house/smoke\r\n");
    startService();
    ASSERT_TRUE(house.hears("lookout/status", "online")) << service.errors();

    const QString FIRE = QStringLiteral("A Fire Alarm has been detected !");
    driver.then("the console", [] { return findMainWindow() != nullptr; });
    driver.then("smoke", [&] {
        house.publish("house/smoke", "ON", true);
        return true;
    });
    // Answered elsewhere (another console, a script): the box closes here.
    driver.then("the fire's box", [&] { return messageBoxShows(FIRE); });
    driver.then("answered elsewhere", [&] {
        QDBusMessage answer = QDBusMessage::createMethodCall(NAME, PATH, INTERFACE, QStringLiteral("AnswerPrompt"));
        answer << serviceProperty("PromptId").toUInt();
        QDBusConnection::sessionBus().asyncCall(answer);
        return true;
    });
    driver.then("closed here", [&] { return activeMessageBox() == nullptr && serviceProperty("PromptId") == 0u; });
    driver.then("no more smoke", [&] {
        house.publish("house/smoke", "OFF", true);
        return true;
    });
    driver.then("the fire cleared", [&] { return !serviceProperty("Fire").toBool(); });
    // A second fire: OK here answers it in the service.
    driver.then("smoke again", [&] {
        house.publish("house/smoke", "ON", true);
        return true;
    });
    driver.then("OK on the box", [&] { return messageBoxShows(FIRE) && pressMessageBoxButton(IDOK); });
    driver.then("answered in the service",
                [&] { return serviceProperty("PromptId") == 0u && service.says("answered with OK from a console"); });
    driver.then("close", [] {
        if (activeModalWindow() != 0)
            return false;
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(60000), 0);
    EXPECT_TRUE(service.running());
    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForEnd()) << service.errors();
    EXPECT_EQ(serviceEvents(), (std::vector<std::string>{event(EVENT_STARTED), event(EVENT_FIRE_DETECTED),
                                                         event(EVENT_FIRE_ACKNOWLEDGED), event(EVENT_FIRE_CLEARED),
                                                         event(EVENT_FIRE_DETECTED), event(EVENT_FIRE_ACKNOWLEDGED),
                                                         event(EVENT_STOPPED)}));
}

// The panic's box, with the blanks of its caption and text, as the window
// program opens it; its OK here closes it in the service.
TEST_F(ConsoleRun, ThePanicPromptIsTheWindowProgramsBox)
{
    MqttBroker broker;
    ASSERT_TRUE(broker.start());
    Peer house(broker, "house");
    ASSERT_TRUE(house.connect());
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, none, none, 0) + "\r\n" + unitSection(broker) +
                 "sBaseTopic=lookout\r\nsPanic=house/panic\r\n");
    startService();
    ASSERT_TRUE(house.hears("lookout/status", "online")) << service.errors();

    driver.then("the console", [] { return findMainWindow() != nullptr; });
    driver.then("the panic button", [&] {
        house.publish("house/panic", "1", true);
        return true;
    });
    driver.then("the panic's box", [] {
        return messageBoxShows(" Panic Alarm Tripped !") && activeMessageBoxCaption() == " Panic Alarm " &&
               (activeMessageBoxStyle() & MB_ICONEXCLAMATION) == MB_ICONEXCLAMATION;
    });
    driver.then("published trimmed", [&] { return house.latest["lookout/prompt"] == "Panic Alarm Tripped !"; });
    driver.then("OK", [] { return pressMessageBoxButton(IDOK); });
    driver.then("answered in the service", [&] { return serviceProperty("PromptId") == 0u; });
    driver.then("close", [] {
        if (activeModalWindow() != 0)
            return false;
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(60000), 0);
    EXPECT_TRUE(service.says("\"Panic Alarm\" answered with OK from a console")) << service.errors();
    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForEnd()) << service.errors();
}

TEST_F(ConsoleRun, TheServiceGoneUnderTheConsoleIsSaidOnce)
{
    serviceGoneIsSaidOnce(SIGTERM);
    EXPECT_FALSE(service.crashed());
    EXPECT_EQ(service.exitCode(), 0);
}

// Killed, with no word to anyone: the console learns it from the session bus
// all the same.
TEST_F(ConsoleRun, TheServiceKilledUnderTheConsoleIsSaidOnce)
{
    serviceGoneIsSaidOnce(SIGKILL);
    EXPECT_TRUE(service.crashed());
}

}  // namespace

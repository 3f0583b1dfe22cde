// SPDX-License-Identifier: MIT
// Consoles in processes of their own beside the service, as a user opens
// them: a console killed with a dialog open and a selection changed leaves
// the service's log, settings and state as they were, and the service takes
// the next console; the fire's prompt opens in two consoles as the same box,
// and OK in either closes it in the other.
//
// The other process is this test program again, running only the disabled
// test ConsolePeer.DISABLED_Console, which drives the program as a console in
// the role its environment names and says what it sees on its standard
// output.
#include "tests/e2e/e2e_fixture.h"
#include "tests/service/notify_socket.h"

#include "core/monitor_state.h"
#include "platform/qt_host.h"
#include "storage/event_texts.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/mqtt_peer.h"
#include "tests/support/notification_service.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace {

const QString NAME = QStringLiteral("io.github.casa_lookout.CasaLookout");
const QString PATH = QStringLiteral("/io/github/casa_lookout/CasaLookout");
const QString INTERFACE = QStringLiteral("io.github.casa_lookout.CasaLookout.Supervisor");
const QString FIRE = QStringLiteral("A Fire Alarm has been detected !");
const char* const ROLE = "LOOKOUT_CONSOLE_PEER";
// The test's session bus: the test program's main points the bus nowhere.
const char* const ROLE_BUS = "LOOKOUT_CONSOLE_PEER_BUS";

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

// A line for the test that started this console.
void say(const char* what)
{
    std::printf("console peer: %s\n", what);
    std::fflush(stdout);
}

// True once the test that started this console has written this line.
bool told(const char* what)
{
    static std::string lines;
    pollfd input{0, POLLIN, 0};
    char text[256];
    while (::poll(&input, 1, 0) > 0) {
        const ssize_t length = ::read(0, text, sizeof text);
        if (length <= 0)
            break;
        lines.append(text, static_cast<std::size_t>(length));
    }
    return lines.find(std::string(what) + "\n") != std::string::npos;
}

// The console in the other process.  "dialog": Set Temperature opened on
// the service's values, 75 and Cool chosen, and then held open until the
// process is killed.  "prompt": the fire's box seen and closed from
// elsewhere, then seen again and answered here with OK when the test says so.
TEST(ConsolePeer, DISABLED_Console)
{
    const char* role = std::getenv(ROLE);
    const char* bus = std::getenv(ROLE_BUS);
    ASSERT_TRUE(role && bus);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
    ProgramDriver console;
    console.then("the console", [] { return findMainWindow() != nullptr; });
    if (std::string(role) == "dialog") {
        console.then("the service's set point", [] { return std::string(monitorState.setTemperature) == "68"; });
        console.then("Set Temperature", [] { return chooseMenuItem("Set Temperature"); });
        console.then("75 and Cool chosen", [] {
            const HWND dialog = activeModalWindow();
            if (!dialog || !findWindowByTitle("Temperature Control"))
                return false;
            auto* list = qobject_cast<QListWidget*>(widgetOf(GetDlgItem(dialog, 101)));
            if (!list || list->currentRow() != 18)
                return false;
            list->setCurrentRow(25);
            return list->currentItem()->text() == "75" && clickControl(dialog, 107) && IsDlgButtonChecked(dialog, 107);
        });
        console.then("said", [] {
            say("dialog open");
            return true;
        });
        console.then("held open until killed", [] { return false; });
    } else {
        console.then("said", [] {
            say("attached");
            return true;
        });
        console.then("the fire's box", [] {
            if (!messageBoxShows(FIRE) || activeMessageBoxCaption() != "Fire Alarm Detection" ||
                (activeMessageBoxStyle() & MB_ICONHAND) != MB_ICONHAND)
                return false;
            say("box open");
            return true;
        });
        console.then("closed from elsewhere", [] {
            if (activeMessageBox() != nullptr)
                return false;
            say("box closed");
            return true;
        });
        console.then("OK on the box again", [] {
            if (!messageBoxShows(FIRE) || !told("answer") || !pressMessageBoxButton(IDOK))
                return false;
            say("box answered");
            return true;
        });
        console.then("close", [] {
            if (activeModalWindow() != 0)
                return false;
            findMainWindow()->close();
            return true;
        });
    }
    EXPECT_EQ(console.run(60000), 0);
}

// A console started as a user starts one, in the session of the test.
class PeerConsole {
public:
    explicit PeerConsole(const char* role)
    {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QString::fromLatin1(ROLE), QString::fromLatin1(role));
        variables.insert(QString::fromLatin1(ROLE_BUS), variables.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        process_.setProcessEnvironment(variables);
        process_.setProgram(QCoreApplication::applicationFilePath());
        process_.setArguments(
            {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=ConsolePeer.*")});
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        EXPECT_TRUE(process_.waitForStarted(10000));
    }
    PeerConsole(const PeerConsole&) = delete;
    ~PeerConsole()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // True once it has said this (its other output is kept for the failure).
    void tell(const char* what)
    {
        process_.write((std::string(what) + "\n").c_str());
        process_.waitForBytesWritten(5000);
    }
    bool said(const std::string& what)
    {
        output_ += process_.readAll().toStdString();
        return output_.find("console peer: " + what + "\n") != std::string::npos;
    }
    const std::string& output() const { return output_; }
    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }
    bool ended(int limitMs = 20000)
    {
        const bool done = process_.state() == QProcess::NotRunning || process_.waitForFinished(limitMs);
        output_ += process_.readAll().toStdString();
        return done;
    }
    bool endedWell() const { return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0; }

private:
    QProcess process_;
    std::string output_;
};

class ConsoleProcesses : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    }
    void startService(const std::map<std::string, std::string>& environment = {})
    {
        std::map<std::string, std::string> variables = environment;
        variables["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
        service.startService(inWork("service"), variables);
        ASSERT_TRUE(
            pumpUntil([] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(NAME); }, 20000))
            << service.errors();
    }
    QVariantMap serviceState()
    {
        QDBusMessage getAll = QDBusMessage::createMethodCall(
            NAME, PATH, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        getAll << INTERFACE;
        const QDBusReply<QVariantMap> reply = QDBusConnection::sessionBus().call(getAll);
        return reply.isValid() ? reply.value() : QVariantMap();
    }
    // Every property, one "name=value" a line (the zones' arrays as digits, the
    // whole report as its fields by name).
    std::string stateText()
    {
        std::string text;
        const QVariantMap state = serviceState();
        for (auto it = state.cbegin(); it != state.cend(); ++it) {
            QString value = it.value().toString();
            if (it.value().canConvert<QDBusArgument>()) {
                value.clear();
                const QString signature = it.value().value<QDBusArgument>().currentSignature();
                if (signature == QLatin1String("ai")) {
                    for (const int flag : qdbus_cast<QList<int>>(it.value()))
                        value += QString::number(flag);
                } else {
                    const QVariantMap fields = qdbus_cast<QVariantMap>(it.value());
                    for (auto field = fields.cbegin(); field != fields.cend(); ++field)
                        value += field.key() + ":" + field.value().toString() + " ";
                }
            }
            text += it.key().toStdString() + "=" + value.toStdString() + "\n";
        }
        return text;
    }
    QVariant serviceProperty(const char* name) { return serviceState().value(QString::fromLatin1(name)); }
    std::vector<std::string> serviceEvents()
    {
        const std::string saved = readFile(inWork("LOGFILE.DAT"));
        writeFile(inWork("LOGFILE.DAT"), readFile(inWork("service/LOGFILE.DAT")));
        const auto events = loggedEvents();
        writeFile(inWork("LOGFILE.DAT"), saved);
        return events;
    }

    PrivateBus bus;
    ProgramProcess service;
};

TEST_F(ConsoleProcesses, AConsoleKilledInADialogChangesNothingAndTheServiceTakesTheNext)
{
    const int zone2[4] = {0, 1, 0, 0};
    const int none[4] = {0, 0, 0, 0};
    const std::string settings = settingsFile("68", "50", 1, 0, zone2, none, 0);
    prepareFiles(settings);
    // The watchdog's pings come from the service's ticks (every tick at this
    // limit): they tell the test when a tick has run.
    NotifySocket manager;
    startService({{"NOTIFY_SOCKET", manager.address()}, {"WATCHDOG_USEC", "4000000"}});
    const auto nextTick = [&] {
        for (std::string message = manager.next(20000); !message.empty(); message = manager.next(20000))
            if (message == "WATCHDOG=1")
                return true;
        return false;
    };
    ASSERT_TRUE(nextTick()) << service.errors();
    const std::string log = readFile(inWork("service/LOGFILE.DAT"));
    const std::string state = stateText();
    for (const char* property : {"SetTemperature=68\n", "TemperatureMode=1\n", "ZoneEnabled=0100\n", "PromptId=0\n"})
        ASSERT_NE(state.find(property), std::string::npos) << state;

    {
        PeerConsole killed("dialog");
        ASSERT_TRUE(pumpUntil([&] { return killed.said("dialog open"); }, 30000)) << killed.output();
        ::kill(killed.pid(), SIGKILL);
        ASSERT_TRUE(killed.ended());
    }
    // Two ticks after the kill: whatever the console had sent has been taken.
    ASSERT_TRUE(nextTick() && nextTick()) << service.errors();
    EXPECT_TRUE(service.running());
    // It holds its name on the bus all along, and says nothing of it at each tick.
    EXPECT_EQ(service.errors().find("no console can attach"), std::string::npos) << service.errors();
    EXPECT_EQ(readFile(inWork("service/LOGFILE.DAT")), log);
    EXPECT_EQ(readFile(inConfig("clookout.ini")), settings);
    EXPECT_EQ(stateText(), state);

    // The next console attaches, with the service's values in its dialog.
    driver.then("the console", [] { return findMainWindow() != nullptr && monitorState.zoneInAlarm[1] == 1; });
    driver.then("Set Temperature", [] { return chooseMenuItem("Set Temperature"); });
    driver.then("on the service's values, then Cancel", [] {
        const HWND dialog = activeModalWindow();
        if (!dialog || !findWindowByTitle("Temperature Control"))
            return false;
        auto* list = qobject_cast<QListWidget*>(widgetOf(GetDlgItem(dialog, 101)));
        EXPECT_TRUE(list && list->currentItem() && list->currentItem()->text() == "68");
        EXPECT_TRUE(IsDlgButtonChecked(dialog, 106));
        return clickControl(dialog, IDCANCEL);
    });
    driver.then("close", [] {
        if (activeModalWindow() != 0)
            return false;
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(), 0);
    EXPECT_TRUE(service.running());
    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForEnd()) << service.errors();
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_EQ(serviceEvents(),
              (std::vector<std::string>{event(EVENT_STARTED), event(EVENT_ZONE_IN_ALARM[1]), event(EVENT_STOPPED)}));
    EXPECT_EQ(readFile(inConfig("clookout.ini")), settings);
}

TEST_F(ConsoleProcesses, TheFiresBoxInTwoConsolesClosesInOneWhenAnsweredInTheOther)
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

    // One console here, one in a process of its own.
    PeerConsole other("prompt");
    driver.then("both consoles", [&] { return findMainWindow() != nullptr && other.said("attached"); });
    driver.then("smoke", [&] {
        house.publish("house/smoke", "ON", true);
        return true;
    });
    driver.then("the same box in both", [&] {
        return messageBoxShows(FIRE) && activeMessageBoxCaption() == "Fire Alarm Detection" &&
               (activeMessageBoxStyle() & MB_ICONHAND) == MB_ICONHAND && other.said("box open");
    });
    driver.then("OK here", [] { return pressMessageBoxButton(IDOK); });
    driver.then("closed there", [&] { return other.said("box closed"); });
    driver.then("answered in the service", [&] { return serviceProperty("PromptId") == 0u; });
    driver.then("no more smoke", [&] {
        house.publish("house/smoke", "OFF", true);
        return true;
    });
    driver.then("the fire cleared", [&] { return !serviceProperty("Fire").toBool(); });
    driver.then("smoke again", [&] {
        house.publish("house/smoke", "ON", true);
        return true;
    });
    driver.then("the box here", [&] {
        if (!messageBoxShows(FIRE))
            return false;
        other.tell("answer");
        return true;
    });
    driver.then("OK there closes it here", [&] { return other.said("box answered") && activeMessageBox() == nullptr; });
    driver.then("close", [] {
        if (activeModalWindow() != 0)
            return false;
        findMainWindow()->close();
        return true;
    });
    EXPECT_EQ(driver.run(60000), 0) << other.output();
    ASSERT_TRUE(other.ended()) << other.output();
    EXPECT_TRUE(other.endedWell()) << other.output();
    EXPECT_TRUE(service.running());
    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForEnd()) << service.errors();
    EXPECT_EQ(serviceEvents(), (std::vector<std::string>{event(EVENT_STARTED), event(EVENT_FIRE_DETECTED),
                                                         event(EVENT_FIRE_ACKNOWLEDGED), event(EVENT_FIRE_CLEARED),
                                                         event(EVENT_FIRE_DETECTED), event(EVENT_FIRE_ACKNOWLEDGED),
                                                         event(EVENT_STOPPED)}));
}

}  // namespace

// SPDX-License-Identifier: MIT
// The service on a session bus of the test's own, as its consoles and
// scripts see it: the panel's state in properties, told with
// PropertiesChanged; a dialog's OK lands in the settings at once with no
// record, as the window's own dialog; bad arguments get an error and change
// nothing; the fire prompt answered from one of two consoles is closed for
// both, and a second answer to it answers nothing.
#include "tests/e2e/e2e_fixture.h"

#include "platform/prompts.h"
#include "platform/qt_host.h"
#include "storage/event_texts.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/mqtt_peer.h"
#include "tests/support/notification_service.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include <csignal>
#include <memory>

namespace {

// The tests run the service as a process of its own on a private session bus and talk to it the
// way consoles do. A Console has its own bus connection: property and call ask the service and
// block for the reply, while PropertiesChanged signals gather in told only as the event loop runs,
// so tests wait for them with pumpUntil. The settings files must be written before startService,
// which starts the process, connects the first console and waits for the service's name on the
// bus. Each test ends the service with SIGTERM and compares the whole event log.
const QString NAME = QStringLiteral("io.github.casa_lookout.CasaLookout");
const QString PATH = QStringLiteral("/io/github/casa_lookout/CasaLookout");
const QString INTERFACE = QStringLiteral("io.github.casa_lookout.CasaLookout.Supervisor");
const std::string CODE = "52-08 c";

// Cuts a text to its first 23 characters, the form in which the logged events are compared; a
// shorter text stays whole.
std::string event(const char* text)
{
    return std::string(text).substr(0, 23);
}

// One console's connection: its calls, and what PropertiesChanged told it.
class Console : public QObject {
    Q_OBJECT
public:
    // Qt keeps bus connections by name within the process, and a name already in use would give
    // back the existing connection. Two consoles therefore need different names to be separate
    // clients on the bus.
    Console(const std::string& address, const QString& name)
        : bus_(QDBusConnection::connectToBus(QString::fromStdString(address), name)),
          name_(name)
    {
        // The slot is looked up by its signature at run time, so the types here must match those
        // of changed, and the class needs its moc output.
        bus_.connect(NAME, PATH, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                     this, SLOT(changed(QString, QVariantMap, QStringList)));
    }
    ~Console() override { QDBusConnection::disconnectFromBus(name_); }

    bool connected() const { return bus_.isConnected(); }
    // Asks the bus daemon who owns the name, so it gives an answer even while the service is not
    // running.
    bool serviceThere() const { return bus_.interface()->isServiceRegistered(NAME); }
    QVariant property(const char* name) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(NAME, PATH, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << INTERFACE << QString::fromLatin1(name);
        const QDBusReply<QDBusVariant> reply = bus_.call(get);
        // A failed read gives an invalid QVariant, which reads as "" or 0; a caller that must tell
        // the two apart has to check isValid.
        return reply.isValid() ? reply.value().variant() : QVariant();
    }
    // The error's name, or "" when the call was answered.
    QString call(const QString& method, const QVariantList& arguments) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(NAME, PATH, INTERFACE, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus_.call(message);
        // A null QString compares equal to "", so callers test for success with "".
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
    }

    // The report whole, each field by its name.
    QVariantMap report() const { return qdbus_cast<QVariantMap>(property("Report")); }

    // Every value PropertiesChanged told, latest last.
    QVariantMap told;

private slots:
    // Merges each signal into told. insert replaces the value under a key, so told holds the last
    // value of each property and keeps those a signal does not mention. The list of invalidated
    // names is not used.
    void changed(const QString& interface, const QVariantMap& values, const QStringList&)
    {
        if (interface != INTERFACE)
            return;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            told.insert(it.key(), it.value());
    }

private:
    QDBusConnection bus_;
    QString name_;
};

class ConsoleBusRun : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so no service is started
        // without a bus.
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    }
    void startService()
    {
        // The variable points the service at the private bus, which keeps it off the desktop
        // session's own.
        service.startService(workDir(), {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
        console = std::make_unique<Console>(bus.address(), QStringLiteral("console-1"));
        ASSERT_TRUE(console->connected());
        // The process needs time to start and take its name; calls made before that would fail.
        ASSERT_TRUE(pumpUntil([&] { return console->serviceThere(); }, 20000)) << service.errors();
    }

    // Members are destroyed in reverse order, so the console and the service go before the bus
    // they are connected to.
    PrivateBus bus;
    ProgramProcess service;
    std::unique_ptr<Console> console;
};

TEST_F(ConsoleBusRun, ADialogsOkLandsInTheSettingsAtOnceAndBadArgumentsChangeNothing)
{
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, none, none, 0));
    startService();
    EXPECT_EQ(console->property("Temperature").toString(), "70");
    EXPECT_EQ(console->property("SetTemperature").toString(), "68");
    EXPECT_EQ(console->property("Folder").toString().toStdString(), workDir());

    // Set Temperature's OK: on disk at once, no record, told to the consoles.
    EXPECT_EQ(console->call("SetTemperature", {72, 1}), "");
    // The reply to the call and the change signal are separate messages, so the new value may
    // reach told only after call has returned.
    ASSERT_TRUE(pumpUntil([&] { return console->told.value("SetTemperature").toString() == "72"; }, 20000));
    EXPECT_EQ(console->told.value("TemperatureMode").toInt(), 1);
    const int zones13[4] = {1, 0, 1, 0};
    const int delay3[4] = {0, 0, 1, 0};
    // The lists are wrapped as QList<int> so that they travel as arrays of integers; a plain list
    // of variants would have another D-Bus signature.
    EXPECT_EQ(console->call("SetAlarms", {QVariant::fromValue(QList<int>{1, 0, 1, 0}),
                                          QVariant::fromValue(QList<int>{0, 0, 1, 0}), true}),
              "");
    // 45: in the Set Humidity dialog's list (20 to 70), as a console's OK sends it.
    EXPECT_EQ(console->call("SetHumidity", {45, 2}), "");
    // One expected file for all three calls: 72 with mode 1, 45 with mode 2, zones 1 and 3
    // enabled, zone 3 delayed, and the last flag set.
    const std::string wanted = settingsFile("72", "45", 1, 2, zones13, delay3, 1);
    ASSERT_TRUE(pumpUntil([&] { return settings() == wanted; }, 20000)) << settings();

    // Bad arguments: an error, and nothing changes.
    const struct {
        const char* method;
        QVariantList arguments;
    } bad[] = {
        {"SetTemperature", {91, 1}},
        {"SetTemperature", {72, 3}},
        {"SetTemperature", {49, 1}},
        {"SetHumidity", {19, 0}},
        {"SetHumidity", {71, 0}},
        {"SetAlarms", {QVariant::fromValue(QList<int>{1, 0, 1}), QVariant::fromValue(QList<int>{0, 0, 0, 0}), false}},
        {"SetAlarms",
         {QVariant::fromValue(QList<int>{1, 0, 2, 0}), QVariant::fromValue(QList<int>{0, 0, 0, 0}), false}},
        {"AnswerPrompt", {0u}},
        {"AnswerPrompt", {7u}},
    };
    for (const auto& call : bad)
        EXPECT_NE(console->call(call.method, call.arguments), "") << call.method;
    // A string in place of the integer changes the call's signature, so no method matches and the
    // error is the bus's own UnknownMethod.
    EXPECT_EQ(console->call("SetTemperature", {QStringLiteral("72"), 1}), "org.freedesktop.DBus.Error.UnknownMethod");
    // The condition is never true, so this just runs the event loop for 1.5 seconds; the settings
    // are compared afterwards to catch a late write.
    pumpUntil([] { return false; }, 1500);  // a tick or so for anything queued
    EXPECT_EQ(settings(), wanted);

    // The report whole, told with the rest, says what the named properties say.
    const QVariantMap told = qdbus_cast<QVariantMap>(console->told.value("Report"));
    EXPECT_EQ(told.value("set_temperature").toString(), "72") << "told with the tick";
    const QVariantMap whole = console->report();
    const struct {
        const char* property;
        const char* field;
    } same[] = {
        {"Temperature", "temperature"},
        {"Humidity", "humidity"},
        {"SetTemperature", "set_temperature"},
        {"SetHumidity", "set_humidity"},
        {"TemperatureMode", "temperature_mode"},
        {"HumidityMode", "humidity_mode"},
        {"Fire", "fire"},
        {"Panic", "panic"},
        {"ExternalInput", "external_input"},
        {"Heating", "heating"},
        {"Cooling", "cooling"},
        {"Humidifier", "humidifier"},
        {"AudibleOn", "audible_on"},
        {"AudibleOutput", "audible_output"},
        {"UnitNotResponding", "unit_not_responding"},
    };
    for (const auto& pair : same) {
        const QVariant named = console->property(pair.property);
        const QVariant field = whole.value(QString::fromLatin1(pair.field));
        // A missing field would read as 0 or "" and could pass for equal to an idle property, so
        // its presence is checked first.
        ASSERT_TRUE(field.isValid()) << pair.field;
        // Text is compared as text and everything else as an integer, so a boolean on one side
        // matches 0 or 1 on the other.
        if (named.typeId() == QMetaType::QString)
            EXPECT_EQ(field.toString(), named.toString()) << pair.property;
        else
            EXPECT_EQ(field.toInt(), named.toInt()) << pair.property;
    }
    const QList<int> enabled = qdbus_cast<QList<int>>(console->property("ZoneEnabled"));
    const QList<int> delayed = qdbus_cast<QList<int>>(console->property("ZoneDelayed"));
    ASSERT_EQ(enabled.size(), 4);
    ASSERT_EQ(delayed.size(), 4);
    for (int zone = 0; zone < 4; ++zone) {
        // The report's keys count zones from 1 and the arrays from 0: index 2 is compared with
        // zone3_enabled and zone3_delayed.
        const QString name = QStringLiteral("zone%1_").arg(zone + 1);
        EXPECT_EQ(whole.value(name + "enabled").toInt(), enabled[zone]) << zone;
        EXPECT_EQ(whole.value(name + "delayed").toInt(), delayed[zone]) << zone;
    }

    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForEnd()) << service.errors();
    // Just the start and the stop: neither the accepted dialogs nor the refused calls left a
    // record.
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{event(EVENT_STARTED), event(EVENT_STOPPED)}));
    EXPECT_EQ(settings(), wanted);
    // Gone from the bus with the service.
    EXPECT_TRUE(pumpUntil([&] { return !console->serviceThere(); }, 20000));
}

TEST_F(ConsoleBusRun, TheFirePromptAnsweredFromOneConsoleClosesForEveryConsole)
{
    MqttBroker broker;
    ASSERT_TRUE(broker.start());
    Peer house(broker, "house");
    ASSERT_TRUE(house.connect());
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, none, none, 1) + "\r\n" + unitSection(broker) +
                 "sBaseTopic=lookout\r\nsFire=house/smoke\r\n");
    startService();
    // The second console connects before the alarm is raised, because a signal sent earlier would
    // not reach it.
    Console other(bus.address(), QStringLiteral("console-2"));
    ASSERT_TRUE(other.connected());
    // Waiting for the service's own status message shows that it has reached the broker before the
    // smoke message is sent.
    ASSERT_TRUE(house.hears("lookout/status", "online")) << service.errors();

    house.publish("house/smoke", "ON", true);
    ASSERT_TRUE(pumpUntil(
        [&] { return console->told.value("Prompt").toString() == "A Fire Alarm has been detected !"; }, 20000))
        << service.errors();
    ASSERT_TRUE(
        pumpUntil([&] { return other.told.value("Prompt").toString() == "A Fire Alarm has been detected !"; }, 20000));
    EXPECT_EQ(console->property("PromptCaption").toString(), "Fire Alarm Detection");
    EXPECT_EQ(console->property("PromptStyle").toUInt(), uint{MB_OK | MB_ICONHAND | MB_ASKS_OPERATOR})
        << "its box as the alarm raised it";
    // The id is read from the service and not assumed. It must not be 0, an id AnswerPrompt
    // refuses in the test above.
    const uint id = console->property("PromptId").toUInt();
    ASSERT_NE(id, 0u);

    EXPECT_EQ(other.call("AnswerPrompt", {id}), "");
    // told held the alarm's text a moment ago, so an empty value can only have come from a newer
    // signal. This console has not answered anything itself.
    ASSERT_TRUE(pumpUntil([&] { return console->told.value("Prompt").toString().isEmpty(); }, 20000));
    ASSERT_TRUE(pumpUntil([&] { return other.told.value("Prompt").toString().isEmpty(); }, 20000));
    // The other console's OK came too late: it answers nothing.
    EXPECT_EQ(console->call("AnswerPrompt", {id}), "io.github.casa_lookout.CasaLookout.Error.NoSuchPrompt");
    EXPECT_TRUE(service.says("\"Fire Alarm Detection\" answered with OK from a console"));
    ASSERT_TRUE(waitFor([&] { return settings().find("audibleon=0") != std::string::npos; })) << settings();
    // Answering closes the prompt and turns the audible alarm off, but the fire itself is still
    // reported.
    EXPECT_TRUE(pumpUntil([&] { return console->report().value("fire").toInt() == 1; }, 20000))
        << "the report whole tells the fire";

    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForEnd()) << service.errors();
    // The log holds a single acknowledgement, so the late second answer left no record.
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{event(EVENT_STARTED), event(EVENT_FIRE_DETECTED),
                                                        event(EVENT_FIRE_ACKNOWLEDGED), event(EVENT_STOPPED)}));
}

}  // namespace

#include "console_bus_test.moc"

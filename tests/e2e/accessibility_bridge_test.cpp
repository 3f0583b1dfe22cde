// SPDX-License-Identifier: MIT
// The real program read as a screen reader reads it: on a virtual X display,
// with the desktop's accessibility bus (at-spi2-core's launcher and registry,
// on a session bus of the test's own) and the test as the reader on it,
// speaking AT-SPI over D-Bus.  The panel's parts have their names, roles and
// words; a zone going into alarm is told as a text change of its lamp, the
// fire's box is an alert, and the status field says the fire.
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/virtual_display.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/mqtt_peer.h"
#include "tests/support/notification_service.h"

#include "platform/qt_host.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char* const LAUNCHER = "/usr/libexec/at-spi-bus-launcher";

// AT-SPI's roles, as its D-Bus interface numbers them.
constexpr uint ROLE_ALERT = 2;
constexpr uint ROLE_IMAGE = 27;
constexpr uint ROLE_LABEL = 29;

struct ObjectRef {
    QString bus;
    QString path;
    bool operator==(const ObjectRef& other) const { return bus == other.bus && path == other.path; }
};

// One event a reader is told: its kind (the signal), detail, words and sender.
struct Heard {
    QString member;
    QString detail;
    QString words;
    QString path;
};

class EventEar : public QObject {
    Q_OBJECT

public:
    std::vector<Heard> heard;

public slots:
    void event(const QDBusMessage& message)
    {
        const QList<QVariant> arguments = message.arguments();
        Heard one{message.member(), QString(), QString(), message.path()};
        if (!arguments.isEmpty())
            one.detail = arguments[0].toString();
        if (arguments.size() > 3)
            one.words = arguments[3].value<QDBusVariant>().variant().toString();
        heard.push_back(one);
    }
};

// Waits while this process answers its side of the buses.
template <typename Condition> bool serveUntil(Condition condition, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

std::vector<ObjectRef> refsOf(const QDBusMessage& reply)
{
    std::vector<ObjectRef> refs;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return refs;
    const QDBusArgument list = reply.arguments()[0].value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString bus;
        QDBusObjectPath path;
        list.beginStructure();
        list >> bus >> path;
        list.endStructure();
        refs.push_back(ObjectRef{bus, path.path()});
    }
    list.endArray();
    return refs;
}

class AccessibilityBridge : public ProgramTest {
protected:
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        if (reader)
            QDBusConnection::disconnectFromBus("test-reader");
        // The launcher, its bus and the registry it started are one group.
        if (launcher.state() != QProcess::NotRunning) {
            ::kill(-static_cast<pid_t>(launcher.processId()), SIGTERM);
            if (!launcher.waitForFinished(5000)) {
                ::kill(-static_cast<pid_t>(launcher.processId()), SIGKILL);
                launcher.waitForFinished(5000);
            }
        }
        if (display.state() != QProcess::NotRunning) {
            display.kill();
            display.waitForFinished(5000);
        }
        ProgramTest::TearDown();
    }

    // The launcher on the test's session bus, with the accessibility switched
    // on as a desktop does when a screen reader runs; the address of its bus.
    QString startAccessibilityBus(const std::string& sessionBus)
    {
        const QString runtime = QString::fromStdString(workDir()) + "/../a11y-runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(sessionBus));
        environment.insert("XDG_RUNTIME_DIR", QFileInfo(runtime).canonicalFilePath());
        environment.insert("GSETTINGS_BACKEND", "memory");
        launcher.setProcessEnvironment(environment);
        launcher.setProgram(LAUNCHER);
        launcher.setChildProcessModifier([] { ::setpgid(0, 0); });
        launcher.start();
        if (!launcher.waitForStarted(10000))
            return QString();
        QDBusConnection session = QDBusConnection::connectToBus(QString::fromStdString(sessionBus), "test-session");
        QString address;
        serveUntil([&] {
            const QDBusMessage reply = session.call(
                QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
                QDBus::Block, 5000);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                address = reply.arguments()[0].toString();
            return !address.isEmpty();
        });
        for (const char* property : {"IsEnabled", "ScreenReaderEnabled"}) {
            QDBusMessage set = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                              "org.freedesktop.DBus.Properties", "Set");
            set << QString("org.a11y.Status") << QString(property) << QVariant::fromValue(QDBusVariant(true));
            session.call(set, QDBus::Block, 5000);
        }
        QDBusConnection::disconnectFromBus("test-session");
        return address;
    }

    QDBusMessage ask(const ObjectRef& object, const char* interface, const char* method,
                     const QList<QVariant>& arguments = {}) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(object.bus, object.path, interface, method);
        call.setArguments(arguments);
        return reader->call(call, QDBus::Block, 10000);
    }

    QString nameOf(const ObjectRef& object) const
    {
        const QDBusMessage reply = ask(object, "org.freedesktop.DBus.Properties", "Get",
                                       {QString("org.a11y.atspi.Accessible"), QString("Name")});
        return reply.arguments().isEmpty() ? QString()
                                           : reply.arguments()[0].value<QDBusVariant>().variant().toString();
    }

    uint roleOf(const ObjectRef& object) const
    {
        const QDBusMessage reply = ask(object, "org.a11y.atspi.Accessible", "GetRole");
        return reply.arguments().isEmpty() ? 0 : reply.arguments()[0].toUInt();
    }

    QString wordsOf(const ObjectRef& object) const
    {
        const QDBusMessage reply = ask(object, "org.a11y.atspi.Text", "GetText", {0, -1});
        return reply.arguments().isEmpty() ? QString() : reply.arguments()[0].toString();
    }

    std::vector<ObjectRef> childrenOf(const ObjectRef& object) const
    {
        return refsOf(ask(object, "org.a11y.atspi.Accessible", "GetChildren"));
    }

    // The program among the registry's applications.
    bool findProgram()
    {
        for (const ObjectRef& app : childrenOf({"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"})) {
            if (nameOf(app) == "Casa Lookout") {
                application = app;
                return true;
            }
        }
        return false;
    }

    // The first object below `root` with this name (and role, when given).
    bool find(const ObjectRef& root, const QString& name, ObjectRef* found, uint role = 0, int depth = 0) const
    {
        if (depth > 8)
            return false;
        for (const ObjectRef& child : childrenOf(root)) {
            if (nameOf(child) == name && (role == 0 || roleOf(child) == role)) {
                *found = child;
                return true;
            }
            if (find(child, name, found, role, depth + 1))
                return true;
        }
        return false;
    }

    QProcess display;
    QProcess launcher;
    QProcess program;
    std::unique_ptr<QDBusConnection> reader;
    ObjectRef application;
};

TEST_F(AccessibilityBridge, AZoneAlarmIsToldAsATextChangeAndTheFiresBoxIsAnAlert)
{
    if (!QFileInfo::exists(LAUNCHER))
        GTEST_SKIP() << "at-spi2-core is not installed";
    const QString number = startVirtualDisplay(display);
    if (number.isEmpty())
        GTEST_SKIP() << "no virtual X display (Xvfb) at hand";
    PrivateBus session;
    ASSERT_FALSE(session.address().empty()) << "dbus-daemon did not start";
    const QString a11yBus = startAccessibilityBus(session.address());
    ASSERT_FALSE(a11yBus.isEmpty()) << "the accessibility bus did not start";
    reader = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(a11yBus, "test-reader"));
    ASSERT_TRUE(reader->isConnected());

    // The reader asks the registry for the events a screen reader listens to.
    for (const char* kind : {"object:text-changed", "object:state-changed", "object:property-change"}) {
        QDBusMessage registration = QDBusMessage::createMethodCall(
            "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "RegisterEvent");
        registration << QString(kind) << QStringList() << QString();
        const QDBusMessage answer = reader->call(registration, QDBus::Block, 20000);
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << kind << ": " << answer.errorMessage().toStdString();
    }
    EventEar ear;
    for (const char* member : {"TextChanged", "StateChanged", "PropertyChange"})
        ASSERT_TRUE(reader->connect(QString(), QString(), "org.a11y.atspi.Event.Object", member, &ear,
                                    SLOT(event(QDBusMessage))));

    MqttBroker broker;
    ASSERT_TRUE(broker.start());
    Peer house(broker, "house");
    ASSERT_TRUE(house.connect());
    const int enabled[4] = {1, 0, 0, 0};
    const int none[4] = {0, 0, 0, 0};
    prepareFiles(settingsFile("68", "50", 0, 0, enabled, none, 1) + "\r\n" + unitSection(broker) +
                 "sZone1=house/zone1\r\nsFire=house/smoke\r\n");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", ":" + number);
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(session.address()));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(workDir()));
    program.setProgram(LOOKOUT_BINARY_DIR "/clookout");
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(serveUntil([&] { return findProgram(); }, 30000)) << program.readAllStandardError().toStdString();

    // The lamp: a picture named by its zone, its state its words.
    ObjectRef lamp;
    ASSERT_TRUE(serveUntil([&] { return find(application, "Zone 1", &lamp) && wordsOf(lamp) == "armed"; }, 30000));
    EXPECT_EQ(roleOf(lamp), ROLE_IMAGE);
    ObjectRef status;
    ASSERT_TRUE(find(application, "Status", &status));
    EXPECT_EQ(roleOf(status), ROLE_LABEL);
    EXPECT_EQ(wordsOf(status), "Audible Enabled");

    // The zone goes into alarm: the reader is told the lamp's new words.
    // (Kept by the broker, the reading reaches the program however soon it
    // has subscribed.)
    house.publish("house/zone1", "ON", true);
    const auto toldInAlarm = [&] {
        for (const Heard& one : ear.heard)
            if (one.member == "TextChanged" && one.path == lamp.path && one.detail == "insert" &&
                one.words == "in alarm")
                return true;
        return false;
    };
    ASSERT_TRUE(serveUntil(toldInAlarm, 30000)) << "no text change of the lamp heard";
    EXPECT_EQ(wordsOf(lamp), "in alarm");

    // A fire: its box is an alert, and the status field says so.
    house.publish("house/smoke", "ON", true);
    ObjectRef box;
    ASSERT_TRUE(serveUntil([&] { return find(application, "Fire Alarm Detection", &box, ROLE_ALERT); }, 30000));
    ObjectRef boxText;
    EXPECT_TRUE(find(box, "A Fire Alarm has been detected !", &boxText));
    EXPECT_TRUE(serveUntil([&] { return wordsOf(status) == "Fire Detected"; }, 10000)) << wordsOf(status).toStdString();

    // Nothing told a value: no part has one.
    for (const Heard& one : ear.heard)
        EXPECT_NE(one.detail, "accessible-value") << one.path.toStdString();

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(15000));
}

}  // namespace

#include "accessibility_bridge_test.moc"

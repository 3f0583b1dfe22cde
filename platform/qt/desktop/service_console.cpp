// SPDX-License-Identifier: MIT
// A console follows the service's object on the session bus: its properties
// (the report whole in one, taken field by field by its name) read once when
// attaching and then from PropertiesChanged, its name watched
// so that the console knows when the service has gone.  Calls go out without
// waiting: a service that hangs never freezes the console.
#include "platform/qt/desktop/service_console.h"

#include "platform/console.h"
#include "platform/kernel/report_fields.h"
#include "platform/qt/base/wake_up.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

namespace qthost {

namespace {

// Keeps a console's copy of the service's state and sends its commands. attachToService must
// succeed first: it reads every property once, then hooks up the change signal and the name
// watcher. From then on take merges each change into the shared view and wakeLoop tells the
// console to look again. takeServiceView hands out a copy of that view, while applyInService and
// answerServicePrompt send only while the service is attached and not gone.
const QString NAME = QStringLiteral("io.github.casa_lookout.CasaLookout");
const QString PATH = QStringLiteral("/io/github/casa_lookout/CasaLookout");
const QString INTERFACE = QStringLiteral("io.github.casa_lookout.CasaLookout.Supervisor");
const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");

// Neither flag is ever set back. Once gone is true, commands stay held back even if the name
// returns to the bus.
bool attached = false;
bool gone = false;
ServiceView view;

// The properties the service told, into the view: the report whole, and its
// prompt.
void take(const QVariantMap& values)
{
    // Only the names present are overwritten, because a change signal carries just what changed: a
    // map with PromptId alone leaves the report and the folder as they were. Unknown names are
    // passed over.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString& name = it.key();
        const QVariant& value = it.value();
        if (name == QLatin1String("Report"))
            view.house = reportFromNames(qdbus_cast<QVariantMap>(value));
        else if (name == QLatin1String("PromptId"))
            view.promptId = static_cast<int>(value.toUInt());
        else if (name == QLatin1String("PromptStyle"))
            view.promptStyle = static_cast<UINT>(value.toUInt());
        else if (name == QLatin1String("PromptCaption"))
            view.promptCaption = value.toString().toStdString();
        else if (name == QLatin1String("Prompt"))
            view.promptText = value.toString().toStdString();
        else if (name == QLatin1String("Folder"))
            view.folder = value.toString().toStdString();
    }
}

// The bus connection takes its slot by signature string, which needs a QObject with moc data;
// hence the moc include at the end.
class Follower : public QObject {
    Q_OBJECT
public slots:
    void changed(const QString& interface, const QVariantMap& values, const QStringList&)
    {
        // PropertiesChanged is one signal for all interfaces of an object, and its first argument
        // says whose properties these are.
        if (interface != INTERFACE)
            return;
        take(values);
        wakeLoop();
    }
};

void call(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(NAME, PATH, INTERFACE, method);
    message.setArguments(arguments);
    // The pending reply is dropped, so neither a result nor an error of the method comes back
    // here.
    QDBusConnection::sessionBus().asyncCall(message);
}

}  // namespace

bool attachToService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(NAME))
        return false;
    QDBusMessage getAll = QDBusMessage::createMethodCall(NAME, PATH, PROPERTIES, QStringLiteral("GetAll"));
    getAll << INTERFACE;
    // The one call to the service that waits, for at most 5 seconds. An error, a timeout or a
    // reply of another type ends the attempt before anything is connected.
    const QDBusReply<QVariantMap> reply = bus.call(getAll, QDBus::Block, 5000);
    if (!reply.isValid())
        return false;
    // Made without a parent and not deleted here, so it follows the service until the process
    // ends; it owns the watcher.
    auto* follower = new Follower;
    bus.connect(NAME, PATH, PROPERTIES, QStringLiteral("PropertiesChanged"), follower,
                SLOT(changed(QString, QVariantMap, QStringList)));
    auto* watcher = new QDBusServiceWatcher(NAME, bus, QDBusServiceWatcher::WatchForUnregistration, follower);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, [] {
        gone = true;
        wakeLoop();
    });
    take(reply.value());
    attached = true;
    return true;
}

}  // namespace qthost

using namespace qthost;

bool consoleOfService()
{
    return attached;
}

// A null out only asks whether the service is still there. After it has gone, the view keeps the
// last values told.
bool takeServiceView(ServiceView* out)
{
    if (out)
        *out = view;
    return !gone;
}

void applyInService(const RemoteCommand& command)
{
    if (!attached || gone)
        return;
    switch (command.kind) {
    case REMOTE_ALARMS: {
        QList<int> enabled, delayed;
        for (int zone = 0; zone < 4; ++zone) {
            enabled << command.zoneEnabled[zone];
            delayed << command.zoneDelayed[zone];
        }
        // The lists go in zone order, so zones 0 and 2 enabled give 1, 0, 1, 0. Any audibleOn
        // other than 1 is sent as false.
        call(QStringLiteral("SetAlarms"),
             {QVariant::fromValue(enabled), QVariant::fromValue(delayed), command.audibleOn == 1});
        break;
    }
    case REMOTE_TEMPERATURE: call(QStringLiteral("SetTemperature"), {int(command.setPoint), int(command.mode)}); break;
    case REMOTE_HUMIDITY: call(QStringLiteral("SetHumidity"), {int(command.setPoint), int(command.mode)}); break;
    default: break;
    }
}

void answerServicePrompt(int id)
{
    // The test for a positive id comes before the cast, which would turn -1 into 4294967295.
    if (attached && !gone && id > 0)
        call(QStringLiteral("AnswerPrompt"), {static_cast<uint>(id)});
}

#include "service_console.moc"

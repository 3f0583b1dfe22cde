// SPDX-License-Identifier: MIT
// A console follows the service's object on the session bus: its properties
// read once when attaching and then from PropertiesChanged, its name watched
// so that the console knows when the service has gone.  Calls go out without
// waiting: a service that hangs never freezes the console.
#include "platform/qt/desktop/service_console.h"

#include "platform/console.h"
#include "platform/qt/base/wake_up.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

#include <cstring>

namespace qthost {

namespace {

const QString NAME = QStringLiteral("io.github.casa_lookout.CasaLookout");
const QString PATH = QStringLiteral("/io/github/casa_lookout/CasaLookout");
const QString INTERFACE = QStringLiteral("io.github.casa_lookout.CasaLookout.Supervisor");
const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");

bool attached = false;
bool gone = false;
ServiceView view;

void copyDigits(char (&field)[3], const QVariant& value)
{
    const QByteArray text = value.toString().toLatin1();
    field[0] = text.size() > 0 ? text[0] : '-';
    field[1] = text.size() > 1 ? text[1] : '-';
    field[2] = '\0';
}

void copyFlags(int16_t (&field)[4], const QVariant& value)
{
    const QList<int> values = qdbus_cast<QList<int>>(value);
    for (int i = 0; i < 4; ++i)
        field[i] = static_cast<int16_t>(i < values.size() && values[i] == 1 ? 1 : 0);
}

int16_t flag(const QVariant& value)
{
    return value.toBool() ? 1 : 0;
}

// The properties the service told, into the view.
void take(const QVariantMap& values)
{
    SupervisorReport& h = view.house;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString& name = it.key();
        const QVariant& value = it.value();
        if (name == QLatin1String("Temperature"))
            copyDigits(h.temperature, value);
        else if (name == QLatin1String("Humidity"))
            copyDigits(h.humidity, value);
        else if (name == QLatin1String("SetTemperature"))
            copyDigits(h.setTemperature, value);
        else if (name == QLatin1String("SetHumidity"))
            copyDigits(h.setHumidity, value);
        else if (name == QLatin1String("TemperatureMode"))
            h.temperatureMode = static_cast<int16_t>(value.toInt());
        else if (name == QLatin1String("HumidityMode"))
            h.humidityMode = static_cast<int16_t>(value.toInt());
        else if (name == QLatin1String("ZoneEnabled"))
            copyFlags(h.zoneEnabled, value);
        else if (name == QLatin1String("ZoneDelayed"))
            copyFlags(h.zoneDelayed, value);
        else if (name == QLatin1String("ZoneTripped"))
            copyFlags(h.zoneTripped, value);
        else if (name == QLatin1String("ZoneInAlarm"))
            copyFlags(h.zoneInAlarm, value);
        else if (name == QLatin1String("Fire"))
            h.fireInput = flag(value);
        else if (name == QLatin1String("Panic"))
            h.panicInput = flag(value);
        else if (name == QLatin1String("ExternalInput"))
            h.externalInput = flag(value);
        else if (name == QLatin1String("Heating"))
            h.output[UNIT_HEATING] = flag(value);
        else if (name == QLatin1String("Cooling"))
            h.output[UNIT_COOLING] = flag(value);
        else if (name == QLatin1String("Humidifier"))
            h.output[UNIT_HUMIDIFIER] = flag(value);
        else if (name == QLatin1String("AudibleOutput"))
            h.output[UNIT_AUDIBLE] = flag(value);
        else if (name == QLatin1String("AudibleOn"))
            h.audibleOn = flag(value);
        else if (name == QLatin1String("UnitNotResponding"))
            h.unitNotResponding = flag(value);
        else if (name == QLatin1String("PromptId"))
            view.promptId = static_cast<int>(value.toUInt());
        else if (name == QLatin1String("PromptCaption"))
            view.promptCaption = value.toString().toStdString();
        else if (name == QLatin1String("Prompt"))
            view.promptText = value.toString().toStdString();
        else if (name == QLatin1String("Folder"))
            view.folder = value.toString().toStdString();
    }
}

class Follower : public QObject {
    Q_OBJECT
public slots:
    void changed(const QString& interface, const QVariantMap& values, const QStringList&)
    {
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
    const QDBusReply<QVariantMap> reply = bus.call(getAll, QDBus::Block, 5000);
    if (!reply.isValid())
        return false;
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
    if (attached && !gone && id > 0)
        call(QStringLiteral("AnswerPrompt"), {static_cast<uint>(id)});
}

#include "service_console.moc"

// SPDX-License-Identifier: MIT
#include "platform/service/console_bus.h"

#include "platform/interface_unit/dashboard.h"
#include "platform/interface_unit/interface_unit.h"
#include "platform/interface_unit/link/interface_unit_link.h"
#include "platform/kernel/report_fields.h"
#include "platform/prompts.h"
#include "platform/service/service_host.h"

#include <QMetaProperty>

#include <cstdio>

namespace svchost {

namespace {

// Until a first report has come, an all-zero one stands in, so the getters need no null check and
// the flags read as 0.
const SupervisorReport& report()
{
    static const SupervisorReport none{};
    const SupervisorReport* last = lastSupervisorReport();
    return last ? *last : none;
}

QString digits(const char (&field)[3])
{
    // The length is given because just the first two of the three characters are wanted; no
    // terminator is looked for.
    return QString::fromLatin1(field, 2);
}

QList<int> flags(const int16_t (&field)[4])
{
    return {field[0], field[1], field[2], field[3]};
}

// Exactly four values, each 0 or 1: {1,0,1,0} passes, while {1,0,2,0} and a list of three fail.
// SetAlarms relies on the size check when it indexes both lists from 0 to 3.
bool allFlags(const QList<int>& values)
{
    if (values.size() != 4)
        return false;
    for (const int value : values)
        if (value != 0 && value != 1)
            return false;
    return true;
}

}  // namespace

ConsoleBus::ConsoleBus(const QString& folder) : folder_(folder)
{
    // Starting from the present values means that the first tellChanges announces only what has
    // changed since construction.
    told_ = snapshot();
}

QString ConsoleBus::temperature() const
{
    return digits(report().temperature);
}
QString ConsoleBus::humidity() const
{
    return digits(report().humidity);
}
QString ConsoleBus::setTemperature() const
{
    return digits(report().setTemperature);
}
int ConsoleBus::temperatureMode() const
{
    return report().temperatureMode;
}
QString ConsoleBus::setHumidity() const
{
    return digits(report().setHumidity);
}
int ConsoleBus::humidityMode() const
{
    return report().humidityMode;
}
QList<int> ConsoleBus::zoneEnabled() const
{
    return flags(report().zoneEnabled);
}
QList<int> ConsoleBus::zoneDelayed() const
{
    return flags(report().zoneDelayed);
}
QList<int> ConsoleBus::zoneTripped() const
{
    return flags(report().zoneTripped);
}
QList<int> ConsoleBus::zoneInAlarm() const
{
    return flags(report().zoneInAlarm);
}
// Only the value 1 reads as true, here and in the other yes-or-no properties below; any other
// number reads as false.
bool ConsoleBus::fire() const
{
    return report().fireInput == 1;
}
bool ConsoleBus::panic() const
{
    return report().panicInput == 1;
}
bool ConsoleBus::externalInput() const
{
    return report().externalInput == 1;
}
bool ConsoleBus::heating() const
{
    return report().output[UNIT_HEATING] == 1;
}
bool ConsoleBus::cooling() const
{
    return report().output[UNIT_COOLING] == 1;
}
bool ConsoleBus::humidifier() const
{
    return report().output[UNIT_HUMIDIFIER] == 1;
}
bool ConsoleBus::audibleOn() const
{
    return report().audibleOn == 1;
}
bool ConsoleBus::audibleOutput() const
{
    return report().output[UNIT_AUDIBLE] == 1;
}
bool ConsoleBus::unitNotResponding() const
{
    return report().unitNotResponding == 1;
}
// 0 means that no prompt is open, which is why AnswerPrompt turns an id of 0 away.
uint ConsoleBus::promptId() const
{
    const Prompt* open = currentPrompt();
    return open ? static_cast<uint>(open->id) : 0;
}
QString ConsoleBus::promptCaption() const
{
    const Prompt* open = currentPrompt();
    return open ? QString::fromStdString(open->caption) : QString();
}
QString ConsoleBus::prompt() const
{
    const Prompt* open = currentPrompt();
    return open ? QString::fromStdString(open->text) : QString();
}

// A style of 0 can also belong to an open prompt; promptId is what tells whether there is one.
uint ConsoleBus::promptStyle() const
{
    const Prompt* open = currentPrompt();
    return open ? open->style : 0;
}
QVariantMap ConsoleBus::wholeReport() const
{
    return reportByName(report());
}

QVariantMap ConsoleBus::snapshot() const
{
    QVariantMap values;
    const QMetaObject* meta = metaObject();
    // Starting at propertyOffset leaves out the properties inherited from QObject. The rest are
    // read through the meta-object, so a property added to the class is watched for changes
    // without an edit here.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        values.insert(QString::fromLatin1(property.name()), property.read(this));
    }
    return values;
}

// Compares a fresh snapshot with the values last announced and sends the differences in one
// signal. If humidity goes from "45" to "46", the signal carries "46"; if it is back at "45"
// before the next call, nothing is sent for it.
void ConsoleBus::tellChanges()
{
    const QVariantMap now = snapshot();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (told_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // Most calls come from ticks, so without this an empty signal would go out whenever nothing
    // had changed.
    if (changed.isEmpty())
        return;
    // The result of the send below is not looked at: from here on these values count as told, and
    // the next call compares with them.
    told_ = now;
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(OBJECT_PATH), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The standard signal takes its arguments in this order: interface, changed values, names of
    // properties changed without a value. The last list is empty because each change is sent with
    // its value.
    signal << QString::fromLatin1(INTERFACE) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

bool ConsoleBus::refuse(const QString& why)
{
    // A direct call from inside the process has no bus message to reply to. For a bus call the
    // error takes the place of the normal reply.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, why);
    return false;
}

void ConsoleBus::SetAlarms(const QList<int>& enabled, const QList<int>& delayed, bool audible)
{
    // Both lists are checked before anything is built, so a bad call is refused whole and no part
    // of it is queued.
    if (!allFlags(enabled) || !allFlags(delayed)) {
        refuse(QStringLiteral("four zone flags of 0 or 1 each are wanted for enabled and for delayed"));
        return;
    }
    RemoteCommand command;
    command.kind = REMOTE_ALARMS;
    command.fromConsole = true;
    for (int zone = 0; zone < 4; ++zone) {
        command.zoneEnabled[zone] = static_cast<int16_t>(enabled[zone]);
        command.zoneDelayed[zone] = static_cast<int16_t>(delayed[zone]);
    }
    command.audibleOn = audible ? 1 : 0;
    // The command is only queued. The zone properties are read from the last report, so they show
    // the new flags once a report carries them.
    queueConsoleCommand(mainWindowHandle(), command);
}

// A set point from its dialog's list and a mode of 0 to 2, queued as the
// dialog's OK; anything else refused with the names of the modes.
void ConsoleBus::setPointAndMode(RemoteCommandKind kind, SetPointRange range, const char* const (&modes)[3],
                                 int setPoint, int mode)
{
    // Both ends of the range are allowed: with a range of 50 to 90, the set points 50 and 90 pass
    // and 91 is refused. The mode must also index the three names.
    if (setPoint < range.lowest || setPoint > range.highest || mode < 0 || mode > 2) {
        // The two numbers fill %1 and %2 first; the names go in together in one call, so a percent
        // sign in one name could not be taken for a place of another.
        refuse(QStringLiteral("a set point from %1 to %2 and a mode of 0 (%3), 1 (%4) or 2 (%5) are wanted")
                   .arg(range.lowest)
                   .arg(range.highest)
                   .arg(QLatin1String(modes[0]), QLatin1String(modes[1]), QLatin1String(modes[2])));
        return;
    }
    RemoteCommand command;
    command.kind = kind;
    command.fromConsole = true;
    command.setPoint = static_cast<int16_t>(setPoint);
    command.mode = static_cast<int16_t>(mode);
    queueConsoleCommand(mainWindowHandle(), command);
}

void ConsoleBus::SetTemperature(int setPoint, int mode)
{
    setPointAndMode(REMOTE_TEMPERATURE, TEMPERATURE_SET_POINTS, TEMPERATURE_MODE_NAMES, setPoint, mode);
}

void ConsoleBus::SetHumidity(int setPoint, int mode)
{
    setPointAndMode(REMOTE_HUMIDITY, HUMIDITY_SET_POINTS, HUMIDITY_MODE_NAMES, setPoint, mode);
}

void ConsoleBus::AnswerPrompt(uint id)
{
    // The id ties the answer to one prompt. An id of 0 never reaches answerPrompt, and its refusal
    // of any other id is told to the caller with the same error.
    if (id == 0 || !answerPrompt(static_cast<int>(id), "a console")) {
        sendErrorReply(QStringLiteral("io.github.casa_lookout.CasaLookout.Error.NoSuchPrompt"),
                       QStringLiteral("no prompt %1 is open (PromptId names the open one)").arg(id));
    }
}

bool offerConsoleBus(const std::string& folder)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "clookout: no session bus: no console can attach to this service\n");
        return false;
    }
    auto* console = new ConsoleBus(QString::fromStdString(folder));
    // The object is registered before the name, so a console that sees the name appear already
    // finds the object behind it.
    if (!bus.registerObject(QString::fromLatin1(OBJECT_PATH), console,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QString::fromLatin1(BUS_NAME))) {
        std::fprintf(stderr, "clookout: the session bus name %s is taken: no console can attach\n", BUS_NAME);
        // Deleting the object also takes it off the bus, should its path have been registered
        // before the name was refused.
        delete console;
        return false;
    }
    // Both watchers keep the bare pointer, so the object must live as long as they may be called.
    // They are set up only after both registrations have succeeded, so the delete above leaves no
    // watcher behind. Ticks bring changes of the report, and the second watcher tells of a prompt
    // without waiting for a tick.
    watchTicks([console] { console->tellChanges(); });
    watchPrompts([console] { console->tellChanges(); });
    return true;
}

}  // namespace svchost

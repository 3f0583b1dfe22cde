// SPDX-License-Identifier: MIT
// The service on the user's session bus, for its consoles and for scripts:
// the well-known name io.github.casa_lookout.CasaLookout, one object whose
// properties carry the panel's state (PropertiesChanged after each tick that
// changed them), the whole report in one of them for the consoles, and a method for each dialog's OK and for the prompt's.
// Only the same user reaches that bus, so no code is asked for; a call with
// bad arguments gets an error and changes nothing.
#pragma once

#include "platform/interface_unit/dashboard.h"

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QtDBus/QtDBus>

namespace svchost {

constexpr char BUS_NAME[] = "io.github.casa_lookout.CasaLookout";
constexpr char OBJECT_PATH[] = "/io/github/casa_lookout/CasaLookout";
constexpr char INTERFACE[] = "io.github.casa_lookout.CasaLookout.Supervisor";

class ConsoleBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.casa_lookout.CasaLookout.Supervisor")
    Q_PROPERTY(QString Temperature READ temperature)
    Q_PROPERTY(QString Humidity READ humidity)
    Q_PROPERTY(QString SetTemperature READ setTemperature)
    Q_PROPERTY(int TemperatureMode READ temperatureMode)
    Q_PROPERTY(QString SetHumidity READ setHumidity)
    Q_PROPERTY(int HumidityMode READ humidityMode)
    Q_PROPERTY(QList<int> ZoneEnabled READ zoneEnabled)
    Q_PROPERTY(QList<int> ZoneDelayed READ zoneDelayed)
    Q_PROPERTY(QList<int> ZoneTripped READ zoneTripped)
    Q_PROPERTY(QList<int> ZoneInAlarm READ zoneInAlarm)
    Q_PROPERTY(bool Fire READ fire)
    Q_PROPERTY(bool Panic READ panic)
    Q_PROPERTY(bool ExternalInput READ externalInput)
    Q_PROPERTY(bool Heating READ heating)
    Q_PROPERTY(bool Cooling READ cooling)
    Q_PROPERTY(bool Humidifier READ humidifier)
    Q_PROPERTY(bool AudibleOn READ audibleOn)
    Q_PROPERTY(bool AudibleOutput READ audibleOutput)
    Q_PROPERTY(bool UnitNotResponding READ unitNotResponding)
    Q_PROPERTY(uint PromptId READ promptId)
    Q_PROPERTY(QString PromptCaption READ promptCaption)
    Q_PROPERTY(QString Prompt READ prompt)
    Q_PROPERTY(QString Folder READ folder)
    Q_PROPERTY(uint PromptStyle READ promptStyle)
    Q_PROPERTY(QVariantMap Report READ wholeReport)

public:
    explicit ConsoleBus(const QString& folder);

    QString temperature() const;
    QString humidity() const;
    QString setTemperature() const;
    int temperatureMode() const;
    QString setHumidity() const;
    int humidityMode() const;
    QList<int> zoneEnabled() const;
    QList<int> zoneDelayed() const;
    QList<int> zoneTripped() const;
    QList<int> zoneInAlarm() const;
    bool fire() const;
    bool panic() const;
    bool externalInput() const;
    bool heating() const;
    bool cooling() const;
    bool humidifier() const;
    bool audibleOn() const;
    bool audibleOutput() const;
    bool unitNotResponding() const;
    uint promptId() const;
    QString promptCaption() const;
    QString prompt() const;
    QString folder() const { return folder_; }
    // The open prompt's box: its type and icon as MessageBox flags (0 when none).
    uint promptStyle() const;
    // Every field of the report by name, as a console takes it.
    QVariantMap wholeReport() const;

    // Tells the bus what changed since the last time.
    void tellChanges();

public slots:
    // Set Alarms' OK: four zone flags each (0 or 1) and the audible alarm.
    void SetAlarms(const QList<int>& enabled, const QList<int>& delayed, bool audibleOn);
    // Set Temperature's and Set Humidity's OK: a set point from 50 to 90 and
    // a mode (temperature: 0 off, 1 heat, 2 cool; humidity: 0 off, 1 on,
    // 2 controlled).
    void SetTemperature(int setPoint, int mode);
    void SetHumidity(int setPoint, int mode);
    // The prompt's OK; `id` is PromptId, so that an answer meant for a prompt
    // already closed answers no other.
    void AnswerPrompt(uint id);

private:
    bool refuse(const QString& why);
    void setPointAndMode(RemoteCommandKind kind, SetPointRange range, const char* const (&modes)[3], int setPoint,
                         int mode);
    QVariantMap snapshot() const;

    QString folder_;
    QVariantMap told_;
};

// Puts the service on the session bus; false (and said) when there is none
// or the name is taken.
bool offerConsoleBus(const std::string& folder);

}  // namespace svchost

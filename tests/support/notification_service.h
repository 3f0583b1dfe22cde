// SPDX-License-Identifier: MIT
// A session bus of the test's own (dbus-daemon on a socket in a temporary
// folder, with no services started on demand) and a notification service on
// it that records what it is asked, as a desktop's would answer, or slowly,
// or never.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <map>
#include <string>
#include <utility>
#include <vector>

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    // The bus's address; empty when dbus-daemon did not start.
    const std::string& address() const { return address_; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    std::string address_;
};

struct Notified {
    QString appName;
    uint replacesId;
    QString summary;
    QString body;
    QVariantMap hints;
    uint id;  // the id answered
};

class TestNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    ~TestNotificationService() override;
    // Takes the service's name on the bus at this address.
    bool serveOn(const std::string& address);
    QDBusConnection connection() const;
    // This service's own name on the bus (":1.N").
    QString busName() const;

    std::vector<Notified> notified;
    std::vector<uint> closed;

    // A slow service: each notification is on the screen at once, but the
    // answer with its id waits until releaseAnswers().
    bool holdAnswers = false;
    void releaseAnswers();
    // A stuck service: a close is taken (and recorded) but never answered.
    bool answerCloses = true;
    // The ids given to each program: a program named here counts from its
    // own first id, the others from 41.
    std::map<QString, uint> nextIdFor;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();

private:
    QString connectionName_;
    uint nextId_ = 41;
    std::vector<std::pair<QDBusMessage, uint>> held_;
};

// SPDX-License-Identifier: MIT
// A session bus of the test's own (dbus-daemon on a socket in a temporary
// folder, with no services started on demand) and a notification service on
// it that records what it is asked, as a desktop's would answer.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <string>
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

class TestNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    ~TestNotificationService() override;
    // Takes the service's name on the bus at this address.
    bool serveOn(const std::string& address);
    QDBusConnection connection() const;

    std::vector<Notified> notified;
    std::vector<uint> closed;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();

private:
    QString connectionName_;
    uint nextId_ = 41;
};

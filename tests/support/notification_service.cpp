// SPDX-License-Identifier: MIT
#include "tests/support/notification_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

// Gives a test its own D-Bus daemon and a notification service that plays the desktop's part on
// it. PrivateBus starts the daemon and reads its address from the daemon's output; serveOn() takes
// that address and registers the service there. Incoming calls are recorded in notified and
// closed. Two flags decide how they are answered: with holdAnswers the replies to Notify wait in
// held_ until releaseAnswers(), and without answerCloses a close gets no reply.
PrivateBus::PrivateBus() : folder_(QDir::tempPath() + "/clookout-bus-XXXXXX")
{
    const QString config = folder_.filePath("bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QString("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:path=%1</listen>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(folder_.filePath("bus"))
                   .toUtf8());
    file.close();
    // With --nofork the daemon stays this object's direct child, so the destructor can end it.
    // --print-address writes the line read below.
    daemon_.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"});
    if (!daemon_.waitForStarted(30000))
        return;
    QElapsedTimer waited;
    waited.start();
    // Each wait lasts at most a second, so a daemon that has exited is noticed early.
    while (!daemon_.canReadLine() && waited.elapsed() < 30000 && daemon_.state() == QProcess::Running)
        daemon_.waitForReadyRead(1000);
    // If no line came, this reads nothing and the address stays empty.
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed().toStdString();
}

PrivateBus::~PrivateBus()
{
    if (daemon_.state() == QProcess::NotRunning)
        return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(10000))
        daemon_.kill();
    daemon_.waitForFinished(10000);
}

TestNotificationService::~TestNotificationService()
{
    // Qt keeps a named connection open until it is disconnected by name. The name is empty if
    // serveOn() was not called.
    if (!connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
}

bool TestNotificationService::serveOn(const std::string& address)
{
    connectionName_ = "test-notification-service";
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address), connectionName_);
    // The object is registered before the name is taken, so a client that sees the name finds the
    // object already there.
    return bus.isConnected() &&
           bus.registerObject("/org/freedesktop/Notifications", this, QDBusConnection::ExportAllSlots) &&
           bus.registerService("org.freedesktop.Notifications");
}

QDBusConnection TestNotificationService::connection() const
{
    return QDBusConnection(connectionName_);
}

QString TestNotificationService::busName() const
{
    return connection().baseService();
}

void TestNotificationService::releaseAnswers()
{
    // Notifications from here on are answered at once; the held ones get their replies in the
    // order they came.
    holdAnswers = false;
    for (const auto& [call, id] : held_)
        connection().send(call.createReply(id));
    held_.clear();
}

uint TestNotificationService::Notify(const QString& appName, uint replacesId, const QString& /*appIcon*/,
                                     const QString& summary, const QString& body, const QStringList& /*actions*/,
                                     const QVariantMap& hints, int /*timeout*/)
{
    uint id = replacesId;
    // A nonzero replacesId is given back unchanged and moves no counter. With 0, a program not in
    // nextIdFor gets 41, then 42; one entered there with 7 gets 7, then 8.
    if (id == 0) {
        const auto own = nextIdFor.find(appName);
        id = own != nextIdFor.end() ? own->second++ : nextId_++;
    }
    notified.push_back(Notified{appName, replacesId, summary, body, hints, id});
    if (holdAnswers) {
        // Qt then sends no reply of its own and the returned id is not used. The call is kept so
        // that releaseAnswers() can reply to it.
        setDelayedReply(true);
        held_.emplace_back(message(), id);
    }
    return id;
}

void TestNotificationService::CloseNotification(uint id)
{
    closed.push_back(id);
    if (!answerCloses)
        setDelayedReply(true);
}

QStringList TestNotificationService::GetCapabilities()
{
    return {"body"};
}

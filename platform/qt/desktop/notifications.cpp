// SPDX-License-Identifier: MIT
// RaiseAlert and ClearAlert: each alarm is one notification of the desktop's
// notification service (org.freedesktop.Notifications on the session bus).
// Nothing here waits: the bus is reached from a thread of its own, every call
// is asynchronous, and its reply (the notification's id) is taken when it
// comes.  A desktop without a session bus or a notification service gets
// nothing, and the program runs on as before.
#include "platform/alerts.h"
#include "platform/clock.h"
#include "platform/qt_host.h"
#include "platform/qt/windows/window_widgets.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <cstdio>
#include <map>

namespace qthost {

namespace {

const char* const SERVICE = "org.freedesktop.Notifications";
const char* const PATH = "/org/freedesktop/Notifications";
const char* const INTERFACE = "org.freedesktop.Notifications";
const char* const CONNECTION_NAME = "casa-lookout-alerts";

// The picture of a notification ("image-data": width, height, row stride,
// alpha, bits per sample, channels, RGBA bytes).
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >>
        image.channels >> image.data;
    argument.endStructure();
    return argument;
}

}  // namespace

}  // namespace qthost

Q_DECLARE_METATYPE(qthost::NotificationImage)

namespace qthost {

namespace {

// One alarm's notification: what should be shown, and what the service has.
struct Alert {
    QString text;
    QString time;
    bool wanted = false;    // the alarm stands
    bool changed = false;   // not yet told to the service
    bool inFlight = false;  // a Notify waits for its reply
    uint shownId = 0;       // the service's id of the notification shown
};

enum class BusState { Unknown, Connecting, Connected, Absent };

// The session bus address, or "" when this desktop has none.  libdbus's own
// fallback would launch a bus of its own on the display: not for alarms.
QString sessionBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + "/bus"))
        return "unix:path=" + runtime + "/bus";
    return QString();
}

QImage programIcon()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (dynamic_cast<WindowFrameWidget*>(widget) && !widget->windowIcon().isNull())
            return widget->windowIcon().pixmap(32, 32).toImage();
    const QIcon icon = QApplication::windowIcon();
    return icon.isNull() ? QImage() : icon.pixmap(32, 32).toImage();
}

class AlertNotifier : public QObject {
    Q_OBJECT

public:
    static AlertNotifier& instance()
    {
        static AlertNotifier* notifier = new AlertNotifier(qApp);
        return *notifier;
    }

    void raise(int alertId, const QString& text)
    {
        Alert& alert = alerts_[alertId];
        alert.text = text;
        alert.time = stampNow();
        alert.wanted = true;
        alert.changed = true;
        update(alertId);
    }

    void clear(int alertId)
    {
        const auto it = alerts_.find(alertId);
        if (it == alerts_.end())
            return;
        it->second.wanted = false;
        it->second.changed = true;
        update(alertId);
    }

    void useBus(const QString& address)
    {
        ++generation_;
        alerts_.clear();
        if (state_ == BusState::Connected)
            QDBusConnection::disconnectFromBus(connectionName_);
        state_ = BusState::Unknown;
        address_ = address;
        addressGiven_ = true;
    }

    bool idle() const
    {
        if (state_ == BusState::Connecting)
            return false;
        for (const auto& [id, alert] : alerts_)
            if (alert.inFlight)
                return false;
        return true;
    }

public slots:
    // The operator (or the service) took a notification away.
    void notificationClosed(uint id, uint /*reason*/)
    {
        for (auto& [alertId, alert] : alerts_)
            if (alert.shownId == id && !alert.inFlight)
                alert.shownId = 0;
    }

private:
    explicit AlertNotifier(QObject* parent) : QObject(parent) { qDBusRegisterMetaType<NotificationImage>(); }

    static QString stampNow()
    {
        // The log's stamp: mm/dd/yy hh:mm:ss, whatever the locale.
        const std::tm now = localNow();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d %02d:%02d:%02d", (now.tm_mon + 1) % 100,
                      now.tm_mday % 100, ((now.tm_year % 100) + 100) % 100, now.tm_hour % 100, now.tm_min % 100,
                      now.tm_sec % 100);
        return QString::fromLatin1(stamp);
    }

    void update(int alertId)
    {
        switch (state_) {
        case BusState::Unknown:
            connectToBus();
            return;
        case BusState::Connecting:
            return;  // told once the bus is there
        case BusState::Absent:
            alerts_.clear();
            return;
        case BusState::Connected:
            break;
        }
        const auto it = alerts_.find(alertId);
        if (it == alerts_.end())
            return;
        Alert& alert = it->second;
        if (alert.inFlight || !alert.changed)
            return;  // the reply comes back here
        alert.changed = false;
        if (alert.wanted) {
            notify(alertId, alert);
        } else {
            if (alert.shownId != 0) {
                QDBusMessage close = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, "CloseNotification");
                close << alert.shownId;
                bus().asyncCall(close);
            }
            alerts_.erase(it);
        }
    }

    void notify(int alertId, Alert& alert)
    {
        QVariantMap hints;
        hints.insert("urgency", QVariant::fromValue(static_cast<uchar>(2)));
        const QImage icon = programIcon().convertToFormat(QImage::Format_RGBA8888);
        if (!icon.isNull()) {
            NotificationImage image;
            image.width = icon.width();
            image.height = icon.height();
            image.rowStride = static_cast<int>(icon.bytesPerLine());
            image.data = QByteArray(reinterpret_cast<const char*>(icon.constBits()),
                                    static_cast<int>(icon.sizeInBytes()));
            hints.insert("image-data", QVariant::fromValue(image));
        }
        QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, "Notify");
        call << QString("Casa Lookout") << alert.shownId << QString() << alert.text << alert.time << QStringList()
             << hints << 0;
        alert.inFlight = true;
        auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
        const int generation = generation_;
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, alertId, generation] {
            watcher->deleteLater();
            if (generation != generation_)
                return;
            const auto it = alerts_.find(alertId);
            if (it == alerts_.end())
                return;
            const QDBusPendingReply<uint> reply = *watcher;
            it->second.inFlight = false;
            it->second.shownId = reply.isValid() ? reply.value() : 0;
            update(alertId);
        });
    }

    QDBusConnection bus() const { return QDBusConnection(connectionName_); }

    // The bus is reached off the main thread: connecting waits for the bus's
    // answer, and a stuck bus must not stop the ticks.
    void connectToBus()
    {
        const QString address = addressGiven_ ? address_ : sessionBusAddress();
        if (address.isEmpty()) {
            state_ = BusState::Absent;
            alerts_.clear();
            return;
        }
        state_ = BusState::Connecting;
        const int generation = generation_;
        connectionName_ = QString("%1-%2").arg(CONNECTION_NAME).arg(generation);
        const QString name = connectionName_;
        AlertNotifier* notifier = this;  // lives as long as the application
        QThread* thread = QThread::create([address, name, notifier, generation] {
            QDBusConnection bus = QDBusConnection::connectToBus(address, name);
            const bool connected = bus.isConnected();
            // Also asks the bus for the signal: the operator's closing of a
            // notification.
            if (connected)
                bus.connect(QString(), PATH, INTERFACE, "NotificationClosed", notifier,
                            SLOT(notificationClosed(uint, uint)));
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [notifier, generation, connected] { notifier->connected(generation, connected); },
                    Qt::QueuedConnection);
        });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    }

    void connected(int generation, bool connected)
    {
        if (generation != generation_)
            return;
        if (!connected) {
            QDBusConnection::disconnectFromBus(connectionName_);
            state_ = BusState::Absent;
            alerts_.clear();
            return;
        }
        state_ = BusState::Connected;
        std::vector<int> waiting;
        for (const auto& [alertId, alert] : alerts_)
            waiting.push_back(alertId);
        for (int alertId : waiting)
            update(alertId);
    }

    std::map<int, Alert> alerts_;
    BusState state_ = BusState::Unknown;
    QString address_;
    bool addressGiven_ = false;
    QString connectionName_;
    int generation_ = 0;
};

QString alertText(LPCSTR text)
{
    QString line = QString::fromLatin1(text ? text : "");
    while (line.endsWith(' '))
        line.chop(1);
    return line;
}

}  // namespace

}  // namespace qthost

using namespace qthost;

void RaiseAlert(int alertId, LPCSTR text)
{
    AlertNotifier::instance().raise(alertId, alertText(text));
}

void ClearAlert(int alertId)
{
    AlertNotifier::instance().clear(alertId);
}

void setNotificationBus(const std::string& address)
{
    AlertNotifier::instance().useBus(QString::fromStdString(address));
}

bool notificationsIdle()
{
    return AlertNotifier::instance().idle();
}

#include "notifications.moc"

// SPDX-License-Identifier: MIT
// RaiseAlert and ClearAlert: each alarm is one notification of the desktop's
// notification service (org.freedesktop.Notifications on the session bus).
// Nothing here waits: the bus is reached from a thread of its own, every call
// is asynchronous, and its reply (the notification's id) is taken when it
// comes; only the stop waits a moment for its closes to be answered.  A
// desktop without a session bus or a notification service gets nothing, and
// the program runs on as before.
#include "platform/qt/desktop/notifications.h"
#include "platform/alerts.h"
#include "platform/clock.h"
#include "platform/qt/windows/window_widgets.h"
#include "platform/qt_host.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QThread>

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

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
    bool wanted = false;   // the alarm stands
    bool changed = false;  // not yet told to the service
    int call = 0;          // the Notify whose answer this alarm waits for; 0 none
    uint shownId = 0;      // the service's id of the notification shown
    QString shownBy;       // the bus name of the service that gave that id
};

// A Notify call out on the bus.  Until it is answered the notification may be
// on the screen already: a call the alarm no longer waits for still gets its
// id closed when it comes.
struct NotifyCall {
    int alertId;
    QDBusPendingCall pending;
};

enum class BusState { Unknown, Connecting, Connected, Absent };

// A service may take its time to show a notification; its answer is the only
// way to learn the id that closes it, so the call never gives up waiting.
constexpr int NO_TIMEOUT = 0x7fffffff;
// How long the stop waits for the service to answer its last calls, at most.
constexpr int WITHDRAW_WAIT_MS = 500;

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

// The notification service is whoever owns its name now.  Ids belong to the
// owner that gave them: a service that restarts has forgotten them (and may
// give them to other programs), so they are dropped and the standing alarms
// are shown again on the new owner; a close goes to the owner that gave the
// id, by its own bus name, and so never reaches another service.
class AlertNotifier : public QObject {
    Q_OBJECT

public:
    static AlertNotifier& instance()
    {
        static AlertNotifier* notifier = new AlertNotifier(qApp);
        return *notifier;
    }

    // Ends with the application.  A connection to the bus still under way
    // is waited for: it runs inside the bus library, which the process takes
    // down once the application has gone, and cannot be stopped halfway.
    ~AlertNotifier() override
    {
        if (connecting_)
            connecting_->wait();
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
        calls_.clear();
        owner_.clear();
        delete watcher_;
        watcher_ = nullptr;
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
        return calls_.empty();
    }

    void withdraw()
    {
        if (state_ != BusState::Connected) {
            alerts_.clear();
            return;
        }
        std::vector<QDBusPendingCall> closing;
        for (auto& [alertId, alert] : alerts_)
            if (alert.shownId != 0)
                closing.push_back(closeNotification(alert.shownId, alert.shownBy, WITHDRAW_WAIT_MS));
        // What waits for an answer may be shown already: its id is closed as
        // soon as it comes, here while the stop waits, or later if the
        // program lives on.
        alerts_.clear();
        QElapsedTimer waited;
        waited.start();
        while (!calls_.empty() && waited.elapsed() < WITHDRAW_WAIT_MS) {
            for (auto it = calls_.begin(); it != calls_.end();) {
                if (!it->second.pending.isFinished()) {
                    ++it;
                    continue;
                }
                const auto [id, by] = answerOf(it->second.pending);
                if (id != 0 && by == owner_)
                    closing.push_back(closeNotification(id, by, WITHDRAW_WAIT_MS));
                it = calls_.erase(it);
            }
            if (!calls_.empty())
                QThread::msleep(5);
        }
        // Each close has its own short timeout: none waits past it.
        for (QDBusPendingCall& call : closing)
            call.waitForFinished();
    }

public slots:
    // The operator (or the service) took a notification away.  Only the
    // service's current owner speaks for its ids.
    void notificationClosed(uint id, uint /*reason*/, const QDBusMessage& message)
    {
        const QString sender = message.service();
        if (sender != owner_)
            return;
        for (auto& [alertId, alert] : alerts_) {
            if (alert.shownId == id && alert.shownBy == sender) {
                alert.shownId = 0;
                alert.shownBy.clear();
            }
        }
    }

private:
    explicit AlertNotifier(QObject* parent) : QObject(parent) { qDBusRegisterMetaType<NotificationImage>(); }

    static QString stampNow()
    {
        // The log's stamp: mm/dd/yy hh:mm:ss, whatever the locale.
        const std::tm now = localNow();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d %02d:%02d:%02d", (now.tm_mon + 1) % 100, now.tm_mday % 100,
                      ((now.tm_year % 100) + 100) % 100, now.tm_hour % 100, now.tm_min % 100, now.tm_sec % 100);
        return QString::fromLatin1(stamp);
    }

    // The id a Notify was answered with (0 for an error) and who answered.
    static std::pair<uint, QString> answerOf(const QDBusPendingCall& call)
    {
        const QDBusPendingReply<uint> reply = call;
        if (!reply.isValid())
            return {0, QString()};
        return {reply.value(), reply.reply().service()};
    }

    QDBusPendingCall closeNotification(uint id, const QString& owner, int timeoutMs = -1)
    {
        QDBusMessage close = QDBusMessage::createMethodCall(owner, PATH, INTERFACE, "CloseNotification");
        close << id;
        return bus().asyncCall(close, timeoutMs);
    }

    void update(int alertId)
    {
        switch (state_) {
        case BusState::Unknown: connectToBus(); return;
        case BusState::Connecting: return;  // told once the bus is there
        case BusState::Absent: alerts_.clear(); return;
        case BusState::Connected: break;
        }
        const auto it = alerts_.find(alertId);
        if (it == alerts_.end())
            return;
        Alert& alert = it->second;
        if (alert.call != 0 || !alert.changed)
            return;  // the answer comes back here
        alert.changed = false;
        if (alert.wanted) {
            notify(alertId, alert);
        } else {
            if (alert.shownId != 0)
                closeNotification(alert.shownId, alert.shownBy);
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
            image.data =
                QByteArray(reinterpret_cast<const char*>(icon.constBits()), static_cast<int>(icon.sizeInBytes()));
            hints.insert("image-data", QVariant::fromValue(image));
        }
        QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, "Notify");
        call << QString("Casa Lookout") << alert.shownId << QString() << alert.text << alert.time << QStringList()
             << hints << 0;
        const int token = ++lastCall_;
        alert.call = token;
        const QDBusPendingCall pending = bus().asyncCall(call, NO_TIMEOUT);
        calls_.emplace(token, NotifyCall{alertId, pending});
        auto* watcher = new QDBusPendingCallWatcher(pending, this);
        const int generation = generation_;
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, token, generation] {
            watcher->deleteLater();
            if (generation == generation_)
                answered(token);
        });
    }

    void answered(int token)
    {
        const auto call = calls_.find(token);
        if (call == calls_.end())
            return;  // taken by the stop
        const int alertId = call->second.alertId;
        const auto [id, by] = answerOf(call->second.pending);
        calls_.erase(call);
        if (owner_.isEmpty() && id != 0)
            owner_ = by;  // the service that was there all along
        const auto it = alerts_.find(alertId);
        if (it == alerts_.end() || it->second.call != token) {
            // Nothing waits for this one any more: a notification shown late
            // is taken away again.
            if (id != 0 && by == owner_)
                closeNotification(id, by);
            return;
        }
        Alert& alert = it->second;
        alert.call = 0;
        if (id != 0 && by == owner_) {
            alert.shownId = id;
            alert.shownBy = by;
        } else {
            alert.shownId = 0;
            alert.shownBy.clear();
        }
        update(alertId);
    }

    // Another program took the service's name, or the service went away.
    void ownerChanged(const QString& oldOwner, const QString& newOwner)
    {
        owner_ = newOwner;
        std::vector<int> again;
        for (auto& [alertId, alert] : alerts_) {
            if (alert.shownId != 0 && alert.shownBy != newOwner) {
                alert.shownId = 0;
                alert.shownBy.clear();
                alert.changed = true;
            }
            // A call to the service that went away is not waited for: the
            // alarm is told to the new one.  A call made while the name had
            // no owner is answered by the one that takes it.
            if (alert.call != 0 && !oldOwner.isEmpty()) {
                alert.call = 0;
                alert.changed = true;
            }
            if (alert.call == 0 && alert.wanted && alert.shownId == 0)
                alert.changed = true;
            again.push_back(alertId);
        }
        if (newOwner.isEmpty())
            return;  // told to whoever takes the name next
        for (int alertId : again)
            update(alertId);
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
        connectionName_ = QString("%1-%2").arg(QLatin1String(CONNECTION_NAME), QString::number(generation));
        const QString name = connectionName_;
        AlertNotifier* notifier = this;  // lives as long as the application
        QThread* thread = QThread::create([address, name, notifier, generation] {
            QDBusConnection bus = QDBusConnection::connectToBus(address, name);
            const bool connected = bus.isConnected();
            // Also asks the bus for the signal: the operator's closing of a
            // notification.
            if (connected)
                bus.connect(SERVICE, PATH, INTERFACE, "NotificationClosed", notifier,
                            SLOT(notificationClosed(uint, uint, QDBusMessage)));
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [notifier, generation, connected] { notifier->connected(generation, connected); },
                    Qt::QueuedConnection);
        });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        connecting_ = thread;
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
        watcher_ = new QDBusServiceWatcher(SERVICE, bus(), QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString& oldOwner, const QString& newOwner) {
                    ownerChanged(oldOwner, newOwner);
                });
        std::vector<int> waiting;
        for (const auto& [alertId, alert] : alerts_)
            waiting.push_back(alertId);
        for (int alertId : waiting)
            update(alertId);
    }

    std::map<int, Alert> alerts_;
    std::map<int, NotifyCall> calls_;
    int lastCall_ = 0;
    QString owner_;  // the service's owner as last heard; "" before any word of it
    QDBusServiceWatcher* watcher_ = nullptr;
    BusState state_ = BusState::Unknown;
    QString address_;
    bool addressGiven_ = false;
    QString connectionName_;
    int generation_ = 0;
    QPointer<QThread> connecting_;  // the thread connecting to the bus, until it is deleted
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

void qthost::withdrawAlerts()
{
    AlertNotifier::instance().withdraw();
}

#include "notifications.moc"

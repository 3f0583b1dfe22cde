// SPDX-License-Identifier: MIT
// One MQTT connection on the program's own thread: libmosquitto without a
// thread of its own, driven by Qt socket notifiers and a timer.  It connects
// by itself, reconnects with a back-off, and never blocks the thread: the one
// call that can (the name lookup inside libmosquitto's connect) runs on a
// short-lived worker thread while this side leaves the connection alone.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;
struct mosquitto;

struct MqttOptions {
    std::string host;
    int port = 1883;
    std::string clientId;
    std::string user;
    std::string password;
    bool tls = false;
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    int keepAliveSeconds = 10;
    // The last will, sent by the broker when the connection is lost.
    std::string willTopic;
    std::string willPayload;
    bool willRetain = true;
};

// Why a connection could not be made, as told to the operator once.
enum class MqttProblem { UnknownHost, LoginRefused, Tls, Setup };

class MqttClient : public QObject {
    Q_OBJECT
public:
    explicit MqttClient(MqttOptions options, QObject* parent = nullptr);
    ~MqttClient() override;

    // Begins connecting; from then on it reconnects by itself.
    void start();
    bool connected() const { return connected_; }
    // Subscriptions of this connection the broker has not yet confirmed.
    int subscriptionsPending() const { return pendingSubscriptions_; }
    // Milliseconds since the connection was last up (or since start when it
    // never was); 0 while connected.
    qint64 unreachableForMs() const;
    // Sends at once when connected; false when it could not be handed over.
    bool publish(const std::string& topic, const QByteArray& payload, bool retain, int qos = 1);
    bool subscribe(const std::string& topic, int qos = 1);
    // Leaves the broker properly: what is queued goes first, then DISCONNECT,
    // so the broker does not send the will.  No reconnecting after.
    void leave();
    // Drops the connection as a failed device would: no DISCONNECT, so the
    // broker sends the will.  No reconnecting until start() again.
    void drop();

    // Inside onMessage: the broker sent the message as a retained one (kept
    // from before this connection's subscription), not as it was published.
    bool messageRetained() const { return messageRetained_; }

    std::function<void()> onConnected;
    std::function<void()> onDisconnected;
    std::function<void(const std::string& topic, const QByteArray& payload)> onMessage;
    std::function<void(MqttProblem problem, const QString& reason)> onProblem;

private:
    struct ConnectJob;

    void createHandle();
    void destroyHandle();
    void beginConnect();
    void connectCallReturned(int rc);
    void watchSocket();
    void unwatchSocket();
    void serviceSocket(bool readable, bool writable);
    void updateWriteNotifier();
    void connectionLost();
    void scheduleReconnect();
    void problem(MqttProblem kind, const QString& reason);
    QString lastErrorOr(const QString& otherwise) const;

    static void connectCallback(mosquitto*, void* self, int rc);
    static void disconnectCallback(mosquitto*, void* self, int rc);
    static void subscribeCallback(mosquitto*, void* self, int mid, int count, const int* granted);
    static void messageCallback(mosquitto*, void* self, const struct mosquitto_message* message);
    static void logCallback(mosquitto*, void* self, int level, const char* text);

    MqttOptions options_;
    mosquitto* mosq_ = nullptr;
    std::shared_ptr<ConnectJob> job_;   // a connect call running on its worker
    bool everCalled_ = false;           // connect (not reconnect) was called once
    bool running_ = false;
    bool connected_ = false;
    bool leaving_ = false;
    int socket_ = -1;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QTimer* housekeeping_ = nullptr;
    QTimer* reconnect_ = nullptr;
    int backoffMs_ = 0;
    int pendingSubscriptions_ = 0;
    bool messageRetained_ = false;
    QElapsedTimer sinceUp_;
};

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

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;
struct mosquitto;

// A password on the heap only: moving it hands the buffer over, so no copy
// stays behind, and giving it up clears it first.
class MqttSecret {
public:
    MqttSecret() = default;
    MqttSecret(MqttSecret&& other) noexcept;
    MqttSecret& operator=(MqttSecret&& other) noexcept;
    MqttSecret(const MqttSecret&) = delete;
    MqttSecret& operator=(const MqttSecret&) = delete;
    ~MqttSecret() { clear(); }

    // Room for `capacity` bytes and a closing NUL; the text is empty.
    char* reserve(std::size_t capacity);
    // Keeps the first `size` bytes of the room reserved, NUL after them.
    void setSize(std::size_t size);
    const char* c_str() const { return data_ ? data_.get() : ""; }
    bool empty() const { return size_ == 0; }
    void clear();

private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

struct MqttOptions {
    std::string host;
    int port = 1883;
    std::string clientId;
    std::string user;  // the password goes to MqttClient::setPassword
    bool tls = false;
    std::string caFile;    // empty: the system's authorities
    std::string certFile;  // the client certificate and its key: both or neither
    std::string keyFile;
    int keepAliveSeconds = 10;
    // The last will, sent by the broker when the connection is lost.
    std::string willTopic;
    std::string willPayload;
    bool willRetain = true;
    // Messages with a longer payload are not taken (onTooLong instead of
    // onMessage) and, over MQTT 5, the broker is asked not to send packets
    // that could hold one.  longestTopic is the longest topic subscribed to.
    // 0: no limit, MQTT 3.1.1.
    int longestPayload = 0;
    int longestTopic = 0;
    // A broker that refuses MQTT 5 is spoken to in MQTT 3.1.1 (said once).
    // There the broker cannot be asked for the limit, and the library reads
    // a message whole before its size is seen: up to what the broker lets
    // through.  Without it, such a broker is told as MqttProblem::Mqtt311Only.
    bool allowMqtt311 = false;
};

// Why a connection could not be made, as told to the operator once.
// IdInUse: the broker keeps ending the session, as it does when another
// client logs in with the same client id.  Mqtt311Only: the broker refuses
// MQTT 5 and MQTT 3.1.1 is not allowed.
enum class MqttProblem { UnknownHost, LoginRefused, Tls, Setup, IdInUse, Mqtt311Only };

class MqttClient : public QObject {
    Q_OBJECT
public:
    explicit MqttClient(MqttOptions options, QObject* parent = nullptr);
    ~MqttClient() override;

    // The password for options.user, handed to the library when the first
    // connection is set up and cleared here then.
    void setPassword(MqttSecret password) { password_ = std::move(password); }
    // Over MQTT 5, the largest packet the broker is asked to send (0: none
    // asked); for tests.
    int packetLimit() const;

    // Begins connecting; from then on it reconnects by itself.
    void start();
    bool connected() const { return connected_; }
    // Subscriptions of this connection the broker has not yet confirmed.
    int subscriptionsPending() const { return pendingSubscriptions_; }
    // Milliseconds since the connection was last up steadily (or since start
    // when it never was); 0 while connected.  A session the broker ended
    // within seconds does not count as up: a client that keeps losing its
    // session to another one with its id comes to count as unreachable.
    qint64 unreachableForMs() const;
    // Sends at once when connected; false when it could not be handed over.
    bool publish(const std::string& topic, const QByteArray& payload, bool retain, int qos = 1);
    // Also the topics whose messages are taken: messages on any other topic
    // are dropped unseen.  A subscription the library or the broker refuses
    // is told through onProblem.
    bool subscribe(const std::string& topic, int qos = 1);
    // No more connecting after this attempt (a problem the owner will not
    // have tried again); the time unreachable goes on counting.
    void stopTrying();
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
    // A message on a subscribed topic whose payload is longer than allowed;
    // nothing of the payload was copied.
    std::function<void(const std::string& topic, int size)> onTooLong;
    std::function<void(MqttProblem problem, const QString& reason)> onProblem;

private:
    struct ConnectJob;

    void createHandle();
    bool setUpLogin();
    bool setUpTls();
    void askForPacketLimit();
    void fallBackToMqtt311();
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
    bool subscribedTo(const char* topic) const;

    static void connectCallback(mosquitto*, void* self, int rc);
    static void disconnectCallback(mosquitto*, void* self, int rc);
    static void subscribeCallback(mosquitto*, void* self, int mid, int count, const int* granted);
    static void messageCallback(mosquitto*, void* self, const struct mosquitto_message* message);
    static void logCallback(mosquitto*, void* self, int level, const char* text);

    MqttOptions options_;
    MqttSecret password_;
    bool passwordGiven_ = false;  // the library holds it, this side no more
    bool refused_ = false;        // the setup cannot be used: never connect
    bool mqtt5_ = false;          // speaking MQTT 5 (else 3.1.1)
    bool fallBack_ = false;       // the broker refused MQTT 5
    bool mqtt311Told_ = false;
    mosquitto* mosq_ = nullptr;
    std::shared_ptr<ConnectJob> job_;  // a connect call running on its worker
    bool everCalled_ = false;          // connect (not reconnect) was called once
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
    std::vector<std::string> subscriptions_;
    std::map<int, std::string> subscribing_;  // message id: topic
    QElapsedTimer sinceUp_;                   // since the last steady session ended (or start)
    QElapsedTimer sessionAge_;                // since the broker accepted this session
    int shortSessions_ = 0;                   // sessions in a row that ended within seconds
    int lastDisconnectReason_ = 0;
    bool idInUseTold_ = false;
};

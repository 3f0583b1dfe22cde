// SPDX-License-Identifier: MIT
#include "platform/interface_unit/mqtt/mqtt_client.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/interface_unit/mqtt/mosquitto_library.h"
#include "platform/interface_unit/mqtt/printable_text.h"

#include <mqtt_protocol.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr int FIRST_BACKOFF_MS = 250;
constexpr int LONGEST_BACKOFF_MS = 5000;
constexpr int HOUSEKEEPING_MS = 250;
// A session shorter than this does not reset the back-off: a broker that
// ends every session at once is not tried twice a second.
constexpr qint64 STEADY_SESSION_MS = 10000;
// Sessions in a row ended by the broker within seconds before another
// client is taken to use the id (MQTT 5 brokers say so at the first).
constexpr int SHORT_SESSIONS_TOLD = 3;
// Room in a packet beside the payload and the topic: the fixed header, the
// topic's length, the message id and properties a publisher may add.
constexpr int PACKET_ROOM = 1024;
// Where the system keeps its certificate authorities, as OpenSSL's
// SSL_CERT_DIR may name it.
constexpr const char* SYSTEM_CERTIFICATE_FOLDER = "/etc/ssl/certs";

// The broker's answers to a login (CONNACK), in MQTT 3.1.1 and in MQTT 5.
bool loginRefused(int answer)
{
    switch (answer) {
    case CONNACK_REFUSED_BAD_USERNAME_PASSWORD:
    case CONNACK_REFUSED_NOT_AUTHORIZED:
    case MQTT_RC_BAD_USERNAME_OR_PASSWORD:
    case MQTT_RC_NOT_AUTHORIZED:
    case MQTT_RC_BAD_AUTHENTICATION_METHOD:
    case MQTT_RC_BANNED: return true;
    default: return false;
    }
}

// A broker that does not speak MQTT 5 answers with either.
bool protocolRefused(int answer)
{
    return answer == CONNACK_REFUSED_PROTOCOL_VERSION || answer == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION;
}

// Why a file for TLS cannot be used, or "" when it can: it must open for
// reading and be a regular file (opening anything else could wait for ever
// in the library).
std::string unreadable(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::string("it cannot be opened (") + std::strerror(errno) + ")";
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular ? std::string() : std::string("it is not a regular file");
}

// Only called once the library is open: a client makes none of these calls
// before its handle exists.
const MosquittoLibrary& mq()
{
    return *mosquittoLibrary();
}

void initialiseLibrary()
{
    static const bool done = [] {
        mosquittoLibrary();
        // A write to a connection the broker has closed must come back as an
        // error, not end the program.
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

// libmosquitto's last error line.  Its log callback may run on the connect
// worker, even after the client gave the handle up, so the line is kept here
// and not in the client.
std::mutex lastErrorMutex;
QString lastErrorText;

}  // namespace

MqttSecret::MqttSecret(MqttSecret&& other) noexcept
    : data_(std::move(other.data_)),
      capacity_(other.capacity_),
      size_(other.size_)
{
    other.capacity_ = other.size_ = 0;
}

MqttSecret& MqttSecret::operator=(MqttSecret&& other) noexcept
{
    if (this != &other) {
        clear();
        data_ = std::move(other.data_);
        capacity_ = other.capacity_;
        size_ = other.size_;
        other.capacity_ = other.size_ = 0;
    }
    return *this;
}

char* MqttSecret::reserve(std::size_t capacity)
{
    clear();
    data_ = std::make_unique<char[]>(capacity + 1);
    capacity_ = capacity;
    return data_.get();
}

void MqttSecret::setSize(std::size_t size)
{
    if (!data_)
        return;
    size_ = std::min(size, capacity_);
    // What lies past the end is cleared at once, not left until the end.
    ::explicit_bzero(data_.get() + size_, capacity_ + 1 - size_);
}

void MqttSecret::clear()
{
    if (data_)
        ::explicit_bzero(data_.get(), capacity_ + 1);
    data_.reset();
    capacity_ = size_ = 0;
}

// A connect call on its worker thread.  Whoever finishes last (the worker or
// the client giving the handle up) destroys the handle.
struct MqttClient::ConnectJob {
    std::mutex mutex;
    MqttClient* owner = nullptr;
    mosquitto* mosq = nullptr;
    bool done = false;
};

MqttClient::MqttClient(MqttOptions options, QObject* parent) : QObject(parent), options_(std::move(options))
{
    initialiseLibrary();
    housekeeping_ = new QTimer(this);
    housekeeping_->setInterval(HOUSEKEEPING_MS);
    connect(housekeeping_, &QTimer::timeout, this, [this] {
        if (socket_ < 0)
            return;
        int rc = mq().mosquitto_loop_misc(mosq_);
        // Records TLS has already read from the socket wake no notifier.
        if (rc == MOSQ_ERR_SUCCESS && options_.tls)
            rc = mq().mosquitto_loop_read(mosq_, 1);
        if (rc != MOSQ_ERR_SUCCESS || mq().mosquitto_socket(mosq_) != socket_)
            connectionLost();
        else
            updateWriteNotifier();
    });
    reconnect_ = new QTimer(this);
    reconnect_->setSingleShot(true);
    connect(reconnect_, &QTimer::timeout, this, [this] { beginConnect(); });
}

MqttClient::~MqttClient()
{
    unwatchSocket();
    destroyHandle();
}

void MqttClient::start()
{
    running_ = true;
    leaving_ = false;
    sinceUp_.start();
    backoffMs_ = 0;
    beginConnect();
}

qint64 MqttClient::unreachableForMs() const
{
    if (connected_ || !sinceUp_.isValid())
        return 0;
    return sinceUp_.elapsed();
}

void MqttClient::createHandle()
{
    if (refused_)
        return;
    std::string reason;
    if (!mosquittoLibrary(&reason)) {
        refused_ = true;
        problem(MqttProblem::Setup,
                QStringLiteral("libmosquitto cannot be loaded (%1)").arg(QString::fromStdString(reason)));
        return;
    }
    mosq_ = mq().mosquitto_new(options_.clientId.empty() ? nullptr : options_.clientId.c_str(), true, this);
    if (!mosq_) {
        refused_ = true;
        problem(MqttProblem::Setup, QStringLiteral("the client id cannot be used"));
        return;
    }
    mqtt5_ = options_.longestPayload > 0;
    mq().mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, mqtt5_ ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    mq().mosquitto_connect_callback_set(mosq_, &MqttClient::connectCallback);
    mq().mosquitto_disconnect_callback_set(mosq_, &MqttClient::disconnectCallback);
    mq().mosquitto_message_callback_set(mosq_, &MqttClient::messageCallback);
    mq().mosquitto_subscribe_callback_set(mosq_, &MqttClient::subscribeCallback);
    mq().mosquitto_log_callback_set(mosq_, &MqttClient::logCallback);
    if (mqtt5_)
        askForPacketLimit();
    // A login or TLS that cannot be set up as asked is never replaced by a
    // connection without it: the password would go out in clear text, or
    // without the certificate the broker asks for.
    if (!setUpLogin() || !setUpTls()) {
        refused_ = true;
        destroyHandle();
        return;
    }
    if (!options_.willTopic.empty()) {
        const int rc =
            mq().mosquitto_will_set(mosq_, options_.willTopic.c_str(), static_cast<int>(options_.willPayload.size()),
                                    options_.willPayload.data(), 1, options_.willRetain);
        // Without its will the connection still serves; the broker just
        // cannot tell others when it is lost.
        if (rc != MOSQ_ERR_SUCCESS)
            problem(MqttProblem::Setup, QStringLiteral("the last will on the topic \"%1\" cannot be set (%2)")
                                            .arg(printableText(QByteArray::fromStdString(options_.willTopic)),
                                                 QString::fromUtf8(mq().mosquitto_strerror(rc))));
    }
}

bool MqttClient::setUpLogin()
{
    if (options_.user.empty()) {
        password_.clear();
        return true;
    }
    if (passwordGiven_) {
        // The password was cleared when the first handle took it.
        problem(MqttProblem::Setup, QStringLiteral("the password is no longer held; start the program again"));
        return false;
    }
    const int rc =
        mq().mosquitto_username_pw_set(mosq_, options_.user.c_str(), password_.empty() ? nullptr : password_.c_str());
    password_.clear();
    passwordGiven_ = true;
    if (rc != MOSQ_ERR_SUCCESS) {
        problem(MqttProblem::Setup, QStringLiteral("the user name \"%1\" cannot be used (%2)")
                                        .arg(printableText(QByteArray::fromStdString(options_.user)),
                                             QString::fromUtf8(mq().mosquitto_strerror(rc))));
        return false;
    }
    return true;
}

bool MqttClient::setUpTls()
{
    if (!options_.tls)
        return true;
    auto refuse = [this](const QString& reason) {
        problem(MqttProblem::Tls, reason);
        return false;
    };
    if (!options_.certFile.empty() && options_.keyFile.empty())
        return refuse(
            QStringLiteral("the client certificate %1 has no key file").arg(QString::fromStdString(options_.certFile)));
    if (options_.certFile.empty() && !options_.keyFile.empty())
        return refuse(
            QStringLiteral("the key file %1 has no client certificate").arg(QString::fromStdString(options_.keyFile)));
    for (const std::string* file : {&options_.caFile, &options_.certFile, &options_.keyFile}) {
        if (file->empty())
            continue;
        const std::string why = unreadable(*file);
        if (!why.empty())
            return refuse(QStringLiteral("the file %1 cannot be used: %2")
                              .arg(QString::fromStdString(*file), QString::fromStdString(why)));
    }
    auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    int rc = MOSQ_ERR_SUCCESS;
    if (!options_.caFile.empty()) {
        rc = mq().mosquitto_tls_set(mosq_, options_.caFile.c_str(), nullptr, orNull(options_.certFile),
                                    orNull(options_.keyFile), nullptr);
    } else if (!options_.certFile.empty()) {
        // The library takes a client certificate only with an authority to
        // check the broker against: the system's folder of them.
        const char* folder = std::getenv("SSL_CERT_DIR");
        if (!folder || !*folder)
            folder = SYSTEM_CERTIFICATE_FOLDER;
        rc = mq().mosquitto_tls_set(mosq_, nullptr, folder, options_.certFile.c_str(), options_.keyFile.c_str(),
                                    nullptr);
    } else {
        rc = mq().mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    }
    if (rc != MOSQ_ERR_SUCCESS)
        return refuse(QStringLiteral("the certificate files cannot be used (%1)")
                          .arg(QString::fromUtf8(mq().mosquitto_strerror(rc))));
    // The broker's certificate is checked against the host name given to
    // connect, which is why the connect call gets the name, not an address.
    rc = mq().mosquitto_tls_insecure_set(mosq_, false);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mq().mosquitto_tls_opts_set(mosq_, 1, nullptr, nullptr);
    if (rc != MOSQ_ERR_SUCCESS)
        return refuse(QStringLiteral("TLS cannot be set up (%1)").arg(QString::fromUtf8(mq().mosquitto_strerror(rc))));
    return true;
}

int MqttClient::packetLimit() const
{
    if (options_.longestPayload <= 0)
        return 0;
    return options_.longestPayload + options_.longestTopic + PACKET_ROOM;
}

// MQTT 5 lets the client say the largest packet it takes; the broker then
// drops larger messages for it instead of sending them.  The library only
// takes CONNECT properties with its blocking connect call; given a port that
// is no port, that call keeps them for later connects of the handle and
// returns before connecting.  The connect then stays the one on the worker.
void MqttClient::askForPacketLimit()
{
    mosquitto_property* properties = nullptr;
    int rc = mq().mosquitto_property_add_int32(&properties, MQTT_PROP_MAXIMUM_PACKET_SIZE,
                                               static_cast<uint32_t>(packetLimit()));
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mq().mosquitto_connect_bind_v5(mosq_, "", -1, options_.keepAliveSeconds, nullptr, properties);
    mq().mosquitto_property_free_all(&properties);
    // Anything but "invalid port" means the properties were not taken; the
    // size is still checked when a message arrives.
    if (rc != MOSQ_ERR_INVAL)
        std::fprintf(stderr, "clookout: the broker cannot be asked to keep packets under %d bytes (%s)\n",
                     packetLimit(), mq().mosquitto_strerror(rc));
}

// The same again in MQTT 3.1.1, without the packet limit (the library takes
// no CONNECT properties there: they are given up the way they were given);
// the size is still checked when a message arrives.
void MqttClient::fallBackToMqtt311()
{
    fallBack_ = false;
    mqtt5_ = false;
    mq().mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mq().mosquitto_connect_bind_v5(mosq_, "", -1, options_.keepAliveSeconds, nullptr, nullptr);
}

void MqttClient::destroyHandle()
{
    if (!mosq_)
        return;
    if (job_) {
        std::lock_guard<std::mutex> lock(job_->mutex);
        if (!job_->done) {
            job_->owner = nullptr;  // the worker destroys the handle when its call returns
            job_.reset();
            mosq_ = nullptr;
            return;
        }
    }
    job_.reset();
    mq().mosquitto_destroy(mosq_);
    mosq_ = nullptr;
}

void MqttClient::beginConnect()
{
    if (!running_ || refused_ || job_ || socket_ >= 0)
        return;
    if (!mosq_)
        createHandle();
    if (!mosq_)
        return;
    if (fallBack_)
        fallBackToMqtt311();
    auto job = std::make_shared<ConnectJob>();
    job->owner = this;
    job->mosq = mosq_;
    job_ = job;
    const std::string host = options_.host;
    const int port = options_.port;
    const int keepAlive = options_.keepAliveSeconds;
    // libmosquitto looks the name up with a blocking getaddrinfo; only that
    // call runs here, and this side touches the handle only once it is back.
    std::thread([job, host, port, keepAlive] {
        const int rc = mq().mosquitto_connect_async(job->mosq, host.c_str(), port, keepAlive);
        std::lock_guard<std::mutex> lock(job->mutex);
        job->done = true;
        if (job->owner) {
            ConnectJob* const which = job.get();
            MqttClient* const owner = job->owner;
            QMetaObject::invokeMethod(
                owner,
                [owner, which, rc] {
                    if (owner->job_.get() == which)
                        owner->connectCallReturned(rc);
                },
                Qt::QueuedConnection);
        } else {
            mq().mosquitto_destroy(job->mosq);
        }
    }).detach();
}

void MqttClient::connectCallReturned(int rc)
{
    job_.reset();
    if (!running_)
        return;
    if (rc == MOSQ_ERR_SUCCESS) {
        watchSocket();
        return;
    }
    if (rc == MOSQ_ERR_TLS) {
        // The library could not load the certificate files, before a word
        // went to the broker: they stay so until the program starts again.
        refused_ = true;
        problem(MqttProblem::Tls, lastErrorOr(QStringLiteral("TLS cannot be set up")));
        return;
    }
    if (rc == MOSQ_ERR_EAI)
        problem(MqttProblem::UnknownHost, QStringLiteral("the host name cannot be found"));
    // Refused or unreachable: the back-off tries again, and the limit counts.
    scheduleReconnect();
}

void MqttClient::watchSocket()
{
    socket_ = mq().mosquitto_socket(mosq_);
    if (socket_ < 0) {
        connectionLost();
        return;
    }
    readNotifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
    writeNotifier_ = new QSocketNotifier(socket_, QSocketNotifier::Write, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, [this] { serviceSocket(true, false); });
    connect(writeNotifier_, &QSocketNotifier::activated, this, [this] { serviceSocket(false, true); });
    updateWriteNotifier();
    housekeeping_->start();
}

void MqttClient::unwatchSocket()
{
    for (QSocketNotifier** notifier : {&readNotifier_, &writeNotifier_}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    socket_ = -1;
    housekeeping_->stop();
}

void MqttClient::serviceSocket(bool readable, bool writable)
{
    if (socket_ < 0 || !mosq_)
        return;
    int rc = MOSQ_ERR_SUCCESS;
    if (readable) {
        rc = mq().mosquitto_loop_read(mosq_, 1);
        // Under TLS a socket read may bring several packets at once.
        for (int more = 0; options_.tls && more < 8 && rc == MOSQ_ERR_SUCCESS && socket_ >= 0; ++more)
            rc = mq().mosquitto_loop_read(mosq_, 1);
    }
    if (rc == MOSQ_ERR_SUCCESS && writable && mosq_)
        rc = mq().mosquitto_loop_write(mosq_, 1);
    if (rc == MOSQ_ERR_TLS)
        problem(MqttProblem::Tls, lastErrorOr(QStringLiteral("the TLS handshake failed")));
    if (!mosq_ || rc != MOSQ_ERR_SUCCESS || mq().mosquitto_socket(mosq_) != socket_)
        connectionLost();
    else
        updateWriteNotifier();
}

void MqttClient::updateWriteNotifier()
{
    if (writeNotifier_ && mosq_)
        writeNotifier_->setEnabled(mq().mosquitto_want_write(mosq_));
}

void MqttClient::connectionLost()
{
    const bool wasConnected = connected_;
    connected_ = false;
    unwatchSocket();
    if (wasConnected) {
        if (sessionAge_.elapsed() >= STEADY_SESSION_MS) {
            sinceUp_.restart();
            backoffMs_ = 0;
            shortSessions_ = 0;
        } else {
            // Not a steady session: the back-off goes on growing, and the
            // time unreachable goes on from before it.
            ++shortSessions_;
        }
        const bool takenOver = lastDisconnectReason_ == MQTT_RC_SESSION_TAKEN_OVER;
        if (!idInUseTold_ && (takenOver || shortSessions_ >= SHORT_SESSIONS_TOLD)) {
            idInUseTold_ = true;
            problem(MqttProblem::IdInUse,
                    takenOver ? QStringLiteral("another client logged in with the client id \"%1\"")
                                    .arg(printableText(QByteArray::fromStdString(options_.clientId)))
                              : QStringLiteral("the broker ended %1 sessions in a row within seconds; another "
                                               "client seems to use the client id \"%2\"")
                                    .arg(QString::number(shortSessions_),
                                         printableText(QByteArray::fromStdString(options_.clientId))));
        }
        if (onDisconnected)
            onDisconnected();
    }
    lastDisconnectReason_ = 0;
    if (running_ && !leaving_)
        scheduleReconnect();
}

void MqttClient::scheduleReconnect()
{
    if (!running_ || leaving_ || reconnect_->isActive())
        return;
    backoffMs_ = backoffMs_ == 0 ? FIRST_BACKOFF_MS : std::min(backoffMs_ * 2, LONGEST_BACKOFF_MS);
    reconnect_->start(backoffMs_);
}

QString MqttClient::lastErrorOr(const QString& otherwise) const
{
    std::lock_guard<std::mutex> lock(lastErrorMutex);
    return lastErrorText.isEmpty() ? otherwise : lastErrorText;
}

void MqttClient::problem(MqttProblem kind, const QString& reason)
{
    if (onProblem)
        onProblem(kind, reason);
}

bool MqttClient::publish(const std::string& topic, const QByteArray& payload, bool retain, int qos)
{
    if (!connected_ || !mosq_ || topic.empty())
        return false;
    const int rc = mq().mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                          payload.constData(), qos, retain);
    updateWriteNotifier();
    return rc == MOSQ_ERR_SUCCESS;
}

bool MqttClient::subscribe(const std::string& topic, int qos)
{
    if (!connected_ || !mosq_ || topic.empty())
        return false;
    if (std::find(subscriptions_.begin(), subscriptions_.end(), topic) == subscriptions_.end())
        subscriptions_.push_back(topic);
    int mid = 0;
    const int rc = mq().mosquitto_subscribe(mosq_, &mid, topic.c_str(), qos);
    if (rc == MOSQ_ERR_SUCCESS) {
        ++pendingSubscriptions_;
        subscribing_[mid] = topic;
    } else {
        problem(MqttProblem::Setup, QStringLiteral("the topic \"%1\" cannot be subscribed to (%2)")
                                        .arg(printableText(QByteArray::fromStdString(topic)),
                                             QString::fromUtf8(mq().mosquitto_strerror(rc))));
    }
    updateWriteNotifier();
    return rc == MOSQ_ERR_SUCCESS;
}

bool MqttClient::subscribedTo(const char* topic) const
{
    for (const std::string& filter : subscriptions_) {
        bool matches = false;
        if (mq().mosquitto_topic_matches_sub(filter.c_str(), topic, &matches) == MOSQ_ERR_SUCCESS && matches)
            return true;
    }
    return false;
}

void MqttClient::stopTrying()
{
    running_ = false;
    reconnect_->stop();
}

void MqttClient::leave()
{
    leaving_ = true;
    running_ = false;
    reconnect_->stop();
    if (connected_ && mosq_) {
        mq().mosquitto_disconnect(mosq_);
        // A DISCONNECT that the socket takes at once; what it does not take
        // is lost with the connection, and the broker then sends the will.
        if (mq().mosquitto_want_write(mosq_))
            mq().mosquitto_loop_write(mosq_, 1);
    }
    connected_ = false;
    unwatchSocket();
    destroyHandle();
}

void MqttClient::drop()
{
    running_ = false;
    reconnect_->stop();
    const bool wasConnected = connected_;
    connected_ = false;
    unwatchSocket();
    destroyHandle();
    if (wasConnected && onDisconnected)
        onDisconnected();
}

void MqttClient::connectCallback(mosquitto*, void* self, int rc)
{
    auto* client = static_cast<MqttClient*>(self);
    if (rc != 0) {
        if (client->mqtt5_ && protocolRefused(rc)) {
            if (!client->options_.allowMqtt311) {
                client->problem(MqttProblem::Mqtt311Only, QStringLiteral("it refuses MQTT 5"));
                return;
            }
            // A broker of MQTT 3.1.1 only: the next connect speaks 3.1.1.
            if (!client->mqtt311Told_) {
                client->mqtt311Told_ = true;
                std::fprintf(stderr,
                             "clookout: the broker %s:%d refuses MQTT 5; MQTT 3.1.1 is spoken, and a message is "
                             "read whole before its size is seen\n",
                             client->options_.host.c_str(), client->options_.port);
            }
            client->fallBack_ = true;
            client->backoffMs_ = 0;
            return;
        }
        const QString reason =
            QString::fromUtf8(client->mqtt5_ ? mq().mosquitto_reason_string(rc) : mq().mosquitto_connack_string(rc));
        client->problem(loginRefused(rc) ? MqttProblem::LoginRefused : MqttProblem::Setup, reason);
        return;
    }
    client->connected_ = true;
    client->sessionAge_.start();
    client->pendingSubscriptions_ = 0;
    client->subscribing_.clear();
    if (client->onConnected)
        client->onConnected();
}

void MqttClient::disconnectCallback(mosquitto*, void* self, int rc)
{
    // The rest is handled where the loop call that saw it returns
    // (connectionLost); an MQTT 5 broker says why it ended the session.
    static_cast<MqttClient*>(self)->lastDisconnectReason_ = rc;
}

void MqttClient::subscribeCallback(mosquitto*, void* self, int mid, int count, const int* granted)
{
    auto* client = static_cast<MqttClient*>(self);
    if (client->pendingSubscriptions_ > 0)
        --client->pendingSubscriptions_;
    const auto topic = client->subscribing_.find(mid);
    if (topic == client->subscribing_.end())
        return;
    // A quality of service of 128 and up is the broker's refusal.
    if (count >= 1 && granted && granted[0] >= 128)
        client->problem(MqttProblem::Setup, QStringLiteral("the broker refused the subscription to \"%1\"")
                                                .arg(printableText(QByteArray::fromStdString(topic->second))));
    client->subscribing_.erase(topic);
}

void MqttClient::messageCallback(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* client = static_cast<MqttClient*>(self);
    if (!message || !message->topic || !client->subscribedTo(message->topic))
        return;
    // Measured before anything of the payload is copied.
    const int longest = client->options_.longestPayload;
    if (longest > 0 && message->payloadlen > longest) {
        if (client->onTooLong)
            client->onTooLong(message->topic, message->payloadlen);
        return;
    }
    if (client->onMessage) {
        client->messageRetained_ = message->retain;
        client->onMessage(message->topic, QByteArray(static_cast<const char*>(message->payload), message->payloadlen));
        client->messageRetained_ = false;
    }
}

void MqttClient::logCallback(mosquitto*, void*, int level, const char* text)
{
    if (!(level & MOSQ_LOG_ERR) || !text)
        return;
    std::lock_guard<std::mutex> lock(lastErrorMutex);
    lastErrorText = QString::fromUtf8(text);
}

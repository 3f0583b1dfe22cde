// SPDX-License-Identifier: MIT
#include "platform/mqtt/mqtt_client.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/mqtt/mosquitto_library.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr int FIRST_BACKOFF_MS = 250;
constexpr int LONGEST_BACKOFF_MS = 5000;
constexpr int HOUSEKEEPING_MS = 250;

// Only called once the library is open: a client makes none of these calls
// before its handle exists.
const MosquittoLibrary& mq()
{
    return *mosquittoLibrary();
}

void initialiseLibrary()
{
    // The initialiser of a local static runs once per process, even with several clients. A
    // library that fails to open is passed over here and reported by createHandle().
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

// A connect call on its worker thread.  Whoever finishes last (the worker or
// the client giving the handle up) destroys the handle.
struct MqttClient::ConnectJob {
    // Guards owner and done, which both threads use to agree on who destroys the handle.
    std::mutex mutex;
    // Cleared by destroyHandle() while the call still runs; the worker then destroys the handle
    // itself and posts no result.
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
        // Sends the keep-alive ping when it is due and notices a broker that no longer answers;
        // socket events alone would do neither on an idle connection.
        int rc = mq().mosquitto_loop_misc(mosq_);
        // Records TLS has already read from the socket wake no notifier.
        if (rc == MOSQ_ERR_SUCCESS && options_.tls)
            rc = mq().mosquitto_loop_read(mosq_, 1);
        // libmosquitto can close its socket while the call still returns success, so a changed
        // descriptor counts as a loss too.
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
    // Counts the time without a connection from here until the first one is up; later losses
    // restart it in connectionLost().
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
    std::string reason;
    if (!mosquittoLibrary(&reason)) {
        problem(MqttProblem::Setup,
                QStringLiteral("libmosquitto cannot be loaded (%1)").arg(QString::fromStdString(reason)));
        return;
    }
    // The empty id becomes null, for which libmosquitto makes up an id. The session is clean, so
    // the broker keeps no subscriptions between connections and they must be made again after each
    // onConnected. The last argument comes back to the callbacks as self.
    mosq_ = mq().mosquitto_new(options_.clientId.empty() ? nullptr : options_.clientId.c_str(), true, this);
    if (!mosq_) {
        problem(MqttProblem::Setup, QStringLiteral("the client id cannot be used"));
        return;
    }
    mq().mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mq().mosquitto_connect_callback_set(mosq_, &MqttClient::connectCallback);
    mq().mosquitto_disconnect_callback_set(mosq_, &MqttClient::disconnectCallback);
    mq().mosquitto_message_callback_set(mosq_, &MqttClient::messageCallback);
    mq().mosquitto_subscribe_callback_set(mosq_, &MqttClient::subscribeCallback);
    mq().mosquitto_log_callback_set(mosq_, &MqttClient::logCallback);
    if (!options_.user.empty())
        mq().mosquitto_username_pw_set(mosq_, options_.user.c_str(),
                                  options_.password.empty() ? nullptr : options_.password.c_str());
    // The will travels inside the CONNECT packet, so it has to be set before beginConnect() uses
    // the handle. It is sent with QoS 1.
    if (!options_.willTopic.empty())
        mq().mosquitto_will_set(mosq_, options_.willTopic.c_str(), static_cast<int>(options_.willPayload.size()),
                           options_.willPayload.data(), 1, options_.willRetain);
    if (options_.tls) {
        auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
        if (options_.caFile.empty())
            mq().mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        int rc = MOSQ_ERR_SUCCESS;
        if (!options_.caFile.empty() || !options_.certFile.empty())
            rc = mq().mosquitto_tls_set(mosq_, orNull(options_.caFile), nullptr, orNull(options_.certFile),
                                   orNull(options_.keyFile), nullptr);
        // The broker's certificate is checked against the host name given to
        // connect, which is why the connect call gets the name, not an address.
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mq().mosquitto_tls_insecure_set(mosq_, false);
        // The value 1 makes libmosquitto verify the broker's certificate and end the handshake
        // when that fails.
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mq().mosquitto_tls_opts_set(mosq_, 1, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            problem(MqttProblem::Tls, QStringLiteral("the certificate files cannot be used (%1)")
                                          .arg(QString::fromUtf8(mq().mosquitto_strerror(rc))));
    }
}

void MqttClient::destroyHandle()
{
    if (!mosq_)
        return;
    if (job_) {
        // The worker sets done under the same lock, so exactly one side destroys the handle: the
        // worker if its call is still running, this thread if it has returned.
        std::lock_guard<std::mutex> lock(job_->mutex);
        if (!job_->done) {
            job_->owner = nullptr;  // the worker destroys the handle when its call returns
            // The worker holds its own reference, which keeps the job and the mutex locked here
            // alive after this reset.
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
    // One attempt at a time: a job means the worker is using the handle, and an open socket means
    // a connection exists or is being set up.
    if (!running_ || job_ || socket_ >= 0)
        return;
    if (!mosq_)
        createHandle();
    // createHandle() has already reported the reason. No retry is scheduled, so another start() is
    // needed to try again.
    if (!mosq_)
        return;
    auto job = std::make_shared<ConnectJob>();
    job->owner = this;
    job->mosq = mosq_;
    job_ = job;
    // Copies for the worker, which may outlive this client and so must not read options_.
    const std::string host = options_.host;
    const int port = options_.port;
    const int keepAlive = options_.keepAliveSeconds;
    // libmosquitto looks the name up with a blocking getaddrinfo; only that
    // call runs here, and this side touches the handle only once it is back.
    std::thread([job, host, port, keepAlive] {
        const int rc = mq().mosquitto_connect_async(job->mosq, host.c_str(), port, keepAlive);
        // Held while the result is posted, so destroyHandle(), and with it the destructor, cannot
        // let the owner go between the test and the post.
        std::lock_guard<std::mutex> lock(job->mutex);
        job->done = true;
        if (job->owner) {
            ConnectJob* const which = job.get();
            MqttClient* const owner = job->owner;
            // Queued, so the result is handled on the client's thread. It is passed on only while
            // job_ still holds this job; after drop() or leave() job_ is empty and nothing
            // happens.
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
    // Gives the handle back to this thread; while job_ is set, beginConnect() refuses to start and
    // destroyHandle() consults the worker's state.
    job_.reset();
    if (!running_)
        return;
    if (rc == MOSQ_ERR_SUCCESS) {
        // Success means only that connecting has begun. The TLS and MQTT handshakes go on through
        // the notifiers, and connected_ stays false until connectCallback() sees the broker
        // accept.
        watchSocket();
        return;
    }
    if (rc == MOSQ_ERR_EAI)
        problem(MqttProblem::UnknownHost, QStringLiteral("the host name cannot be found"));
    else if (rc == MOSQ_ERR_TLS)
        problem(MqttProblem::Tls, lastErrorOr(QStringLiteral("TLS cannot be set up")));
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
    // Goes through the addresses of the members so that each is set to null. deleteLater() is
    // needed because this often runs inside a notifier's own activated signal, where deleting the
    // sender at once would break Qt's emission.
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
    // A socket is writable nearly all the time, so a write notifier left on would fire without
    // pause. It is enabled only while libmosquitto has something to send.
    if (writeNotifier_ && mosq_)
        writeNotifier_->setEnabled(mq().mosquitto_want_write(mosq_));
}

void MqttClient::connectionLost()
{
    // An attempt that fails before the broker accepts it neither calls onDisconnected nor restarts
    // the clock, so unreachableForMs() keeps growing over repeated failures.
    const bool wasConnected = connected_;
    connected_ = false;
    unwatchSocket();
    if (wasConnected) {
        sinceUp_.restart();
        if (onDisconnected)
            onDisconnected();
    }
    // Tested after onDisconnected, so a handler that calls drop() or leave() prevents the
    // reconnect.
    if (running_ && !leaving_)
        scheduleReconnect();
}

void MqttClient::scheduleReconnect()
{
    if (!running_ || leaving_ || reconnect_->isActive())
        return;
    // The waits are 250, 500, 1000, 2000 and 4000 ms, then 5000 ms each time, since 8000 is cut to
    // the limit. Only start() and an accepted connection set the value back to 0.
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

// Nothing is kept for later: without a connection the message is refused. True means libmosquitto
// took the message, not that the broker has confirmed it.
bool MqttClient::publish(const std::string& topic, const QByteArray& payload, bool retain, int qos)
{
    if (!connected_ || !mosq_ || topic.empty())
        return false;
    const int rc = mq().mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                     payload.constData(), qos, retain);
    // The packet may not have gone out whole; this turns the write notifier on for the rest.
    updateWriteNotifier();
    return rc == MOSQ_ERR_SUCCESS;
}

bool MqttClient::subscribe(const std::string& topic, int qos)
{
    if (!connected_ || !mosq_ || topic.empty())
        return false;
    const int rc = mq().mosquitto_subscribe(mosq_, nullptr, topic.c_str(), qos);
    // Counted down by subscribeCallback() when the broker answers.
    if (rc == MOSQ_ERR_SUCCESS)
        ++pendingSubscriptions_;
    updateWriteNotifier();
    return rc == MOSQ_ERR_SUCCESS;
}

void MqttClient::leave()
{
    // Both flags are set first, so nothing that runs during the disconnect can schedule a
    // reconnect. Unlike drop(), this does not call onDisconnected.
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
    // Called last, when the handle is gone and the state is settled, so the handler may call
    // start() again.
    if (wasConnected && onDisconnected)
        onDisconnected();
}

void MqttClient::connectCallback(mosquitto*, void* self, int rc)
{
    auto* client = static_cast<MqttClient*>(self);
    if (rc != 0) {
        const QString reason = QString::fromUtf8(mq().mosquitto_connack_string(rc));
        // In MQTT 3.1.1, code 4 is a bad user name or password and 5 is not authorised. connected_
        // stays false, and the back-off keeps growing.
        client->problem(rc == 4 || rc == 5 ? MqttProblem::LoginRefused : MqttProblem::Setup, reason);
        return;
    }
    client->connected_ = true;
    client->backoffMs_ = 0;
    // Confirmations still owed by an earlier connection will not come. The reset precedes
    // onConnected, so subscriptions made in that handler are counted.
    client->pendingSubscriptions_ = 0;
    if (client->onConnected)
        client->onConnected();
}

void MqttClient::disconnectCallback(mosquitto*, void*, int)
{
    // Handled where the loop call that saw it returns (connectionLost).
}

void MqttClient::subscribeCallback(mosquitto*, void* self, int, int, const int*)
{
    auto* client = static_cast<MqttClient*>(self);
    if (client->pendingSubscriptions_ > 0)
        --client->pendingSubscriptions_;
}

void MqttClient::messageCallback(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* client = static_cast<MqttClient*>(self);
    if (client->onMessage && message && message->topic) {
        // Valid only during the handler call, which is why it is cleared right after. The payload
        // is copied because libmosquitto frees the message once this callback returns.
        client->messageRetained_ = message->retain;
        client->onMessage(message->topic,
                          QByteArray(static_cast<const char*>(message->payload), message->payloadlen));
        client->messageRetained_ = false;
    }
}

void MqttClient::logCallback(mosquitto*, void*, int level, const char* text)
{
    // The level is a bit mask, so the error bit is tested rather than compared. The client pointer
    // is left unused because that client may already be gone.
    if (!(level & MOSQ_LOG_ERR) || !text)
        return;
    std::lock_guard<std::mutex> lock(lastErrorMutex);
    lastErrorText = QString::fromUtf8(text);
}

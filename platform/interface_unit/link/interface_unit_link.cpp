// SPDX-License-Identifier: MIT
// The interface unit over an MQTT broker, on the program's one thread.
// Messages are only stored on arrival; the tick's poll takes them, and the
// supervisor's state handed over after each evaluation goes out when it has
// changed.  Nothing here waits for the network.
#include "platform/interface_unit/link/interface_unit_link.h"
#include "platform/interface_unit/interface_unit.h"
#include "platform/qt/base/unattended_start.h"

#include "platform/interface_unit/link/dashboard_link.h"
#include "platform/interface_unit/link/rate_limited_lines.h"
#include "platform/interface_unit/link/unit_payload.h"
#include "platform/interface_unit/mqtt/mqtt_client.h"
#include "platform/interface_unit/unit_table.h"
#include "platform/private_file.h"
#include "platform/prompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

const char* const CAPTION = "Interface Unit";

// The longest first line taken from the password file.
constexpr std::size_t LONGEST_PASSWORD = 1023;

// The first line of the password file, which must be a regular file of the
// user's own that nobody else can read; read straight into the secret, so no
// other copy is made.  Empty with the reason otherwise.
MqttSecret readPasswordFile(const std::string& path, std::string* reason)
{
    MqttSecret password;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *reason = std::string("it cannot be opened (") + std::strerror(errno) + ")";
        return password;
    }
    *reason = privateFileProblem(fd, Privacy::Secret);
    if (reason->empty()) {
        char* const buffer = password.reserve(LONGEST_PASSWORD);
        const ssize_t count = ::read(fd, buffer, LONGEST_PASSWORD);
        if (count < 0) {
            *reason = std::string("it cannot be read (") + std::strerror(errno) + ")";
            password.clear();
        } else {
            // The room was all NULs: the line ends at the first end of line,
            // NUL or the end of what was read.
            password.setSize(std::strcspn(buffer, "\r\n"));
        }
    }
    ::close(fd);
    return password;
}

// The host is this machine itself, by name or loopback address.
bool loopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "localhost." ||
        (host.size() > 10 && host.compare(host.size() - 10, 10, ".localhost") == 0))
        return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

// What the link does about one kind of problem with the broker.
struct ProblemPolicy {
    const char* words;  // %1 the broker, %2 the reason
    bool keepTrying;
};

ProblemPolicy problemPolicy(MqttProblem problem);

class Link : public QObject {
public:
    Link(HWND owner, const InterfaceUnitSettings& settings);
    ~Link() override;

    void take(InterfaceUnitReadings* readings);
    void report(const SupervisorReport& report);
    // The service's prompt as a retained state topic: its text, empty when none.
    void showPrompt();
    void close();

    int polls = 0;
    int ignored = 0;
    bool connected() const { return client_ && client_->connected(); }
    bool subscribed() const { return connected() && client_->subscriptionsPending() == 0; }

private:
    void connected_();
    void brokerProblem(MqttProblem problem, const QString& reason);
    void message(const std::string& topic, const QByteArray& payload);
    void ignore(const std::string& topic, const QByteArray& payload, const QString& reason);
    void tell(const QString& text);
    void flush();
    std::string brokerName() const;

    HWND owner_;
    InterfaceUnitSettings settings_;
    std::unique_ptr<MqttClient> client_;
    std::unique_ptr<DashboardLink> dashboard_;
    InterfaceUnitReadings readings_{};
    QElapsedTimer sinceOpen_;
    QElapsedTimer sinceReading_;
    bool unitOffline_ = false;
    bool told_ = false;
    QString lastTold_;
    RateLimitedLines ignoredLines_;  // by topic and kind of reason
    bool closed_ = false;
    // The outputs and state topics: what the supervisor says now and what was
    // last sent on this connection.
    std::map<std::string, std::pair<QByteArray, bool>> wanted_;  // topic: payload, retain
    std::map<std::string, QByteArray> sent_;
    SupervisorReport lastReport_{};
    bool settled_ = false;  // everything of lastReport_ has been sent
};

Link* theLink = nullptr;

void forgetLink()
{
    delete theLink;
    theLink = nullptr;
}

Link::Link(HWND owner, const InterfaceUnitSettings& settings)
    : owner_(owner),
      settings_(settings),
      ignoredLines_([this](int unsaid, const std::string& latest) {
          std::fprintf(stderr, "clookout: %d more ignored since the last said, the latest on %s (%d ignored so far)\n",
                       unsaid, latest.c_str(), ignored);
      })
{
    sinceOpen_.start();
    sinceReading_.start();

    MqttOptions options;
    options.host = settings.host;
    options.port = settings.port;
    options.clientId = settings.clientId;
    options.user = settings.user;
    options.tls = settings.tls;
    options.caFile = settings.caFile;
    options.certFile = settings.certFile;
    options.keyFile = settings.keyFile;
    if (!settings.baseTopic.empty()) {
        options.willTopic = settings.baseTopic + "/status";
        options.willPayload = "offline";
        options.willRetain = true;
    }
    options.longestPayload = LONGEST_UNIT_PAYLOAD;
    options.allowMqtt311 = settings.mqtt311;
    for (const UnitSource& source : settings.readings)
        options.longestTopic = std::max(options.longestTopic, static_cast<int>(source.topic.size()));
    options.longestTopic = std::max(options.longestTopic, static_cast<int>(settings.availability.topic.size()));
    MqttSecret password;
    if (!settings.passwordFile.empty()) {
        std::string reason;
        password = readPasswordFile(settings.passwordFile, &reason);
        if (!reason.empty()) {
            // Synchronously, as the other start-up messages are.
            std::fprintf(stderr, "clookout: the password file %s is not used: %s\n", settings.passwordFile.c_str(),
                         reason.c_str());
            told_ = true;
            const std::string text = "The password file " + settings.passwordFile + " is not used: " + reason +
                                     ".\n\nThe supervisor does not connect to the broker " + brokerName() +
                                     "; the interface unit counts as not responding after " +
                                     std::to_string(settings.offlineLimit) + " seconds.";
            MessageBox(owner_, text.c_str(), CAPTION, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    // Many home brokers take logins so; it is said, not refused.
    static bool clearTextTold = false;
    if (!settings.tls && !settings.user.empty() && !password.empty() && !loopbackHost(settings.host) &&
        !clearTextTold) {
        clearTextTold = true;
        std::fprintf(stderr,
                     "clookout: the password for the broker %s goes over the network in clear text; iTls=1 "
                     "protects it where the broker offers TLS\n",
                     brokerName().c_str());
    }

    dashboard_ = std::make_unique<DashboardLink>(owner_, settings_);
    client_ = std::make_unique<MqttClient>(options);
    client_->setPassword(std::move(password));
    client_->onConnected = [this] { connected_(); };
    client_->onMessage = [this](const std::string& topic, const QByteArray& payload) { message(topic, payload); };
    client_->onTooLong = [this](const std::string& topic, int size) {
        if (dashboard_->tooLong(topic, size))
            return;
        ignore(topic, QByteArray(),
               QStringLiteral("a payload of %1 bytes, more than %2")
                   .arg(QString::number(size), QString::number(LONGEST_UNIT_PAYLOAD)));
    };
    client_->onProblem = [this](MqttProblem problem, const QString& reason) { brokerProblem(problem, reason); };
    client_->start();
}

// What a problem with the broker does: the words the operator is told once
// (tell: a box for the run, a line on stderr), and whether the link goes on
// trying.  Whatever it does, the unit counts as not responding once the
// broker has been out of reach for the offline limit.  (TLS that cannot be
// set up is never tried at all: the connection sees to that itself.)
ProblemPolicy problemPolicy(MqttProblem problem)
{
    switch (problem) {
    case MqttProblem::UnknownHost: return {"The broker %1 cannot be reached: %2.", true};
    case MqttProblem::LoginRefused: return {"The broker %1 refused the login: %2.", true};
    case MqttProblem::Tls:
        return {"TLS with the broker %1 failed: %2. The supervisor does not connect without it.", true};
    case MqttProblem::Setup: return {"The broker %1 cannot be used: %2.", true};
    case MqttProblem::IdInUse: return {"The broker %1 keeps ending the supervisor's session: %2.", true};
    case MqttProblem::Mqtt311Only:
        return {"The broker %1 cannot be used: %2. iMqtt311=1 in [Interface Unit] lets the supervisor speak MQTT "
                "3.1.1 to it.",
                true};
    }
    return {"The broker %1 cannot be used: %2.", true};
}

void Link::brokerProblem(MqttProblem problem, const QString& reason)
{
    const ProblemPolicy policy = problemPolicy(problem);
    tell(QString::fromUtf8(policy.words).arg(QString::fromStdString(brokerName()), reason));
    if (!policy.keepTrying)
        client_->stopTrying();
}

Link::~Link()
{
    if (client_) {
        client_->onConnected = nullptr;
        client_->onMessage = nullptr;
        client_->onProblem = nullptr;
    }
}

std::string Link::brokerName() const
{
    return settings_.host + ":" + std::to_string(settings_.port);
}

// One message box for the run, shown from the loop rather than from inside a
// socket event; every problem goes to stderr.
void Link::tell(const QString& text)
{
    if (text != lastTold_)  // a reconnect that fails the same way says nothing new
        std::fprintf(stderr, "clookout: %s\n", text.toLocal8Bit().constData());
    lastTold_ = text;
    if (told_ || closed_)
        return;
    told_ = true;
    const QString full = text + QStringLiteral("\n\nThe interface unit counts as not responding once the broker "
                                               "has been out of reach for %1 seconds.")
                                    .arg(settings_.offlineLimit);
    const HWND owner = owner_;
    QTimer::singleShot(0, QCoreApplication::instance(), [owner, full] {
        MessageBox(IsWindow(owner) ? owner : 0, full.toLocal8Bit().constData(), CAPTION, MB_OK | MB_ICONEXCLAMATION);
    });
}

void Link::connected_()
{
    std::set<std::string> topics;
    for (const UnitSource& source : settings_.readings)
        if (!source.topic.empty())
            topics.insert(source.topic);
    if (!settings_.availability.topic.empty())
        topics.insert(settings_.availability.topic);
    for (const std::string& topic : topics)
        client_->subscribe(topic);
    // A broker that restarted without persistence has forgotten all of it.
    sent_.clear();
    if (!settings_.baseTopic.empty())
        client_->publish(settings_.baseTopic + "/status", "online", true);
    dashboard_->connected(*client_);
    flush();
}

void Link::ignore(const std::string& topic, const QByteArray& payload, const QString& reason)
{
    ++ignored;
    // A faulty sensor or a hostile publisher may send a flood of them: each
    // kind on each topic is said at once, then counted.
    const std::string said = printableText(QByteArray::fromStdString(topic)).toLocal8Bit().toStdString() + ": " +
                             reason.toLocal8Bit().toStdString() + ": \"" +
                             payloadExcerpt(payload).toLocal8Bit().toStdString() + "\"";
    if (ignoredLines_.mayTell(topic + '\n' + RateLimitedLines::reasonKind(reason.toStdString()), said))
        std::fprintf(stderr, "clookout: ignored on %s (%d ignored so far)\n", said.c_str(), ignored);
}

void Link::message(const std::string& topic, const QByteArray& payload)
{
    if (dashboard_->message(*client_, topic, payload))
        return;
    // Longer payloads never get here (onTooLong).
    for (const UnitReadingRow& row : UNIT_READINGS) {
        const UnitSource& source = settings_.readings[row.id];
        if (source.topic != topic)
            continue;
        QString value, reason;
        int16_t reading = 0;
        bool ok = payloadValue(payload, source.field, &value, &reason);
        if (ok && row.kind == UnitKind::Number)
            ok = numberReading(value, row.number, settings_.celsius, &reading, &reason);
        else if (ok)
            ok = flagReading(value, source.match, &reading, &reason);
        if (!ok) {
            ignore(topic, payload, reason);
            continue;
        }
        readings_.value[row.id] = reading;
        readings_.heard[row.id] = 1;
        sinceReading_.restart();
    }
    const UnitSource& availability = settings_.availability;
    if (!availability.topic.empty() && availability.topic == topic) {
        QString value, reason;
        if (!payloadValue(payload, availability.field, &value, &reason)) {
            ignore(topic, payload, reason);
        } else if (value.compare(QString::fromStdString(availability.match), Qt::CaseInsensitive) == 0) {
            const bool wasOffline = unitOffline_;
            unitOffline_ = false;
            if (wasOffline) {
                // The unit is back: the next report makes its relays follow
                // the panel again.
                for (int output = 0; output < UNIT_OUTPUT_COUNT; ++output)
                    sent_.erase(settings_.outputs[output].topic);
                settled_ = false;
            }
        } else if (value.compare(QString::fromStdString(availability.otherMatch), Qt::CaseInsensitive) == 0) {
            unitOffline_ = true;
        } else {
            ignore(topic, payload, QStringLiteral("neither online nor offline"));
        }
    }
}

void Link::take(InterfaceUnitReadings* readings)
{
    ++polls;
    ignoredLines_.tellUnsaid();
    if (dashboard_)
        dashboard_->tellIgnored();
    *readings = readings_;
    const qint64 unreachable = client_ ? client_->unreachableForMs() : sinceOpen_.elapsed();
    const bool brokerGone = unreachable > qint64(settings_.offlineLimit) * 1000;
    const bool silent = settings_.readingLimit > 0 && sinceReading_.elapsed() > qint64(settings_.readingLimit) * 1000;
    readings->unitNotResponding = (brokerGone || unitOffline_ || silent) ? 1 : 0;
}

void Link::report(const SupervisorReport& report)
{
    // A quiet tick: the same state as the last one, and all of it sent.
    if (closed_ || (settled_ && report == lastReport_))
        return;
    lastReport_ = report;
    for (int output = 0; output < UNIT_OUTPUT_COUNT; ++output) {
        const UnitTarget& target = settings_.outputs[output];
        if (!target.topic.empty())
            wanted_[target.topic] = {
                QByteArray::fromStdString(report.output[output] == 1 ? target.onPayload : target.offPayload),
                target.retain};
    }
    if (!settings_.baseTopic.empty()) {
        const std::string& base = settings_.baseTopic;
        auto onOff = [](int16_t flag) { return QByteArray(flag == 1 ? "on" : "off"); };
        for (const UnitReadingRow& row : UNIT_READINGS) {
            const std::string topic = base + "/" + row.topic;
            switch (row.state) {
            case UnitState::None: break;
            case UnitState::Digits: {
                const QByteArray digits(report.*row.digits, 2);
                if (digits != "--")  // never heard: not said
                    wanted_[topic] = {digits, true};
                break;
            }
            case UnitState::ZoneLamp: {
                // A zone delayed and not enabled goes into alarm after its
                // delay while its lamp stays white: said as in alarm, as
                // zoneN/alarm says.
                const int zone = row.id - UNIT_ZONE1;
                const char* words = report.zoneInAlarm[zone] == 1 ? "in alarm" : zoneWords(report, zone);
                if (words)
                    wanted_[topic] = {QByteArray(words), true};
                break;
            }
            case UnitState::OnOff: wanted_[topic] = {onOff(report.*row.flag), true}; break;
            }
        }
        for (const UnitOutputRow& row : UNIT_OUTPUTS)
            wanted_[base + "/" + row.topic] = {onOff(report.output[row.id]), true};
        if (dashboard_)
            dashboard_->addState(report, &wanted_);
    }
    showPrompt();
}

void Link::showPrompt()
{
    if (closed_)
        return;
    if (promptsInUse() && !settings_.baseTopic.empty()) {
        const Prompt* prompt = currentPrompt();
        wanted_[settings_.baseTopic + "/prompt"] = {
            prompt ? QByteArray::fromStdString(prompt->text).trimmed() : QByteArray(), true};
    }
    flush();
}

// Sends what differs from what this connection has carried; what cannot be
// sent now goes after the next connect.
void Link::flush()
{
    settled_ = false;
    if (!connected())
        return;
    bool all = true;
    for (const auto& [topic, wanted] : wanted_) {
        auto sent = sent_.find(topic);
        if (sent != sent_.end() && sent->second == wanted.first)
            continue;
        if (client_->publish(topic, wanted.first, wanted.second))
            sent_[topic] = wanted.first;
        else
            all = false;
    }
    settled_ = all;
}

void Link::close()
{
    if (closed_)
        return;
    closed_ = true;
    ignoredLines_.tellUnsaid(true);
    if (dashboard_)
        dashboard_->tellIgnored(true);
    if (client_) {
        if (connected() && !settings_.baseTopic.empty())
            client_->publish(settings_.baseTopic + "/status", "offline", true);
        client_->leave();
    }
}

}  // namespace

void openInterfaceUnit(HWND owner, const InterfaceUnitSettings& settings)
{
    forgetLink();
    if (settings.host.empty())
        return;
    // Nobody sees the window of an unattended start: where its state goes
    // is said where someone can read it.
    if (qthost::unattendedStartRunning()) {
        const std::string broker = settings.host + ":" + std::to_string(settings.port) + (settings.tls ? " (TLS)" : "");
        if (settings.baseTopic.empty())
            std::fprintf(stderr, "clookout: the interface unit is on the broker %s; no state of its own is published\n",
                         broker.c_str());
        else
            std::fprintf(stderr, "clookout: the interface unit is on the broker %s; the state is published under %s/\n",
                         broker.c_str(), settings.baseTopic.c_str());
    }
    static bool registered = false;
    if (!registered) {
        registered = true;
        qAddPostRoutine(forgetLink);
        watchPrompts([] {
            if (theLink)
                theLink->showPrompt();
        });
    }
    theLink = new Link(owner, settings);
}

bool takeInterfaceUnitReadings(InterfaceUnitReadings* readings)
{
    if (!theLink)
        return false;
    theLink->take(readings);
    return true;
}

namespace {
SupervisorReport lastReport{};
bool reported = false;
}  // namespace

void reportSupervisorState(const SupervisorReport& report)
{
    lastReport = report;
    reported = true;
    if (theLink)
        theLink->report(report);
}

void closeInterfaceUnit()
{
    if (theLink)
        theLink->close();
}

int interfaceUnitPollCount()
{
    return theLink ? theLink->polls : 0;
}

bool interfaceUnitConnected()
{
    return theLink && theLink->connected();
}

bool interfaceUnitSubscribed()
{
    return theLink && theLink->subscribed();
}

int interfaceUnitIgnoredCount()
{
    return theLink ? theLink->ignored : 0;
}

const SupervisorReport* lastSupervisorReport()
{
    return reported ? &lastReport : nullptr;
}

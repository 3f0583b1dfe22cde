// SPDX-License-Identifier: MIT
// What a large message costs: the broker is asked not to send packets over
// the limit, a payload over the cap is turned away before it is copied, a
// topic never subscribed to is dropped unseen, and a broker without MQTT 5
// gets MQTT 3.1.1 with the same checks.
#include "platform/interface_unit/interface_unit.h"
#include "platform/interface_unit/link/interface_unit_link.h"
#include "platform/interface_unit/link/unit_payload.h"
#include "platform/interface_unit/mqtt/mqtt_client.h"
#include "platform/qt_host.h"
#include "tests/support/linked_unit.h"
#include "tests/support/mqtt_peer.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The process's peak resident memory so far, in kB.
long peakMemoryKb()
{
    // Linux gives the peak in this file as VmHWM. It only ever grows, so the difference of two
    // readings shows how far memory rose beyond its earlier peak.
    std::ifstream status("/proc/self/status");
    std::string line;
    // "VmHWM:" has six characters, hence the substr(6). stol() skips the blanks that follow and
    // stops at the unit after the number.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    // No such line; the caller checks for a value above zero before it relies on the result.
    return -1;
}

// mosquitto_pub in a process of its own, so that what it holds of a message
// is not counted here; the test's loop runs while it works.
bool publishFromOutside(const MqttBroker& broker, const std::string& topic, const QStringList& what)
{
    QProcess process;
    // Passes on what mosquitto_pub complains about, so that the cause of a failure can be read in
    // the test's output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The part common to all calls; `what` adds the message, as "-f" with a file or "-m" with a
    // text.
    QStringList arguments = {"-h", QString::fromStdString(broker.host()), "-p", QString::number(broker.port()),
                             "-t", QString::fromStdString(topic)};
    process.start(QStringLiteral("mosquitto_pub"), arguments + what);
    if (!process.waitForStarted(10000))
        return false;
    // Pumping in place of a blocking wait keeps the link reading while the message is under way.
    pumpUntil([&] { return process.state() == QProcess::NotRunning; }, 60000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Unlike LinkTest this fixture starts no broker, because some of the tests bring an OldBroker in
// its place.
class PacketLimitTest : public LinkedUnitTest {};

TEST_F(PacketLimitTest, AHundredMegabytePayloadCostsNoMemory)
{
    ASSERT_TRUE(broker.start());
    settings.host = broker.host();
    settings.port = broker.port();
    settings.readings[UNIT_TEMPERATURE].topic = "house/temperature";
    openInterfaceUnit(0, settings);
    // Being connected is not enough: a payload sent before the subscription stands would not reach
    // the link.
    ASSERT_TRUE(pumpUntil([] { return interfaceUnitSubscribed(); }, LIMIT_MS));
    {
        QFile big(QString::fromStdString(inWork("big")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // The file is written from one megabyte, a hundred times over. Building it whole in memory
        // would raise the peak before it is first measured and so hide a copy made later. The
        // block around it closes the file before mosquitto_pub reads it.
        const QByteArray megabyte(1 << 20, '7');
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(big.write(megabyte), megabyte.size());
    }
    const int ignored = interfaceUnitIgnoredCount();
    const long before = peakMemoryKb();
    ASSERT_GT(before, 0);
    ASSERT_TRUE(publishFromOutside(broker, "house/temperature", {"-f", QString::fromStdString(inWork("big"))}));
    // A small reading sent after the large one on the same topic. Once it shows, the link has come
    // past the large one and the peak can be measured.
    ASSERT_TRUE(publishFromOutside(broker, "house/temperature", {"-m", "72"}));
    ASSERT_TRUE(pollShows(UNIT_TEMPERATURE, 72));
    // 4096 kB is 4 MB, against the 100 MB that a single copy of the payload would take.
    EXPECT_LT(peakMemoryKb() - before, 4096);
    // The broker kept it back: it never came to be ignored here.
    EXPECT_EQ(interfaceUnitIgnoredCount(), ignored);
}

TEST_F(PacketLimitTest, OverTheCapNothingIsCopiedAndOverThePacketLimitNothingIsSent)
{
    ASSERT_TRUE(broker.start());
    MqttOptions options;
    options.host = broker.host();
    options.port = broker.port();
    options.clientId = "limited";
    options.longestPayload = 100;
    // Exactly the length of "t/a", the topic subscribed to below.
    options.longestTopic = 3;
    MqttClient client(options);
    std::vector<std::string> taken;
    std::vector<int> tooLong;
    // Subscribing is left to the callback, because it has to wait for the login.
    client.onConnected = [&] { client.subscribe("t/a"); };
    client.onMessage = [&](const std::string&, const QByteArray& payload) { taken.push_back(payload.toStdString()); };
    client.onTooLong = [&](const std::string&, int size) { tooLong.push_back(size); };
    client.start();
    // Nothing pending means that the broker has answered the subscription, so the payloads below
    // will not be missed.
    ASSERT_TRUE(pumpUntil([&] { return client.connected() && client.subscriptionsPending() == 0; }, LIMIT_MS));
    // The packet limit has to leave room for a payload at the cap and its topic, 103 bytes, and
    // for the packet's own header.
    ASSERT_GT(client.packetLimit(), 100 + 3);

    Peer house(broker, "house");
    ASSERT_TRUE(house.connect());
    house.publish("t/a", std::string(100, 'a'));
    // One byte over the cap but still under the packet limit: the broker delivers it, and the
    // client turns it away and reports only its size.
    house.publish("t/a", std::string(101, 'b'));
    house.publish("t/a", std::string(client.packetLimit(), 'c'));  // the packet is larger still
    // Sent last on the same topic, so once it is taken the three before it have been dealt with.
    house.publish("t/a", "end");
    ASSERT_TRUE(pumpUntil([&] { return !taken.empty() && taken.back() == "end"; }, LIMIT_MS));
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0], std::string(100, 'a'));
    // The braces make a list with the single element 101. The payload of c's is missing from it
    // because the broker never sent that one.
    EXPECT_EQ(tooLong, std::vector<int>{101});
}

// A broker of MQTT 3.1.1 only, of the test's own: it refuses an MQTT 5
// login as such brokers do, takes a 3.1.1 one, confirms subscriptions, and
// sends what the test gives it, including topics nobody subscribed to.
class OldBroker {
public:
    ~OldBroker()
    {
        // The thread uses both sockets until its loop ends, so it is stopped and joined before
        // they are closed. After a start() that failed there is no thread to join.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (client_ >= 0)
            ::close(client_);
        if (listener_ >= 0)
            ::close(listener_);
    }
    bool start()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return false;
        port = ntohs(address.sin_port);
        // Started last, because run() polls the listener and the socket has to be listening by
        // then.
        thread_ = std::thread([this] { run(); });
        return true;
    }
    // Sent in this order on the connection there is.
    void send(const std::vector<std::pair<std::string, std::string>>& messages)
    {
        // The test's thread only appends here; the broker's thread does the sending. Messages
        // given before a client is connected wait for one.
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [topic, payload] : messages) {
            // The byte 30 is a PUBLISH at QoS 0, which carries no packet id. Its body is two bytes
            // of topic length, high byte first, then topic and payload: "secret/two" with "73"
            // makes 2 + 10 + 2 = 14.
            std::string packet(1, '\x30');
            packet += remainingLength(2 + topic.size() + payload.size());
            packet += static_cast<char>(topic.size() >> 8);
            packet += static_cast<char>(topic.size() & 0xFF);
            packet += topic + payload;
            outgoing_ += packet;
        }
    }

    int port = 0;
    // Atomic because the broker's thread counts while the test reads.
    std::atomic<int> mqtt5Logins{0};
    std::atomic<int> mqtt311Logins{0};

private:
    static std::string remainingLength(std::size_t length)
    {
        std::string out;
        // Seven bits a byte, lowest first, with the top bit set while more follow. 5012 is 39 *
        // 128 + 20, so it becomes 94 27 in hex. The loop runs at least once, since a length of 0
        // still takes one byte.
        do {
            char byte = static_cast<char>(length % 128);
            length /= 128;
            if (length > 0)
                byte = static_cast<char>(byte | 0x80);
            out += byte;
        } while (length > 0);
        return out;
    }
    bool readAll(char* into, std::size_t size)
    {
        while (size > 0) {
            // recv() may bring less than was asked for, hence the loop. Zero means that the client
            // has closed, a negative value an error; both end the packet.
            const ssize_t got = ::recv(client_, into, size, 0);
            if (got <= 0)
                return false;
            into += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }
    void write(const std::string& bytes)
    {
        std::size_t at = 0;
        while (at < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a client that has gone into an error. Without it
            // SIGPIPE would end the whole test program.
            const ssize_t put = ::send(client_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (put <= 0)
                return;
            at += static_cast<std::size_t>(put);
        }
    }
    void drop()
    {
        ::close(client_);
        // -1 means that there is no client: run() then polls the listener alone, and the
        // destructor does not close the socket a second time.
        client_ = -1;
    }
    // One packet from the client, answered.
    void serve()
    {
        char type = 0;
        if (!readAll(&type, 1))
            return drop();
        std::size_t length = 0;
        // The reverse of remainingLength(): 94 27 in hex gives 20 + 39 * 128 = 5012.
        for (int shift = 0;; shift += 7) {
            char byte = 0;
            if (!readAll(&byte, 1))
                return drop();
            length |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                break;
        }
        std::string body(length, '\0');
        if (length > 0 && !readAll(body.data(), length))
            return drop();
        // The upper four bits are the packet type, the lower four its flags; the QoS of a PUBLISH
        // is read from those further down.
        const unsigned char kind = static_cast<unsigned char>(type) & 0xF0;
        // Two bytes of length and the four letters put the level at index 6, so the body has to be
        // longer than six.
        if (kind == 0x10 && body.size() > 6) {  // CONNECT: the protocol level follows "MQTT"
            if (body[6] == 5) {
                ++mqtt5Logins;
                // The length 4 has to be given, because the answer contains a zero byte at which a
                // plain literal would end.
                write(std::string("\x20\x02\x00\x01", 4));  // unacceptable protocol version
                return drop();
            }
            ++mqtt311Logins;
            write(std::string("\x20\x02\x00\x00", 4));
        } else if (kind == 0x80 && body.size() >= 2) {  // SUBSCRIBE
            // The answer repeats the packet id and grants QoS 1 with a single code, which fits a
            // request for one topic.
            write(std::string("\x90\x03", 2) + body.substr(0, 2) + std::string("\x01", 1));
        } else if (kind == 0x30 && ((type >> 1) & 3) == 1 && body.size() >= 2) {  // PUBLISH at QoS 1
            // Without the casts a length byte of 80 hex or more could turn negative where char is
            // signed. The packet id stands right after the topic and goes back in the
            // acknowledgement.
            const std::size_t topic = (static_cast<unsigned char>(body[0]) << 8) | static_cast<unsigned char>(body[1]);
            if (body.size() >= 2 + topic + 2)
                write(std::string("\x40\x02", 2) + body.substr(2 + topic, 2));
        } else if (kind == 0xC0) {  // PINGREQ
            write(std::string("\xD0\x00", 2));
        } else if (kind == 0xE0) {  // DISCONNECT
            drop();
        }
    }
    void run()
    {
        while (!stop_) {
            // Without a client only the first entry is polled. The 20 ms bound the wait, so that
            // stop_ and newly queued messages are noticed even when no socket stirs.
            pollfd fds[2] = {{listener_, POLLIN, 0}, {client_, POLLIN, 0}};
            ::poll(fds, client_ >= 0 ? 2 : 1, 20);
            if (fds[0].revents & POLLIN) {
                // There is one client at a time: a new connection replaces the one before.
                if (client_ >= 0)
                    drop();
                client_ = ::accept(listener_, nullptr, nullptr);
            } else if (client_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                serve();
            }
            std::string outgoing;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // The queue is emptied under the lock but sent outside it, so a slow socket does
                // not hold up send(). With no client it stays as it is.
                if (client_ >= 0)
                    outgoing.swap(outgoing_);
            }
            if (!outgoing.empty())
                write(outgoing);
        }
    }

    int listener_ = -1;
    int client_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string outgoing_;
};

// Allowed by the settings (iMqtt311=1), and said once.
TEST_F(PacketLimitTest, ABrokerWithoutMqtt5GetsMqtt311AndTheChecksStay)
{
    OldBroker old;
    ASSERT_TRUE(old.start());
    settings.host = "127.0.0.1";
    settings.port = old.port;
    settings.baseTopic = "lookout";
    // The accented letter takes two bytes in UTF-8, and the messages show each as a "?".
    const std::string topic = "house/temp\xc3\xa9rature";  // printed as house/temp??rature
    settings.readings[UNIT_TEMPERATURE].topic = topic;
    settings.mqtt311 = true;
    testing::internal::CaptureStderr();
    openInterfaceUnit(0, settings);
    ASSERT_TRUE(pumpUntil([] { return interfaceUnitSubscribed(); }, LIMIT_MS));
    // One refused login, then one with the older protocol: the link changes over after the first
    // refusal.
    EXPECT_EQ(old.mqtt5Logins, 1);
    EXPECT_EQ(old.mqtt311Logins, 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("refuses MQTT 5; MQTT 3.1.1 is spoken"), std::string::npos) << said;

    const int ignored = interfaceUnitIgnoredCount();
    // A second capture, so that the checks below see only what the messages cause and not the
    // lines of the login.
    testing::internal::CaptureStderr();
    // They arrive in this order on one connection, so once the 68 shows, the three before it have
    // been handled.
    old.send({
        {"secret/one", std::string(5000, 's')},  // not subscribed: neither taken nor told
        {"secret/two", "73"},
        {topic, std::string(5000, '7')},
        {topic, "68"},
    });
    const bool arrived = pollShows(UNIT_TEMPERATURE, 68);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(arrived);
    // Only the 5000 bytes on the subscribed topic count. The two on topics never subscribed to are
    // dropped without being counted or named.
    EXPECT_EQ(interfaceUnitIgnoredCount(), ignored + 1);
    EXPECT_NE(errors.find("ignored on house/temp??rature: a payload of 5000 bytes, more than 4096"), std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("secret"), std::string::npos) << errors;
}

// Not allowed (the default): no MQTT 3.1.1 login, the reason told, and the
// unit comes to count as not responding.
TEST_F(PacketLimitTest, ABrokerWithoutMqtt5IsNotSpokenTo311UnlessAllowed)
{
    OldBroker old;
    ASSERT_TRUE(old.start());
    settings.host = "127.0.0.1";
    settings.port = old.port;
    settings.baseTopic = "lookout";
    settings.readings[UNIT_TEMPERATURE].topic = "house/temperature";
    std::string box;
    QTimer look;
    // Answers a box as it comes up and keeps its text; without this the test would stay inside the
    // box's loop.
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (activeMessageBox()) {
            box = activeMessageBoxText().toStdString();
            pressMessageBoxButton(IDOK);
        }
    });
    look.start(20);
    testing::internal::CaptureStderr();
    openInterfaceUnit(0, settings);
    // A second MQTT 5 login shows that the link tries again with the same protocol after the
    // refusal and does not change over.
    pumpUntil([&] { return old.mqtt5Logins >= 2 && !box.empty(); }, LIMIT_MS);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(box.find("iMqtt311=1"), std::string::npos) << box;
    EXPECT_GE(old.mqtt5Logins, 2);  // it keeps trying, as for any refusal
    EXPECT_EQ(old.mqtt311Logins, 0);
    EXPECT_FALSE(interfaceUnitConnected());
    EXPECT_NE(said.find("refuses MQTT 5. iMqtt311=1 in [Interface Unit]"), std::string::npos) << said;
    pumpPending();
}

}  // namespace

// SPDX-License-Identifier: MIT
// The link and the home's dashboard on a real broker of the test's own: the
// discovery messages after every connect and their removal, the state topics
// they point at really carried, and the commands taken, refused or ignored.
#include "platform/interface_unit/dashboard.h"
#include "platform/interface_unit/install_id.h"
#include "platform/interface_unit/interface_unit.h"
#include "platform/interface_unit/link/dashboard_link.h"
#include "platform/interface_unit/link/interface_unit_link.h"
#include "platform/interface_unit/link/rate_limited_lines.h"
#include "platform/interface_unit/mqtt/mqtt_client.h"
#include "platform/qt_host.h"
#include "tests/support/linked_unit.h"
#include "tests/support/mqtt_peer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <set>

namespace {

// Drives the interface unit's link against a real broker and watches it from outside through
// further MQTT clients. A test fills in the inherited settings, opens the unit, waits for the link
// to connect and then looks at one or both directions. State goes out from a SupervisorReport to
// topics that a Peer gathers in its latest map; commands come in from published messages to a
// queue that takeRemoteCommand() empties one by one. Broker, peers and link work asynchronously,
// so results are awaited with pumpUntil(): a check made straight after a publish would race the
// delivery.
const std::string PREFIX = "homeassistant/";
// The last sixteen characters differ from those of the client id given in SetUp(), so the two ids
// cannot be taken for one another in a topic.
const std::string NODE = "casa-lookout-0123456789abcdef";

class DashboardLinkTest : public LinkedUnitTest {
protected:
    void SetUp() override
    {
        LinkedUnitTest::SetUp();
        // A fatal failure in SetUp() keeps GoogleTest from running the test body, so without a
        // broker the test ends here instead of waiting out its time limits.
        ASSERT_TRUE(broker.start());
        settings.host = broker.host();
        settings.port = broker.port();
        settings.clientId = "casa-lookout-fedcba9876543210";
        settings.dashboard.nodeId = NODE;
        settings.baseTopic = "casa-lookout";
        settings.readings[UNIT_TEMPERATURE].topic = "house/temperature";
        settings.outputs[UNIT_HEATING] = {"house/heating/set", "ON", "OFF", false};
        // Discovery is on for the whole fixture, but remote control is not set here: a test that
        // wants its commands heard sets remoteControl itself before open().
        settings.dashboard.discovery = true;
        settings.dashboard.discoveryPrefix = "homeassistant";
    }

    // Zones 1 and 2 are enabled and guarding, zones 3 and 4 are not, which is what makes the panel
    // say armed_custom_bypass. The arrays count from 0 and the topics from 1, so zoneDelayed[1]
    // shows up as zone2/delayed. Fields not named here stay 0 through the braces.
    static SupervisorReport someReport()
    {
        SupervisorReport report{};
        report.zoneEnabled[0] = report.zoneEnabled[1] = 1;
        report.zoneGuarding[0] = report.zoneGuarding[1] = 1;
        report.zoneDelayed[1] = 1;
        report.zoneTripped[3] = 1;
        report.audibleOn = 1;
        report.temperatureMode = 1;
        report.humidityMode = 2;
        // Three bytes are the two digits and the terminating null of the literal.
        std::memcpy(report.temperature, "71", 3);
        std::memcpy(report.humidity, "44", 3);
        std::memcpy(report.setTemperature, "72", 3);
        std::memcpy(report.setHumidity, "50", 3);
        return report;
    }

    // The config messages a peer holds, by topic.
    static std::map<std::string, QJsonObject> configs(const Peer& peer)
    {
        std::map<std::string, QJsonObject> out;
        // Searching backwards from position 0 can match at the very start alone, so this asks
        // whether the topic begins with the prefix.
        for (const auto& [topic, payload] : peer.latest)
            if (topic.rfind(PREFIX, 0) == 0 && !payload.empty())
                out[topic] = QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
        return out;
    }

    // Has to run before open(), as it also points the settings at the file. The ASSERT leaves just
    // this helper when chmod fails: codeFile then stays unset and the calling test goes on with a
    // failure noted.
    void writeCode(const std::string& code, mode_t mode)
    {
        const std::string path = inWork("remote.code");
        writeFile(path, code + "\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        settings.dashboard.codeFile = path;
    }
};

// Two sensors, fifteen binary sensors, one alarm panel, one climate, one humidifier and one
// switch. The waits compare with ==, so an entity added or dropped without a change here makes
// them run to their limit and fail.
constexpr std::size_t ENTITY_COUNT = 21;

// What the dashboard reads on each state topic fits what the config says.
void expectStateFits(const std::string& component, const QJsonObject& config,
                     const std::map<std::string, std::string>& latest)
{
    // Picks the topics the dashboard reads by the name of the key: mode_state_topic is looked at,
    // mode_command_topic is passed over. The availability topic sits inside an array under another
    // key and is not reached.
    for (const QString& key : config.keys()) {
        if (!key.endsWith("_topic") || key.contains("command"))
            continue;
        const std::string topic = config[key].toString().toStdString();
        // Must come before at(), which throws for a topic that was not heard. The return ends the
        // checks of this one config; the caller goes on with the next.
        ASSERT_TRUE(latest.count(topic)) << key.toStdString() << " " << topic << " is never published";
        const std::string value = latest.at(topic);
        SCOPED_TRACE(topic + " = " + value);
        // These carry one of two words. A switch names them state_on and state_off, since its
        // payload_on and payload_off are what it sends; the other two components name the words
        // they read payload_on and payload_off.
        if (component == "binary_sensor" || (component == "switch" && key == "state_topic") ||
            (component == "humidifier" && key == "state_topic")) {
            const QString on = config[component == "switch" ? "state_on" : "payload_on"].toString();
            const QString off = config[component == "switch" ? "state_off" : "payload_off"].toString();
            EXPECT_TRUE(value == on.toStdString() || value == off.toStdString());
        } else if (key == "mode_state_topic" && component == "climate") {
            EXPECT_TRUE(config["modes"].toArray().contains(QString::fromStdString(value)));
        } else if (key == "mode_state_topic") {
            // The humidifier may report off even where its modes list lacks that word. For the
            // climate above there is no such exception: its list has to hold the value itself.
            EXPECT_TRUE(value == "off" || config["modes"].toArray().contains(QString::fromStdString(value)));
        } else if (key == "action_topic") {
            // One set serves the climate and the humidifier, so it would not notice a humidifier
            // that says heating.
            EXPECT_TRUE(std::set<std::string>({"off", "heating", "cooling", "idle", "humidifying"}).count(value));
        } else if (component == "alarm_control_panel") {
            EXPECT_TRUE(std::set<std::string>({"disarmed", "armed_away", "armed_custom_bypass", "pending", "triggered"})
                            .count(value));
        } else {
            bool number = false;
            // What is left are set points and measured values, which must be whole numbers. A set
            // point published as None would fail here, so someReport() uses 72 and 50, which lie
            // within the announced ranges.
            QString::fromStdString(value).toInt(&number);
            EXPECT_TRUE(number);
        }
    }
}

TEST_F(DashboardLinkTest, TheDeviceAppearsWithEveryEntityOnTopicsTheSupervisorCarries)
{
    open();
    ASSERT_TRUE(linkConnects());
    reportSupervisorState(someReport());
    Peer dashboard(broker, "dashboard");
    ASSERT_TRUE(dashboard.connect());
    ASSERT_TRUE(pumpUntil([&] { return configs(dashboard).size() == ENTITY_COUNT; }, LIMIT_MS));
    // Retained messages come in the broker's order: wait for every topic a
    // config points at (a safety net; a topic never published fails below).
    auto everyStateHeard = [&] {
        // Looks with count(), because [] would add an empty entry for a missing topic and make it
        // seem heard at the next look.
        for (const auto& [topic, config] : configs(dashboard))
            for (const QString& key : config.keys())
                if (key.endsWith("_topic") && !key.contains("command") &&
                    !dashboard.latest.count(config[key].toString().toStdString()))
                    return false;
        return true;
    };
    pumpUntil(everyStateHeard, LIMIT_MS);
    EXPECT_EQ(dashboard.latest["casa-lookout/status"], "online");
    std::set<QString> uniqueIds;
    for (const auto& [topic, config] : configs(dashboard)) {
        SCOPED_TRACE(topic);
        EXPECT_TRUE(uniqueIds.insert(config["unique_id"].toString()).second);
        // The second part of the topic is the component: homeassistant/switch/<node
        // id>/audible_setting/config gives switch.
        const std::string component = QString::fromStdString(topic).section('/', 1, 1).toStdString();
        expectStateFits(component, config, dashboard.latest);
    }
    // Two of the four zones guard and the report has no alarm and no running delay, so the panel
    // is partly armed. The tripped zone 4 does not change that, as it does not guard.
    EXPECT_EQ(dashboard.latest["casa-lookout/alarm"], "armed_custom_bypass");
    EXPECT_EQ(dashboard.latest["casa-lookout/zone2/delayed"], "on");
    EXPECT_EQ(dashboard.latest["casa-lookout/temperature/target"], "72");
    // The first topics keep their payloads.
    EXPECT_EQ(dashboard.latest["casa-lookout/zone1"], "armed");
    EXPECT_EQ(dashboard.latest["casa-lookout/zone3"], "disabled");
    EXPECT_EQ(dashboard.latest["casa-lookout/temperature"], "71");
    // The report's audibleOn is the setting, published elsewhere. This topic tells whether the
    // alarm sounds, which nothing in the report asks for.
    EXPECT_EQ(dashboard.latest["casa-lookout/audible"], "off");
}

TEST_F(DashboardLinkTest, DiscoveryIsSentAgainAfterEveryConnectAndRemovedWhenTurnedOff)
{
    open();
    ASSERT_TRUE(linkConnects());
    Peer dashboard(broker, "dashboard");
    ASSERT_TRUE(dashboard.connect());
    ASSERT_TRUE(pumpUntil([&] { return configs(dashboard).size() == ENTITY_COUNT; }, LIMIT_MS));

    // A broker without persistence forgets retained messages when it restarts.
    broker.kill();
    ASSERT_TRUE(broker.start());
    // A new peer is needed: the first one still holds the configs from before the restart in its
    // map, so its count would prove nothing. What this one hears was sent after the link came back
    // by itself.
    Peer later(broker, "later");
    ASSERT_TRUE(later.connect());
    EXPECT_TRUE(pumpUntil([&] { return configs(later).size() == ENTITY_COUNT; }, LIMIT_MS));

    // Turned off: every config is emptied, and a dashboard coming later finds none.
    closeInterfaceUnit();
    settings.dashboard.discovery = false;
    open();
    ASSERT_TRUE(linkConnects());
    // This peer stays connected and hears the empty messages live. They overwrite its entries, and
    // configs() then leaves them out.
    EXPECT_TRUE(pumpUntil([&] { return configs(later).empty(); }, LIMIT_MS));
    int emptied = 0;
    // An emptied topic remains in latest with an empty string, so the count shows that the 21
    // topics were each withdrawn and that none was missed.
    for (const auto& [topic, payload] : later.latest)
        emptied += topic.rfind(PREFIX, 0) == 0 && payload.empty();
    EXPECT_EQ(emptied, static_cast<int>(ENTITY_COUNT));
    Peer last(broker, "last");
    ASSERT_TRUE(last.connect());
    // The condition cannot come true, so this simply keeps events running for 300 ms. A retained
    // config would have that long to arrive before the check that there is none.
    pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(configs(last).empty());
}

TEST_F(DashboardLinkTest, ThePrefixIsTheSettings)
{
    settings.dashboard.discoveryPrefix = "dash";
    open();
    ASSERT_TRUE(linkConnects());
    Peer dashboard(broker, "dashboard");
    ASSERT_TRUE(dashboard.connect());
    EXPECT_TRUE(
        pumpUntil([&] { return dashboard.latest.count("dash/switch/" + NODE + "/audible_setting/config"); }, LIMIT_MS));
    // configs() still searches under homeassistant/, so an empty map means nothing was announced
    // under the fixture's own prefix as well.
    EXPECT_TRUE(configs(dashboard).empty());
}

TEST_F(DashboardLinkTest, CommandsAreTakenOnlyLiveAfterTheSubscriptionAndWithTheCode)
{
    settings.dashboard.remoteControl = true;
    writeCode("4711", 0600);
    Peer phone(broker, "phone");
    ASSERT_TRUE(phone.connect());
    // Left on the broker from some earlier day.
    phone.publish("casa-lookout/set/alarm", "{\"action\":\"DISARM\",\"code\":\"4711\"}", true);
    // Waits until the broker has handed the message back, so that it is in place before the link
    // subscribes. Otherwise the link could get it as a live command and the test would check
    // something else.
    ASSERT_TRUE(phone.hears("casa-lookout/set/alarm", "{\"action\":\"DISARM\",\"code\":\"4711\"}"));
    open();
    ASSERT_TRUE(linkConnects());
    // The code in it is right, yet the command is dropped: a broker marks a stored message as
    // retained when it delivers it to a new subscription. It adds one to the ignored count and
    // puts nothing in the queue.
    EXPECT_TRUE(pumpUntil([] { return remoteCommandsIgnored() == 1; }, LIMIT_MS));
    EXPECT_EQ(remoteCommandsWaiting(), 0);

    phone.publish("casa-lookout/set/zone2/enabled", "on");
    ASSERT_TRUE(pumpUntil([] { return remoteCommandsWaiting() == 1; }, LIMIT_MS));
    RemoteCommand command;
    ASSERT_TRUE(takeRemoteCommand(&command));
    EXPECT_EQ(command.kind, REMOTE_ALARMS);
    EXPECT_EQ(command.zoneEnabled[1], 1);
    // Enabling a zone needs no code here, as codeToArm is not set. In a command, -1 means leave as
    // it is, so zone 1 is untouched while index 1, zone 2, is switched on.
    EXPECT_EQ(command.zoneEnabled[0], -1);

    // A wrong code is not counted as ignored but takes a place in the queue as
    // REMOTE_CODE_REFUSED. That is why three messages give three entries, taken below in the order
    // they were sent.
    phone.publish("casa-lookout/set/alarm", "{\"action\":\"DISARM\",\"code\":\"1234\"}");
    phone.publish("casa-lookout/set/alarm", "{\"action\":\"DISARM\",\"code\":\"4711\"}");
    phone.publish("casa-lookout/set/temperature/target", "75");
    ASSERT_TRUE(pumpUntil([] { return remoteCommandsWaiting() == 3; }, LIMIT_MS));
    ASSERT_TRUE(takeRemoteCommand(&command));
    EXPECT_EQ(command.kind, REMOTE_CODE_REFUSED);
    ASSERT_TRUE(takeRemoteCommand(&command));
    EXPECT_EQ(command.kind, REMOTE_ALARMS);
    EXPECT_EQ(command.zoneEnabled[3], 0);
    ASSERT_TRUE(takeRemoteCommand(&command));
    EXPECT_EQ(command.kind, REMOTE_TEMPERATURE);
    EXPECT_EQ(command.setPoint, 75);
    EXPECT_FALSE(takeRemoteCommand(&command));

    // Bad ones: counted, nothing waits.
    const int before = remoteCommandsIgnored();
    phone.publish("casa-lookout/set/temperature/target", "120");
    phone.publish("casa-lookout/set/zone9/enabled", "on");
    phone.publish("casa-lookout/set/audible", "{broken");
    phone.publish("casa-lookout/set/audible", std::string(5000, 'x'));
    EXPECT_TRUE(pumpUntil([&] { return remoteCommandsIgnored() == before + 4; }, LIMIT_MS));
    EXPECT_EQ(remoteCommandsWaiting(), 0);
    // The link's own readings go on as before.
    EXPECT_EQ(interfaceUnitIgnoredCount(), 0);
}

// The access file of docs/interface-unit.md, as it stands there: the
// supervisor announces itself and takes the dashboard's commands, and the
// dashboard cannot write the supervisor's state.
TEST_F(DashboardLinkTest, TheDocumentedAccessFileGivesEachItsTopics)
{
    QFile doc(QStringLiteral(LOOKOUT_SOURCE_DIR "/docs/interface-unit.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(doc.readAll());
    // The opening fence with its line break is seven characters long. Searching and cutting from
    // begin + 7 skips it, so the next three backticks found are those that close the block.
    const int begin = text.indexOf("```acl\n");
    ASSERT_GE(begin, 0);
    const int end = text.indexOf("```", begin + 7);
    const std::string acl = text.mid(begin + 7, end - begin - 7).toStdString();
    ASSERT_NE(acl.find("user dashboard"), std::string::npos);

    // The broker is stopped, given its access and password files, and started again, so that it
    // comes up with them in force. The port is then copied to the settings once more before the
    // link opens.
    broker.kill();
    const std::string folder = broker.folder();
    writeFile(folder + "/acl", acl);
    // mosquitto_passwd with -b adds to a file that exists already, so an empty one is made first.
    writeFile(folder + "/passwords", "");
    for (const char* user : {"lookout", "dashboard"}) {
        ASSERT_EQ(QProcess::execute("mosquitto_passwd", {"-b", QString::fromStdString(folder + "/passwords"), user,
                                                         "pw of " + QString(user)}),
                  0);
    }
    broker.extraConfig = "password_file " + folder + "/passwords\nacl_file " + folder + "/acl";
    ASSERT_TRUE(broker.start());
    settings.port = broker.port();
    settings.user = "lookout";
    settings.passwordFile = inWork("broker.password");
    writeFile(settings.passwordFile, "pw of lookout\n");
    ASSERT_EQ(::chmod(settings.passwordFile.c_str(), 0600), 0);
    settings.dashboard.remoteControl = true;
    writeCode("4711", 0600);
    open();
    ASSERT_TRUE(linkConnects());
    reportSupervisorState(someReport());

    MqttOptions options;
    options.host = broker.host();
    options.port = broker.port();
    options.clientId = "dashboard";
    options.user = "dashboard";
    // The client is used directly, since this login needs a user and a password.
    MqttClient dashboard(options);
    const std::string password = "pw of dashboard";
    MqttSecret secret;
    // reserve() gives the buffer to fill, and setSize() then says how much of it counts. After the
    // move the secret belongs to the client and is not used here again.
    std::memcpy(secret.reserve(password.size()), password.data(), password.size());
    secret.setSize(password.size());
    dashboard.setPassword(std::move(secret));
    std::map<std::string, std::string> latest;
    dashboard.onMessage = [&](const std::string& topic, const QByteArray& payload) {
        latest[topic] = payload.toStdString();
    };
    dashboard.onConnected = [&] { dashboard.subscribe("#"); };
    dashboard.start();
    // Being connected is not enough: until the broker has confirmed the subscription, messages
    // could pass by unheard.
    ASSERT_TRUE(pumpUntil([&] { return dashboard.connected() && dashboard.subscriptionsPending() == 0; }, LIMIT_MS));
    auto announced = [&] {
        int n = 0;
        for (const auto& [topic, payload] : latest)
            n += topic.rfind(PREFIX, 0) == 0 && !payload.empty();
        return n;
    };
    EXPECT_TRUE(pumpUntil(
        [&] { return announced() == static_cast<int>(ENTITY_COUNT) && latest["casa-lookout/zone1"] == "armed"; },
        LIMIT_MS));
    // Its own state it may not write; a command it may.
    ASSERT_TRUE(dashboard.publish("casa-lookout/zone1", "disabled", true));
    ASSERT_TRUE(dashboard.publish("casa-lookout/set/zone3/enabled", "on", false));
    // The command was sent after the forbidden write on the same connection, so once it has
    // arrived the broker has dealt with the write too. The 300 ms that follow leave time for a
    // wrong value to come back.
    ASSERT_TRUE(pumpUntil([] { return remoteCommandsWaiting() == 1; }, LIMIT_MS));
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(latest["casa-lookout/zone1"], "armed");
    dashboard.leave();
}

TEST_F(DashboardLinkTest, WithoutRemoteControlNoCommandIsHeard)
{
    Peer phone(broker, "phone");
    ASSERT_TRUE(phone.connect());
    open();
    ASSERT_TRUE(linkConnects());
    phone.publish("casa-lookout/set/zone2/enabled", "on");
    // Sent after the command by the same client. When this reading has been heard, the command
    // would have been as well, so the zeros below mean not subscribed rather than not yet arrived.
    phone.publish("house/temperature", "70");
    ASSERT_TRUE(pumpUntil(
        [] {
            InterfaceUnitReadings readings{};
            return takeInterfaceUnitReadings(&readings) && readings.heard[UNIT_TEMPERATURE] == 1;
        },
        LIMIT_MS));
    EXPECT_EQ(remoteCommandsWaiting(), 0);
    EXPECT_EQ(remoteCommandsIgnored(), 0);
}

// mosquitto_sub logging in with `id` (and `user`, with its password) until it
// has read the retained status; what the broker makes of the login is the
// point, not what is read.
void subscribeAs(const MqttBroker& broker, const std::string& id, const std::string& user = std::string(),
                 const std::string& password = std::string())
{
    // With -C 1 the program ends after one message, and with -W 5 it gives up after five seconds
    // with an exit code other than 0. The status is retained, so a login that works reads it at
    // once.
    QStringList arguments = {"-h", QString::fromStdString(broker.host()),
                             "-p", QString::number(broker.port()),
                             "-i", QString::fromStdString(id),
                             "-t", "casa-lookout/status",
                             "-C", "1",
                             "-W", "5"};
    if (!user.empty())
        arguments << "-u" << QString::fromStdString(user) << "-P" << QString::fromStdString(password);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral("mosquitto_sub"), arguments);
    ASSERT_TRUE(process.waitForStarted(10000));
    // Keeps this process's events running while the program works. The supervisor's link lives in
    // the same process, and blocking here would keep it from noticing that it had been
    // disconnected.
    pumpUntil([&] { return process.state() == QProcess::NotRunning; }, LinkedUnitTest::LIMIT_MS);
    EXPECT_EQ(process.exitCode(), 0) << id;
}

// How many sessions the broker has opened for the client id.
int sessionsOf(const MqttBroker& broker, const std::string& id)
{
    const std::string log = broker.log();
    // Relies on the wording of the broker's connection line. The space before and the bracket
    // after hold the id in place, so casa-lookout is not counted in a line about
    // casa-lookout-0123456789abcdef.
    const std::string as = " as " + id + " (";
    int n = 0;
    for (auto at = log.find(as); at != std::string::npos; at = log.find(as, at + 1))
        ++n;
    return n;
}

// Whatever the topics show (the node id, the device's identifier, the old
// fixed id), a client of the broker that logs in with it in a loop never
// ends the supervisor's session: the client id is the install's own.
TEST_F(DashboardLinkTest, ALoginWithAnIdTheTopicsShowNeverEndsTheSession)
{
    const InstallId install = installId();
    settings.clientId = install.clientId;
    settings.dashboard.nodeId = install.nodeId;
    open();
    ASSERT_TRUE(linkConnects());
    Peer dashboard(broker, "dashboard");
    ASSERT_TRUE(dashboard.connect());
    ASSERT_TRUE(pumpUntil([&] { return configs(dashboard).size() == ENTITY_COUNT; }, LIMIT_MS));
    std::set<std::string> shown = {"casa-lookout"};
    // Collects the node id from the topic, the device's identifier and the unique id from the
    // config. The client id must be in none of them.
    for (const auto& [topic, config] : configs(dashboard)) {
        shown.insert(QString::fromStdString(topic).section('/', 2, 2).toStdString());
        shown.insert(config["device"].toObject()["identifiers"].toArray()[0].toString().toStdString());
        shown.insert(config["unique_id"].toString().toStdString());
    }
    EXPECT_EQ(shown.count(install.clientId), 0u);
    ASSERT_EQ(sessionsOf(broker, install.clientId), 1);
    // Nine logins. A broker ends the running session when a second client logs in with the same
    // client id, so one match would raise the count of sessions or break the connection.
    for (int round = 0; round < 3; ++round)
        for (const std::string& id : {std::string("casa-lookout"), install.nodeId, "casa_lookout_" + install.nodeId})
            subscribeAs(broker, id);
    EXPECT_TRUE(interfaceUnitConnected());
    EXPECT_EQ(sessionsOf(broker, install.clientId), 1) << broker.log();
    EXPECT_EQ(dashboard.count("casa-lookout/status"), 1);  // "online" once: never reconnected
}

// With `use_username_as_clientid true` the broker gives each login its user
// name as client id: even one who knows the supervisor's client id cannot
// end its session under a user of its own.
TEST_F(DashboardLinkTest, ABrokerThatTakesTheUserNameAsClientIdStopsTakeovers)
{
    broker.kill();
    const std::string folder = broker.folder();
    writeFile(folder + "/passwords", "");
    for (const char* user : {"lookout", "dashboard"})
        ASSERT_EQ(QProcess::execute("mosquitto_passwd", {"-b", QString::fromStdString(folder + "/passwords"), user,
                                                         "pw of " + QString(user)}),
                  0);
    broker.extraConfig = "password_file " + folder + "/passwords\nuse_username_as_clientid true";
    ASSERT_TRUE(broker.start());
    settings.port = broker.port();
    settings.clientId = "casa-lookout";  // known to all, as an earlier version's default was
    settings.user = "lookout";
    settings.passwordFile = inWork("broker.password");
    writeFile(settings.passwordFile, "pw of lookout\n");
    ASSERT_EQ(::chmod(settings.passwordFile.c_str(), 0600), 0);
    open();
    ASSERT_TRUE(linkConnects());
    // The session is logged under the user name although the link asked for casa-lookout, which
    // shows that the broker's option is in force before the logins below.
    ASSERT_EQ(sessionsOf(broker, "lookout"), 1) << broker.log();
    for (int round = 0; round < 3; ++round)
        for (const char* id : {"casa-lookout", "lookout"})
            subscribeAs(broker, id, "dashboard", "pw of dashboard");
    EXPECT_TRUE(interfaceUnitConnected());
    EXPECT_EQ(sessionsOf(broker, "lookout"), 1) << broker.log();
    // Three rounds with two ids make six logins. Both ids were replaced by dashboard, even the one
    // that names the supervisor's user.
    EXPECT_EQ(sessionsOf(broker, "dashboard"), 6) << broker.log();
}

// The commands not said within the minute are told at the close, one as one.
TEST_F(DashboardLinkTest, TheCommandsIgnoredUnsaidAreCountedAtTheClose)
{
    settings.dashboard.remoteControl = true;
    Peer phone(broker, "phone");
    ASSERT_TRUE(phone.connect());
    open();
    ASSERT_TRUE(linkConnects());
    const int ignored = remoteCommandsIgnored();
    // The capture spans the close, because the second line is written there: the first bad command
    // is said at once, the other is held back and counted.
    testing::internal::CaptureStderr();
    phone.publish("casa-lookout/set/humidity/mode", "sideways");
    phone.publish("casa-lookout/set/humidity/mode", "backwards");
    ASSERT_TRUE(pumpUntil([&] { return remoteCommandsIgnored() == ignored + 2; }, LIMIT_MS));
    closeInterfaceUnit();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("clookout: command ignored on casa-lookout/set/humidity/mode: "), std::string::npos) << said;
    EXPECT_NE(said.find("clookout: 1 more command ignored since the last said, the latest: "), std::string::npos)
        << said;
}

// Once the minute is over, the poll says how many went unsaid, on the clock
// the lines of the bad readings go by too.
TEST_F(DashboardLinkTest, TheCommandsIgnoredUnsaidAreCountedOnceTheMinuteIsOver)
{
    std::int64_t nowMs = 0;
    setLineClock([&nowMs] { return nowMs; });
    // Puts the program's clock back however the test ends, also when an ASSERT returns early. The
    // lambda refers to nowMs, and this object, declared later, is destroyed first, so the clock
    // does not outlive the variable.
    struct ProgramClock {
        ~ProgramClock() { setLineClock({}); }
    } programClock;
    settings.dashboard.remoteControl = true;
    Peer phone(broker, "phone");
    ASSERT_TRUE(phone.connect());
    open();
    ASSERT_TRUE(linkConnects());
    const int ignored = remoteCommandsIgnored();
    testing::internal::CaptureStderr();
    for (const char* mode : {"sideways", "backwards", "upwards"})
        phone.publish("casa-lookout/set/humidity/mode", mode);
    ASSERT_TRUE(pumpUntil([&] { return remoteCommandsIgnored() == ignored + 3; }, LIMIT_MS));
    // One millisecond short of a minute, so the poll must keep quiet. The step of 1 further down
    // reaches 60000, and of three ignored commands the two not yet said are told.
    nowMs += 59999;
    InterfaceUnitReadings readings{};
    takeInterfaceUnitReadings(&readings);
    const std::string within = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    nowMs += 1;
    takeInterfaceUnitReadings(&readings);
    const std::string after = testing::internal::GetCapturedStderr();
    EXPECT_NE(within.find("clookout: command ignored on casa-lookout/set/humidity/mode: "), std::string::npos)
        << within;
    EXPECT_EQ(within.find(" more command"), std::string::npos) << within;
    EXPECT_NE(after.find("clookout: 2 more commands ignored since the last said, the latest: "), std::string::npos)
        << after;
}

// The wrong codes are kept in the state folder: a restart inside a lock-out
// keeps it, and commands without a code never lead to one.
TEST_F(DashboardLinkTest, ARestartInsideALockOutKeepsItAndCodelessCommandsCountForNothing)
{
    settings.dashboard.remoteControl = true;
    writeCode("4711", 0600);
    Peer phone(broker, "phone");
    ASSERT_TRUE(phone.connect());
    open();
    ASSERT_TRUE(linkConnects());
    // Switching the audible alarm off lowers the guard and so needs a code. These five are
    // refused, but the coded command after them still opens, so they did not add up to a lock-out.
    for (int i = 0; i < 5; ++i)
        phone.publish("casa-lookout/set/audible", "off");  // the dashboard's switch: no code
    phone.publish("casa-lookout/set/audible", "{\"value\":\"off\",\"code\":\"4711\"}");
    ASSERT_TRUE(pumpUntil([] { return remoteCommandsWaiting() == 6; }, LIMIT_MS));
    RemoteCommand command;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(takeRemoteCommand(&command));
        EXPECT_EQ(command.kind, REMOTE_CODE_REFUSED);
    }
    ASSERT_TRUE(takeRemoteCommand(&command));
    EXPECT_EQ(command.kind, REMOTE_ALARMS);
    EXPECT_EQ(command.audibleOn, 0);

    for (int i = 0; i < 5; ++i)
        phone.publish("casa-lookout/set/alarm", "{\"action\":\"DISARM\",\"code\":\"000" + std::to_string(i) + "\"}");
    ASSERT_TRUE(pumpUntil([] { return remoteCommandsWaiting() == 6; }, LIMIT_MS));  // five refused, one lock-out
    // Empties the queue, so that the check for nothing waiting at the end speaks of the command
    // sent after the restart.
    while (takeRemoteCommand(&command)) {
    }
    struct stat info {};
    const std::string kept = configHome() + "/../state/casa-lookout/remote-code-failures";
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    closeInterfaceUnit();
    open();  // a restart
    ASSERT_TRUE(linkConnects());
    const int ignored = remoteCommandsIgnored();
    testing::internal::CaptureStderr();
    // This is the right code, refused because the new run has read the lock-out from the kept
    // file. During a lock-out the command is counted as ignored and gets no place in the queue.
    phone.publish("casa-lookout/set/alarm", "{\"action\":\"DISARM\",\"code\":\"4711\"}");
    ASSERT_TRUE(pumpUntil([&] { return remoteCommandsIgnored() == ignored + 1; }, LIMIT_MS));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("too many wrong codes; coded commands are refused for 10 more minutes"), std::string::npos)
        << said;
    // The line must not repeat the code that was sent.
    EXPECT_EQ(said.find("4711"), std::string::npos);
    EXPECT_EQ(remoteCommandsWaiting(), 0);
}

}  // namespace

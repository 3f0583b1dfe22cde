// SPDX-License-Identifier: MIT
// The whole program steered from the home's dashboard through a broker of
// the test's own: each command applied with its record and on the panel,
// saved at the stop; the code, its lock-out and its file; retained commands;
// a command while Set Alarms is open; bad commands; and two supervisors
// announcing themselves on one broker.
#include "tests/e2e/e2e_fixture.h"

#include "core/monitor_state.h"
#include "platform/interface_unit/link/dashboard_link.h"
#include "platform/interface_unit/link/interface_unit_link.h"
#include "platform/qt_host.h"
#include "shell/application.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/mqtt_peer.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

namespace {

// Log records are 23 characters wide, blanks included, and are compared whole.
const std::string STARTED = "Casa Lookout started   ";
const std::string STOPPED = "Casa Lookout stopped   ";
const std::string ALARMS = "Alarms set remotely    ";
const std::string THERMOSTAT = "Thermostat set remotely";
const std::string HUMIDITY = "Humidity set remotely  ";
const std::string REFUSED = "Remote code refused    ";
const std::string LOCKED = "Remote code locked out ";
// A digit string with a dash, a blank and a letter: the code has to be handled as text. The line
// break that SetUp writes after it is not part of it, as the commands send it without one.
const std::string CODE = "24-17 a";

class DashboardRun : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The broker comes first: the peer connects to it, and prepare() writes its port into the
        // settings.
        ASSERT_TRUE(broker.start());
        phone = std::make_unique<Peer>(broker, "phone");
        ASSERT_TRUE(phone->connect());
        codeFile = inWork("remote.code");
        writeFile(codeFile, CODE + "\n");
        ::chmod(codeFile.c_str(), 0600);
    }

    // Zone 1 armed, the rest off, audible off, 68 and 50 with both modes
    // off; remote control on with the code.
    void prepare(const std::string& extra = "")
    {
        const int enabled[4] = {1, 0, 0, 0};
        const int none[4] = {0, 0, 0, 0};
        prepareFiles(settingsFile("68", "50", 0, 0, enabled, none, 0) + "\r\n" + unitSection(broker) +
                     "sBaseTopic=lookout\r\niRemoteControl=1\r\n" + "sRemoteCodeFile=" + codeFile + "\r\n" + extra);
    }

    // Has to come before commands are sent: a message that is not retained reaches only those
    // already subscribed, and one sent sooner would be lost.
    void connected()
    {
        driver.then("connected", [] { return findMainWindow() && interfaceUnitSubscribed(); });
    }
    void send(const std::string& topic, const std::string& payload)
    {
        // Topic and payload are captured by copy, since the step runs after send() has returned.
        driver.then("the dashboard sends " + topic + " " + payload, [this, topic, payload] {
            phone->publish("lookout/set/" + topic, payload);
            return true;
        });
    }
    // Waits for the link's count of ignored commands to reach `count`.
    void ignoredReaches(int count)
    {
        // The count runs on over the whole test, so callers give the total, not the increase. At
        // least, not equal, so that a count moving on between two looks is not missed.
        driver.then("ignored " + std::to_string(count), [count] { return remoteCommandsIgnored() >= count; });
    }
    void close()
    {
        driver.then("close", [] {
            // The step is not done while a dialog or box is open, so the window is closed only
            // once all modal windows are gone.
            if (activeModalWindow() != 0)
                return false;
            findMainWindow()->close();
            return true;
        });
    }

    // Declared before the peer, so it is destroyed after it and the peer never outlives its
    // broker.
    MqttBroker broker;
    std::unique_ptr<Peer> phone;
    std::string codeFile;
};

// Takes a new picture of the main window at each call, so it shows the state of that moment. The
// lamps lie 95 pixels apart: x is 82, 177, 272 and 367 for zones 1 to 4.
QColor pixel(int x, int y)
{
    return clientImage(mainWindow).pixelColor(x, y);
}

QImage area(int x, int y, int width, int height)
{
    return clientImage(mainWindow).copy(x, y, width, height);
}

const QColor GREEN_LAMP(0, 255, 0);
const QColor GREEN_TEXT(0x19, 0x96, 0x19);

// Looks for one exact match anywhere in the image. This suits text, whose inked pixels have no
// known place and whose blended edges have other colours.
bool showsColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

TEST_F(DashboardRun, EveryCommandKindIsAppliedLoggedPaintedAndSavedAtTheStop)
{
    prepare();
    auto setTemperature = std::make_shared<QImage>();
    auto setHumidity = std::make_shared<QImage>();
    connected();
    driver.then("the panel before", [=] {
        EXPECT_NE(pixel(177, 127), GREEN_LAMP);  // zone 2 off: no lamp
        EXPECT_FALSE(showsColour(area(170, 248, 140, 20), GREEN_TEXT));
        *setTemperature = area(70, 196, 25, 24);
        *setHumidity = area(260, 196, 25, 24);
        return true;
    });
    send("zone2/enabled", "on");
    driver.then("zone 2 armed, its lamp lit",
                [] { return monitorState.zoneEnabled[1] == 1 && pixel(177, 127) == GREEN_LAMP; });
    send("audible", "on");
    driver.then("the audible alarm on",
                [] { return monitorState.audibleOn == 1 && showsColour(area(170, 248, 140, 20), GREEN_TEXT); });
    send("zone3/delayed", "{\"value\":\"on\",\"code\":\"" + CODE + "\"}");
    driver.then("zone 3 delayed and so enabled",
                [] { return monitorState.zoneDelayed[2] == 1 && monitorState.zoneEnabled[2] == 1; });
    send("temperature/target", "75.0");
    driver.then("the set point 75 on the panel", [=] {
        return std::string(monitorState.setTemperature) == "75" && area(70, 196, 25, 24) != *setTemperature;
    });
    send("temperature/mode", "heat");
    driver.then("heating mode", [] { return monitorState.temperatureMode == 1; });
    send("humidity/target", "60");
    driver.then("the humidity set point 60 on the panel", [=] {
        return std::string(monitorState.setHumidity) == "60" && area(260, 196, 25, 24) != *setHumidity;
    });
    send("humidity/mode", "on");
    driver.then("humidity mode on", [] { return monitorState.humidityMode == 1; });
    // Asked again: nothing changes, nothing is logged.
    send("zone2/enabled", "on");
    send("alarm", "ARM_AWAY");
    driver.then("all four armed", [] {
        for (int zone = 0; zone < 4; ++zone)
            if (monitorState.zoneEnabled[zone] != 1)
                return false;
        return pixel(82, 127) == GREEN_LAMP && pixel(367, 127) == GREEN_LAMP;
    });
    close();
    EXPECT_EQ(driver.run(60000), 0);
    // One record for each kind within the minute, and one at the stop for
    // the changes after it.
    EXPECT_EQ(loggedEvents(),
              (std::vector<std::string>{STARTED, ALARMS, THERMOSTAT, HUMIDITY, ALARMS, THERMOSTAT, HUMIDITY, STOPPED}));
    const std::string saved = settings();
    for (const std::string line :
         {"sTemper=75", "sHumidity=60", "cTemper=1", "cHumidity=1", "alarm1Set=1", "alarm2Set=1", "alarm3Set=1",
          "alarm4Set=1", "alarm3Delay=1", "alarm2Delay=0", "audibleon=1"})
        EXPECT_NE(saved.find(line + "\r\n"), std::string::npos) << line << "\n" << saved;
    // The section is kept as it was, the code file is not named in the log.
    EXPECT_NE(saved.find("iRemoteControl=1"), std::string::npos);
    EXPECT_EQ(log().find(CODE), std::string::npos);
}

TEST_F(DashboardRun, DisarmingNeedsTheCodeAndFiveWrongOnesLockItOut)
{
    prepare("iRemoteCodeToArm=0\r\n");
    connected();
    send("alarm", "DISARM");  // no code at all
    send("alarm", "{\"action\":\"DISARM\",\"code\":\"0000\"}");
    driver.then("two refusals logged, zone 1 still armed",
                [] { return remoteCommandsIgnored() == 2 && monitorState.zoneEnabled[0] == 1; });
    send("alarm", "{\"action\":\"DISARM\",\"code\":\"" + CODE + "\"}");
    driver.then("disarmed with the code, the lamp out",
                [] { return monitorState.zoneEnabled[0] == 0 && pixel(82, 127) != GREEN_LAMP; });
    send("alarm", "ARM_AWAY");  // arming needs none
    driver.then("armed", [] { return monitorState.zoneEnabled[3] == 1; });
    for (int i = 0; i < 5; ++i)
        send("audible", "{\"value\":\"off\",\"code\":\"wrong " + std::to_string(i) + "\"}");
    ignoredReaches(7);
    // Locked: the right code is refused too, and not logged again.
    send("alarm", "{\"action\":\"DISARM\",\"code\":\"" + CODE + "\"}");
    ignoredReaches(8);
    send("temperature/target", "80");  // set points need no code and still work
    driver.then("the set point taken", [] { return std::string(monitorState.setTemperature) == "80"; });
    driver.then("still armed", [] {
        EXPECT_EQ(monitorState.zoneEnabled[0], 1);
        return true;
    });
    close();
    EXPECT_EQ(driver.run(60000), 0);
    // The arming within the disarming's minute is recorded at the stop.
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, REFUSED, REFUSED, ALARMS, REFUSED, REFUSED, REFUSED,
                                                        REFUSED, REFUSED, LOCKED, THERMOSTAT, ALARMS, STOPPED}));
}

TEST_F(DashboardRun, ACodeFileOthersCanReadIsRefusedWithAMessage)
{
    ::chmod(codeFile.c_str(), 0644);
    prepare();
    driver.then("the box about the code file", [this] {
        if (!activeMessageBox())
            return false;
        const QString text = activeMessageBoxText();
        EXPECT_TRUE(text.contains(QString::fromStdString(codeFile))) << text.toStdString();
        EXPECT_TRUE(text.contains("chmod 600")) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromStdString(CODE)));
        EXPECT_EQ(activeMessageBoxCaption(), "Interface Unit");
        return pressMessageBoxButton(IDOK);
    });
    connected();
    send("alarm", "{\"action\":\"DISARM\",\"code\":\"" + CODE + "\"}");
    send("zone2/enabled", "on");
    driver.then("the disarm refused, the arming taken",
                [] { return monitorState.zoneEnabled[1] == 1 && monitorState.zoneEnabled[0] == 1; });
    close();
    EXPECT_EQ(driver.run(60000), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, REFUSED, ALARMS, STOPPED}));
}

TEST_F(DashboardRun, ARetainedCommandIsNeverReplayed)
{
    phone->publish("lookout/set/alarm", "{\"action\":\"DISARM\",\"code\":\"" + CODE + "\"}", true);
    phone->publish("lookout/set/temperature/target", "88", true);
    // Both commands must be with the broker before the program subscribes. They went out in order,
    // so hearing the second one back vouches for the first.
    ASSERT_TRUE(phone->hears("lookout/set/temperature/target", "88"));
    prepare();
    connected();
    // Even the disarm with the right code counts as ignored, because the broker delivered it as a
    // retained message.
    ignoredReaches(2);
    driver.wait(1500);  // a tick or two
    close();
    EXPECT_EQ(driver.run(60000), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
    EXPECT_NE(settings().find("alarm1Set=1\r\n"), std::string::npos);
    EXPECT_NE(settings().find("sTemper=68\r\n"), std::string::npos);
}

TEST_F(DashboardRun, ACommandWhileSetAlarmsIsOpenWaitsForItToClose)
{
    prepare();
    connected();
    driver.then("Set Alarms", [] { return chooseMenuItem("Set Alarms"); });
    driver.then("the dialog is open", [] { return activeModalWindow() != 0; });
    send("zone3/enabled", "on");
    send("temperature/target", "77");  // another dialog's settings: taken at once
    driver.then("the set point taken, zone 3 waiting",
                [] { return std::string(monitorState.setTemperature) == "77" && remoteCommandsWaiting() == 0; });
    driver.wait(1200);  // a tick with the dialog open
    driver.then("zone 3 still as it was; OK", [] {
        EXPECT_EQ(monitorState.zoneEnabled[2], 0);
        // The operator arms zone 4 in the dialog.
        CheckDlgButton(activeModalWindow(), 207, 1);
        SendMessage(activeModalWindow(), WM_COMMAND, IDOK, 0);
        return true;
    });
    driver.then("both: the dialog's zone 4 and the dashboard's zone 3", [] {
        return activeModalWindow() == 0 && monitorState.zoneEnabled[3] == 1 && monitorState.zoneEnabled[2] == 1 &&
               pixel(272, 127) == GREEN_LAMP;
    });
    close();
    EXPECT_EQ(driver.run(60000), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, THERMOSTAT, ALARMS, STOPPED}));
}

// A tick's message box runs the loop: a command waits until the box is
// answered and the tick is over, so the tick never goes on with settings
// changed under it.
TEST_F(DashboardRun, ACommandWhileATicksBoxIsOpenWaitsForTheTickToEnd)
{
    prepare("sPanic=house/panic\r\n");
    connected();
    driver.then("the panic button", [this] {
        phone->publish("house/panic", "1");
        return true;
    });
    driver.then("the panic box", [] { return messageBoxShows(" Panic Alarm Tripped !"); });
    send("temperature/target", "80");
    // Makes sure the command has left the link, so that the unchanged set point below shows it
    // being held and not merely late.
    driver.then("taken by the program", [] { return remoteCommandsWaiting() == 0; });
    driver.wait(1200);  // ticks nested in the box
    driver.then("not yet applied; the box answered", [] {
        EXPECT_STREQ(monitorState.setTemperature, "68");
        return pressMessageBoxButton(IDOK);
    });
    driver.then("applied after the tick", [] { return std::string(monitorState.setTemperature) == "80"; });
    close();
    EXPECT_EQ(driver.run(60000), 0);
    // The order shows the rule: the tick's own record stands before that of the command it held
    // back.
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, "Panic Alarm Tripped    ", THERMOSTAT, STOPPED}));
}

TEST_F(DashboardRun, BadCommandsChangeNothing)
{
    prepare();
    connected();
    // One case per way to be wrong: a number out of range, no number, an unknown mode, a zone
    // beyond the four, cut-off JSON, an overlong payload and an unknown topic.
    for (const auto& [topic, payload] : std::vector<std::pair<std::string, std::string>>{
             {"temperature/target", "95"},
             {"temperature/target", "warm"},
             {"humidity/mode", "dry"},
             {"zone7/enabled", "on"},
             {"audible", "{\"value\":"},
             {"audible", std::string(1000, 'o')},
             {"nothing", "on"},
         })
        send(topic, payload);
    // Seven commands, each counted, so nothing is still under way when the state is judged.
    ignoredReaches(7);
    driver.wait(1200);
    close();
    EXPECT_EQ(driver.run(60000), 0);
    EXPECT_EQ(loggedEvents(), (std::vector<std::string>{STARTED, STOPPED}));
    EXPECT_NE(settings().find("sTemper=68\r\nsHumidity=50\r\ncTemper=0\r\ncHumidity=0\r\n"), std::string::npos);
}

// A flood over one connection, as anyone who may publish on the command
// topics can send it: 2000 malformed commands, then 2100 alternating set
// points (and a malformed one after each 300).  The log keeps every record
// of the run in its one generation, the set point ends as the last command
// said, and the error output says little.
TEST_F(DashboardRun, AFloodOfCommandsPushesNoRecordOutOfTheLog)
{
    prepare("sZone1=house/zone1\r\n");
    const std::string errors = inWork("errors.txt");
    std::fflush(stderr);
    const int savedStderr = ::dup(2);
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(errorFile, 2);
    ::close(errorFile);
    std::vector<std::string> boxes;
    QTimer answerer;  // the operator answers every box
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, [&boxes] {
        if (activeMessageBox()) {
            boxes.push_back(activeMessageBoxText().toStdString());
            pressMessageBoxButton(IDOK);
        }
    });
    answerer.start();

    connected();
    driver.then("zone 1 trips", [this] {
        phone->publish("house/zone1", "ON");
        return true;
    });
    driver.then("its alarm logged", [this] { return log().find("Alarm Zone 1 in alarm") != std::string::npos; });
    // In bursts the broker queues whole for the program (it keeps a
    // thousand for a client that lags): each ends in a malformed command
    // whose refusal says the program has taken the burst.
    auto burst = [this](int from, int count, int refusedBefore) {
        driver.then("commands " + std::to_string(from), [=, this] {
            for (int i = from; i < from + count; ++i)
                phone->publish("lookout/set/temperature/target",
                               refusedBefore < 2000 ? std::string("warm") : std::to_string(70 + i % 2));
            if (refusedBefore >= 2000)
                phone->publish("lookout/set/temperature/target", "warm");
            return true;
        });
        const int refused = refusedBefore < 2000 ? refusedBefore + count : refusedBefore + 1;
        driver.then("taken", [=] { return remoteCommandsIgnored() == refused; });
        return refused;
    };
    int refused = 0;
    for (int from = 0; from < 2000; from += 500)
        refused = burst(from, 500, refused);
    for (int from = 0; from < 2100; from += 300)
        refused = burst(from, 300, refused);
    send("temperature/target", "72");  // the last
    driver.then("the last set point taken", [] { return std::string(monitorState.setTemperature) == "72"; });
    driver.wait(1200);
    close();
    EXPECT_EQ(driver.run(60000), 0);
    answerer.stop();
    std::fflush(stderr);
    ::dup2(savedStderr, 2);
    ::close(savedStderr);

    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(inWork("LOGFILE.BAK")));
    // The first change and, at the stop, the rest of its minute.
    EXPECT_EQ(loggedEvents(),
              (std::vector<std::string>{STARTED, "Alarm Zone 1 in alarm  ", THERMOSTAT, THERMOSTAT, STOPPED}));
    EXPECT_NE(settings().find("sTemper=72\r\n"), std::string::npos);
    // One line for the first malformed command, one at the end for the rest.
    std::vector<std::string> told;
    std::istringstream lines(readFile(errors));
    for (std::string line; std::getline(lines, line);)
        if (line.find("ignored") != std::string::npos)
            told.push_back(line);
    ASSERT_EQ(told.size(), 2u) << readFile(errors);
    EXPECT_NE(told[1].find("2006 more commands ignored"), std::string::npos) << told[1];
}

// Two houses on one broker: each supervisor (each install) its own device and
// entities.
TEST_F(DashboardRun, TwoSupervisorsOfTwoInstallsNeverMeet)
{
    namespace fs = std::filesystem;
    auto house = [&](const std::string& name, const std::string& extra) {
        const std::string root = workDir() + "/" + name;
        fs::create_directories(root + "/config/casa-lookout");
        fs::create_directories(root + "/run");
        ::chmod((root + "/run").c_str(), 0700);
        writeFile(root + "/LOGFILE.DAT", logHeader());
        writeFile(root + "/config/casa-lookout/clookout.ini", defaultSettingsFile() + "\r\n" + unitSection(broker) +
                                                                  "sClientId=" + name + "\r\nsBaseTopic=" + name +
                                                                  "\r\n" + extra);
        auto program = std::make_unique<ProgramProcess>();
        program->start(root, {{"XDG_CONFIG_HOME", root + "/config"},
                              {"XDG_RUNTIME_DIR", root + "/run"},
                              {"XDG_STATE_HOME", root + "/state"}});
        return program;
    };
    // The node id of a house: the second half of its install's id.
    auto nodeOf = [&](const std::string& name) {
        const std::string id = readFile(workDir() + "/" + name + "/state/casa-lookout/install-id");
        return id.size() > 32 ? "casa-lookout-" + id.substr(16, 16) : std::string("(none yet)");
    };
    auto configsOf = [&](const std::string& node) {
        std::map<std::string, QJsonObject> out;
        for (const auto& [topic, payload] : phone->latest)
            if (topic.rfind("homeassistant/", 0) == 0 && topic.find("/" + node + "/") != std::string::npos &&
                !payload.empty())
                out[topic] = QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
        return out;
    };
    auto a = house("house-a", "");
    auto b = house("house-b", "");
    ASSERT_TRUE(pumpUntil(
        [&] { return configsOf(nodeOf("house-a")).size() == 21 && configsOf(nodeOf("house-b")).size() == 21; }, 20000))
        << a->errors() << b->errors();
    std::set<QString> uniqueIds, devices;
    for (const auto& name : {"house-a", "house-b"})
        for (const auto& [topic, config] : configsOf(nodeOf(name))) {
            EXPECT_TRUE(uniqueIds.insert(config["unique_id"].toString()).second) << topic;
            devices.insert(config["device"].toObject()["identifiers"].toArray()[0].toString());
            EXPECT_TRUE(config["availability"].toArray()[0].toObject()["topic"].toString().startsWith(
                QString::fromStdString(name) + "/"));
        }
    EXPECT_EQ(devices, (std::set<QString>{QString::fromStdString("casa_lookout_" + nodeOf("house-a")),
                                          QString::fromStdString("casa_lookout_" + nodeOf("house-b"))}));

    // House A turns discovery off: its entities go, B's stay.
    a->signal(SIGTERM);
    ASSERT_TRUE(a->waitForEnd());
    a = house("house-a", "iDiscovery=0\r\n");
    EXPECT_TRUE(pumpUntil([&] { return configsOf(nodeOf("house-a")).empty(); }, 20000)) << a->errors();
    EXPECT_EQ(configsOf(nodeOf("house-b")).size(), 21u);
    for (auto* program : {a.get(), b.get()}) {
        program->signal(SIGTERM);
        EXPECT_TRUE(program->waitForEnd());
    }
}

}  // namespace

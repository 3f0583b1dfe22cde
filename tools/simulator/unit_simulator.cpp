// SPDX-License-Identifier: MIT
#include "tools/simulator/unit_simulator.h"

#include "platform/interface_unit/mqtt/mqtt_client.h"
#include "platform/interface_unit/unit_table.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The two enumerations are of different types: compared as numbers.
constexpr int number(int value)
{
    return value;
}
// The Output numbers index UNIT_OUTPUTS as well as lamps_ and outputOn_, so both enumerations must
// number the outputs alike. A mismatch ends the build here instead of lighting the wrong lamp.
static_assert(number(UnitSimulator::OutputCount) == number(UNIT_OUTPUT_COUNT) &&
                  number(UnitSimulator::Heating) == number(UNIT_HEATING) &&
                  number(UnitSimulator::Cooling) == number(UNIT_COOLING) &&
                  number(UnitSimulator::Humidifier) == number(UNIT_HUMIDIFIER) &&
                  number(UnitSimulator::Audible) == number(UNIT_AUDIBLE),
              "the simulator's outputs are the unit's");

// Where a reading starts: a mild day, no zone tripped, the external input on.
int startingValue(UnitReading reading)
{
    // One number serves both kinds of reading: a slider takes it as its position, a switch is
    // checked when it is 1.
    switch (reading) {
    case UNIT_TEMPERATURE: return 68;
    case UNIT_HUMIDITY: return 50;
    case UNIT_EXTERNAL_INPUT: return 1;
    default: return 0;
    }
}

QByteArray onOff(bool on)
{
    return on ? QByteArray("ON") : QByteArray("OFF");
}

}  // namespace

// Builds the section from the same UNIT_READINGS and UNIT_OUTPUTS tables that the running unit
// publishes and subscribes by, so both sides use the same topics. With the prefix "house", a
// reading's key gets "house/" and the row's topic, and an output's key gets that form with
// "/set|ON|OFF" after it.
std::string simulatorSettingsSection(const SimulatorOptions& options)
{
    const std::string& t = options.topic;
    std::string s = "[Interface Unit]\r\n";
    auto line = [&](const std::string& key, const std::string& value) { s += key + "=" + value + "\r\n"; };
    line("sHost", options.host);
    line("iPort", std::to_string(options.port));
    // A fixed value: the chosen prefix goes only into the topics on the lines below.
    line("sBaseTopic", "casa-lookout");
    for (const UnitReadingRow& row : UNIT_READINGS)
        line(row.key, t + "/" + row.topic);
    // The topic that startClient() names for the will and connected_() announces "online" on; the
    // three must stay the same.
    line("sAvailability", t + "/unit");
    // message() matches this "/set" ending and takes "ON" as on, so a change here needs one there.
    for (const UnitOutputRow& row : UNIT_OUTPUTS)
        line(row.key, t + "/" + row.topic + "/set|ON|OFF");
    return s;
}

// Sets every widget to its starting value before the publishing connections are made, so building
// the window sends nothing. The client starts last, because its callbacks write to status_ and
// read the sliders and switches.
UnitSimulator::UnitSimulator(const SimulatorOptions& options, QWidget* parent) : QWidget(parent), options_(options)
{
    setWindowTitle(QStringLiteral("Casa Lookout - simulated interface unit"));
    auto* layout = new QVBoxLayout(this);

    auto* readings = new QGroupBox(QStringLiteral("Readings"));
    auto* grid = new QGridLayout(readings);
    // Adds one row of name, slider and current value. The value label gets its first text
    // directly, since its connection is made after setValue() and hears only later changes.
    auto slider = [&](int row, const QString& name, int value) {
        auto* s = new QSlider(Qt::Horizontal);
        s->setRange(0, 99);
        s->setValue(value);
        auto* shown = new QLabel(QString::number(value));
        shown->setMinimumWidth(24);
        grid->addWidget(new QLabel(name), row, 0);
        grid->addWidget(s, row, 1);
        grid->addWidget(shown, row, 2);
        connect(s, &QSlider::valueChanged, shown, [shown](int v) { shown->setNum(v); });
        return s;
    };
    auto* inputs = new QGroupBox(QStringLiteral("Inputs"));
    auto* inputRow = new QGridLayout(inputs);
    int sliders = 0, switches = 0;
    for (const UnitReadingRow& row : UNIT_READINGS) {
        const QString label = QString::fromUtf8(row.label);
        if (row.kind == UnitKind::Number) {
            // Each id fills either sliders_ or switches_ and stays null in the other; the
            // connections below and publishAll() tell the kind of a reading by that null.
            sliders_[row.id] = slider(sliders++, label, startingValue(row.id));
        } else {
            switches_[row.id] = new QCheckBox(label);
            switches_[row.id]->setChecked(startingValue(row.id) == 1);
            // Two switches to a row: the third, with switches at 2, goes to row 1, column 0.
            inputRow->addWidget(switches_[row.id], switches / 2, switches % 2);
            ++switches;
        }
    }
    // The public pointers are second names for widgets in the two arrays. The zone loop needs the
    // four zone ids to follow one another from UNIT_ZONE1.
    temperature = sliders_[UNIT_TEMPERATURE];
    humidity = sliders_[UNIT_HUMIDITY];
    for (int zone = 0; zone < 4; ++zone)
        zones[zone] = switches_[UNIT_ZONE1 + zone];
    externalInput = switches_[UNIT_EXTERNAL_INPUT];
    panic = switches_[UNIT_PANIC];
    fire = switches_[UNIT_FIRE];
    layout->addWidget(readings);
    layout->addWidget(inputs);

    auto* outputs = new QGroupBox(QStringLiteral("Outputs the supervisor switches"));
    auto* lampRow = new QHBoxLayout(outputs);
    for (int output = 0; output < OutputCount; ++output) {
        lamps_[output] = new QLabel(QString::fromUtf8(UNIT_OUTPUTS[output].label));
        lamps_[output]->setAlignment(Qt::AlignCenter);
        lamps_[output]->setMargin(6);
        lampRow->addWidget(lamps_[output]);
    }
    layout->addWidget(outputs);

    online = new QCheckBox(QStringLiteral("Unit online (off: the unit fails and drops off the broker)"));
    online->setChecked(true);
    layout->addWidget(online);
    status_ = new QLabel;
    layout->addWidget(status_);
    // No output has been told anything yet, so this paints every lamp as off.
    showOutputs();

    for (const UnitReadingRow& row : UNIT_READINGS) {
        // The lambdas copy this pointer and use it long after the loop, so the topic's text must
        // last as long as the window.
        const char* name = row.topic;
        if (sliders_[row.id])
            connect(sliders_[row.id], &QSlider::valueChanged, this,
                    [this, name](int v) { publish(name, QByteArray::number(v)); });
        else
            connect(switches_[row.id], &QCheckBox::toggled, this, [this, name](bool on) { publish(name, onOff(on)); });
    }
    // Connected after setChecked(true), so the first client comes from the call below, not from
    // this signal. After a drop the old client object stays until startClient() replaces it.
    connect(online, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            startClient();
        } else if (client_) {
            client_->drop();  // no goodbye: the broker tells the will
            status_->setText(QStringLiteral("Off line"));
        }
    });
    startClient();
}

// Defined here, where MqttClient is a complete type; the header only declares it, and unique_ptr
// needs the whole type to delete it.
UnitSimulator::~UnitSimulator() = default;

// False as well before the first client exists.
bool UnitSimulator::connected() const
{
    return client_ && client_->connected();
}

// Makes a fresh client for each time the unit goes on line. The will is part of the options the
// client is built with, and the callbacks are set before start() so that no event comes before its
// handler.
void UnitSimulator::startClient()
{
    MqttOptions mqtt;
    mqtt.host = options_.host;
    mqtt.port = options_.port;
    mqtt.willTopic = topic("unit");
    mqtt.willPayload = "offline";
    client_ = std::make_unique<MqttClient>(mqtt);
    client_->onConnected = [this] { connected_(); };
    client_->onDisconnected = [this] { status_->setText(QStringLiteral("Broker lost; trying again")); };
    client_->onMessage = [this](const std::string& t, const QByteArray& payload) { message(t, payload); };
    client_->onProblem = [this](MqttProblem, const QString& reason) { status_->setText(reason); };
    status_->setText(QStringLiteral("Connecting to %1:%2")
                         .arg(QString::fromStdString(options_.host), QString::number(options_.port)));
    client_->start();
}

// Runs on every connection, so a reconnected unit subscribes again and sends its present values.
// "online" goes last, after the readings it vouches for.
void UnitSimulator::connected_()
{
    status_->setText(
        QStringLiteral("On line at %1:%2").arg(QString::fromStdString(options_.host), QString::number(options_.port)));
    for (const UnitOutputRow& row : UNIT_OUTPUTS)
        client_->subscribe(topic(row.topic) + "/set");
    publishAll();
    publish("unit", "online");
}

// Readings are retained, as a sensor's last value is: a supervisor that
// connects later hears them at once.
void UnitSimulator::publish(const char* name, const QByteArray& payload)
{
    // With the unit off line nothing is sent, but a slider moved meanwhile is not lost:
    // connected_() publishes its position on the next connection.
    if (client_ && online->isChecked())
        client_->publish(topic(name), payload, true);
}

void UnitSimulator::publishAll()
{
    for (const UnitReadingRow& row : UNIT_READINGS)
        publish(row.topic, sliders_[row.id] ? QByteArray::number(sliders_[row.id]->value())
                                            : onOff(switches_[row.id]->isChecked()));
}

void UnitSimulator::message(const std::string& t, const QByteArray& payload)
{
    for (int output = 0; output < OutputCount; ++output) {
        // Case and surrounding blanks do not matter: " on " switches the output on. Any other
        // payload, an empty one included, switches it off, and a topic that matches no output
        // changes nothing.
        if (t == topic(UNIT_OUTPUTS[output].topic) + "/set")
            outputOn_[output] = payload.trimmed().compare("ON", Qt::CaseInsensitive) == 0;
    }
    showOutputs();
}

void UnitSimulator::showOutputs()
{
    for (int output = 0; output < OutputCount; ++output)
        lamps_[output]->setStyleSheet(outputOn_[output] ? QStringLiteral("background: #f0c000; font-weight: bold")
                                                        : QStringLiteral("background: #606060; color: white"));
}

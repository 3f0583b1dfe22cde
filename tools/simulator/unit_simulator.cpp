// SPDX-License-Identifier: MIT
#include "tools/simulator/unit_simulator.h"

#include "platform/interface_unit/mqtt/mqtt_client.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const char* const OUTPUT_NAMES[UnitSimulator::OutputCount] = {"heating", "cooling", "humidifier", "audible"};
const char* const OUTPUT_LABELS[UnitSimulator::OutputCount] = {"Heating", "Cooling", "Humidifier", "Audible alarm"};

QByteArray onOff(bool on)
{
    return on ? QByteArray("ON") : QByteArray("OFF");
}

}  // namespace

std::string simulatorSettingsSection(const SimulatorOptions& options)
{
    const std::string& t = options.topic;
    std::string s = "[Interface Unit]\r\n";
    auto line = [&](const std::string& key, const std::string& value) { s += key + "=" + value + "\r\n"; };
    line("sHost", options.host);
    line("iPort", std::to_string(options.port));
    line("sBaseTopic", "casa-lookout");
    line("sTemperature", t + "/temperature");
    line("sHumidity", t + "/humidity");
    for (int zone = 1; zone <= 4; ++zone)
        line("sZone" + std::to_string(zone), t + "/zone" + std::to_string(zone));
    line("sExternalInput", t + "/external");
    line("sPanic", t + "/panic");
    line("sFire", t + "/fire");
    line("sAvailability", t + "/unit");
    line("sHeating", t + "/heating/set|ON|OFF");
    line("sCooling", t + "/cooling/set|ON|OFF");
    line("sHumidifier", t + "/humidifier/set|ON|OFF");
    line("sAudible", t + "/audible/set|ON|OFF");
    return s;
}

UnitSimulator::UnitSimulator(const SimulatorOptions& options, QWidget* parent) : QWidget(parent), options_(options)
{
    setWindowTitle(QStringLiteral("Casa Lookout - simulated interface unit"));
    auto* layout = new QVBoxLayout(this);

    auto* readings = new QGroupBox(QStringLiteral("Readings"));
    auto* grid = new QGridLayout(readings);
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
    temperature = slider(0, QStringLiteral("Temperature (F)"), 68);
    humidity = slider(1, QStringLiteral("Humidity (%)"), 50);
    layout->addWidget(readings);

    auto* inputs = new QGroupBox(QStringLiteral("Inputs"));
    auto* inputRow = new QGridLayout(inputs);
    for (int zone = 0; zone < 4; ++zone) {
        zones[zone] = new QCheckBox(QStringLiteral("Zone %1 tripped").arg(zone + 1));
        inputRow->addWidget(zones[zone], zone / 2, zone % 2);
    }
    externalInput = new QCheckBox(QStringLiteral("External input"));
    externalInput->setChecked(true);
    panic = new QCheckBox(QStringLiteral("Panic"));
    fire = new QCheckBox(QStringLiteral("Fire"));
    inputRow->addWidget(externalInput, 2, 0);
    inputRow->addWidget(panic, 3, 0);
    inputRow->addWidget(fire, 3, 1);
    layout->addWidget(inputs);

    auto* outputs = new QGroupBox(QStringLiteral("Outputs the supervisor switches"));
    auto* lampRow = new QHBoxLayout(outputs);
    for (int output = 0; output < OutputCount; ++output) {
        lamps_[output] = new QLabel(QString::fromUtf8(OUTPUT_LABELS[output]));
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
    showOutputs();

    connect(temperature, &QSlider::valueChanged, this, [this](int v) { publish("temperature", QByteArray::number(v)); });
    connect(humidity, &QSlider::valueChanged, this, [this](int v) { publish("humidity", QByteArray::number(v)); });
    for (int zone = 0; zone < 4; ++zone) {
        const std::string name = "zone" + std::to_string(zone + 1);
        connect(zones[zone], &QCheckBox::toggled, this, [this, name](bool on) { publish(name.c_str(), onOff(on)); });
    }
    connect(externalInput, &QCheckBox::toggled, this, [this](bool on) { publish("external", onOff(on)); });
    connect(panic, &QCheckBox::toggled, this, [this](bool on) { publish("panic", onOff(on)); });
    connect(fire, &QCheckBox::toggled, this, [this](bool on) { publish("fire", onOff(on)); });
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

UnitSimulator::~UnitSimulator() = default;

bool UnitSimulator::connected() const
{
    return client_ && client_->connected();
}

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

void UnitSimulator::connected_()
{
    status_->setText(
        QStringLiteral("On line at %1:%2").arg(QString::fromStdString(options_.host), QString::number(options_.port)));
    for (const char* name : OUTPUT_NAMES)
        client_->subscribe(topic(name) + "/set");
    publishAll();
    publish("unit", "online");
}

// Readings are retained, as a sensor's last value is: a supervisor that
// connects later hears them at once.
void UnitSimulator::publish(const char* name, const QByteArray& payload)
{
    if (client_ && online->isChecked())
        client_->publish(topic(name), payload, true);
}

void UnitSimulator::publishAll()
{
    publish("temperature", QByteArray::number(temperature->value()));
    publish("humidity", QByteArray::number(humidity->value()));
    for (int zone = 0; zone < 4; ++zone)
        publish(("zone" + std::to_string(zone + 1)).c_str(), onOff(zones[zone]->isChecked()));
    publish("external", onOff(externalInput->isChecked()));
    publish("panic", onOff(panic->isChecked()));
    publish("fire", onOff(fire->isChecked()));
}

void UnitSimulator::message(const std::string& t, const QByteArray& payload)
{
    for (int output = 0; output < OutputCount; ++output) {
        if (t == topic(OUTPUT_NAMES[output]) + "/set")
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

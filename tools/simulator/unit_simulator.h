// SPDX-License-Identifier: MIT
// A simulated interface unit on an MQTT broker: sliders for the temperature
// and the humidity, switches for the four zones, the external input, panic
// and fire, a switch that takes the unit off line as a failed unit would, and
// lamps that show the four outputs the supervisor sends.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QWidget>

#include "platform/interface_unit/interface_unit.h"

#include <memory>
#include <string>

class MqttClient;

struct SimulatorOptions {
    std::string host = "127.0.0.1";
    int port = 1883;
    std::string topic = "house";  // every topic of the unit starts with this
};

// The [Interface Unit] section that connects the supervisor to this unit.
std::string simulatorSettingsSection(const SimulatorOptions& options);

class UnitSimulator : public QWidget {
public:
    explicit UnitSimulator(const SimulatorOptions& options, QWidget* parent = nullptr);
    ~UnitSimulator() override;

    enum Output { Heating, Cooling, Humidifier, Audible, OutputCount };
    // What the supervisor last told the output (false until told).
    bool outputOn(Output output) const { return outputOn_[output]; }
    bool connected() const;

    QSlider* temperature = nullptr;
    QSlider* humidity = nullptr;
    QCheckBox* zones[4] = {};
    QCheckBox* externalInput = nullptr;
    QCheckBox* panic = nullptr;
    QCheckBox* fire = nullptr;
    QCheckBox* online = nullptr;

private:
    std::string topic(const char* name) const { return options_.topic + "/" + name; }
    void publishAll();
    void publish(const char* name, const QByteArray& payload);
    void connected_();
    void message(const std::string& topic, const QByteArray& payload);
    void showOutputs();
    void startClient();

    SimulatorOptions options_;
    std::unique_ptr<MqttClient> client_;
    QSlider* sliders_[UNIT_READING_COUNT] = {};     // the number readings
    QCheckBox* switches_[UNIT_READING_COUNT] = {};  // the on/off ones
    QLabel* lamps_[OutputCount] = {};
    QLabel* status_ = nullptr;
    bool outputOn_[OutputCount] = {};
};

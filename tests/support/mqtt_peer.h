// SPDX-License-Identifier: MIT
// A peer on a test's broker, in the test's own loop: the house's devices
// publishing, or a dashboard watching every topic.
#pragma once

#include "platform/interface_unit/mqtt/mqtt_client.h"
#include "platform/qt_host.h"
#include "tests/support/mqtt_broker.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Peer {
public:
    explicit Peer(const MqttBroker& broker, const std::string& id = "peer")
    {
        MqttOptions options;
        options.host = broker.host();
        options.port = broker.port();
        options.clientId = id;
        client_ = std::make_unique<MqttClient>(options);
        client_->onMessage = [this](const std::string& topic, const QByteArray& payload) {
            messages.push_back({topic, payload.toStdString()});
            latest[topic] = payload.toStdString();
        };
        client_->onConnected = [this] { client_->subscribe("#"); };
        client_->start();
    }
    bool connect()
    {
        return pumpUntil([this] { return client_->connected() && client_->subscriptionsPending() == 0; }, limitMs_);
    }
    void publish(const std::string& topic, const std::string& payload, bool retain = false)
    {
        ASSERT_TRUE(client_->publish(topic, QByteArray::fromStdString(payload), retain));
    }
    // Waits until the topic carries this payload.
    bool hears(const std::string& topic, const std::string& payload)
    {
        return pumpUntil([&] { return latest.count(topic) && latest[topic] == payload; }, limitMs_);
    }
    int count(const std::string& topic) const
    {
        int n = 0;
        for (const auto& [t, p] : messages)
            n += t == topic;
        return n;
    }

    std::vector<std::pair<std::string, std::string>> messages;
    std::map<std::string, std::string> latest;

private:
    static constexpr int limitMs_ = 20000;  // a safety net, not a measure
    std::unique_ptr<MqttClient> client_;
};

// SPDX-License-Identifier: MIT
// A private mosquitto broker for one test: its own configuration file in a
// temporary folder, a free port on the loopback address, no persistence, and
// stopped with the test.  No test talks to a broker of the system.
#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>

class MqttBroker {
public:
    ~MqttBroker();
    // Starts the broker on a free loopback port (the same port again after a
    // stop); false when mosquitto cannot be started.
    bool start();
    // Ends the broker at once, as a crash or a power cut would.
    void kill();
    int port() const { return port_; }
    // Lines for the listener (TLS files) and the broker (a password file),
    // written after the listener line at the next start.
    std::string extraConfig;
    // The folder of the broker's configuration, for the files it names.
    std::string folder() const { return folder_.path().toStdString(); }
    std::string host() const { return "127.0.0.1"; }
    // What the broker has logged since its last start: connections, logins.
    std::string log() const;

private:
    QTemporaryDir folder_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
};

// A loopback port nobody listens on now.
int freeLoopbackPort();

// The head of the settings file's section that links the program to the
// broker; the test's own lines follow it.
inline std::string unitSection(const MqttBroker& broker)
{
    return "[Interface Unit]\r\nsHost=" + broker.host() + "\r\niPort=" + std::to_string(broker.port()) + "\r\n";
}

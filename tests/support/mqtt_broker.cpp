// SPDX-License-Identifier: MIT
#include "tests/support/mqtt_broker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

// Runs a mosquitto process for a test and tells when it is ready for clients. start() writes a
// configuration for a port from freeLoopbackPort(), launches the program and polls that port with
// accepts() until a connection succeeds. kill() ends the process but leaves port_ and the folder
// alone, so the next start() comes back on the same port with a new log. A port is free only at
// the moment it is asked for, which is why start() may try again with another.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one, and getsockname then tells which. If either call
    // fails, the result stays 0.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

namespace {

bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A port with no listener refuses the connection, so success means the broker has opened its
    // listener.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Debian puts the broker in /usr/sbin, which a user's PATH may not hold.
QString mosquittoProgram()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin")});
    return found.isEmpty() ? QStringLiteral("mosquitto") : found;
}

}  // namespace

MqttBroker::~MqttBroker()
{
    kill();
}

bool MqttBroker::start()
{
    // A broker left from an earlier start would still hold the port that is about to be used
    // again.
    kill();
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The first attempt keeps a port from an earlier start, so clients can reconnect to it.
        // Attempts 1 to 4 each ask for a new one.
        if (port_ == 0 || attempt > 0)
            port_ = freeLoopbackPort();
        const QString config = folder_.filePath(QStringLiteral("mosquitto.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // Naming a password file in extraConfig is enough to turn anonymous logins off.
        const bool anonymous = extraConfig.find("password_file") == std::string::npos;
        // Started as root, the broker would become the user mosquitto, who
        // cannot read this folder; it stays the user who runs the test.
        const passwd* user = ::getpwuid(::geteuid());
        // Without this, log() could also return lines from the broker's previous run.
        QFile::remove(folder_.filePath(QStringLiteral("broker.log")));
        file.write(QStringLiteral("listener %1 127.0.0.1\n%2\nallow_anonymous %3\npersistence false\n"
                                  "log_dest file %5\nuser %4\n")
                       .arg(QString::number(port_), QString::fromStdString(extraConfig), anonymous ? "true" : "false",
                            QString::fromUtf8(user ? user->pw_name : "mosquitto"),
                            folder_.filePath(QStringLiteral("broker.log")))
                       .toUtf8());
        file.close();
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start(mosquittoProgram(), {QStringLiteral("-c"), config});
        if (!process_->waitForStarted(10000))
            return false;
        QElapsedTimer clock;
        clock.start();
        // A broker that exits early, for instance because its port is taken, ends the wait before
        // the ten seconds are up.
        while (clock.elapsed() < 10000 && process_->state() == QProcess::Running) {
            if (accepts(port_))
                return true;
            QThread::msleep(20);
        }
        kill();  // the port was taken meanwhile, or the broker is slow: another port
    }
    return false;
}

std::string MqttBroker::log() const
{
    QFile file(folder_.filePath(QStringLiteral("broker.log")));
    if (!file.open(QIODevice::ReadOnly))
        return std::string();
    return file.readAll().toStdString();
}

void MqttBroker::kill()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        // Waiting here means the process is gone, and its port given up, before start() goes on.
        process_->waitForFinished(10000);
    }
    process_.reset();
}

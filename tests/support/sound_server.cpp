// SPDX-License-Identifier: MIT
#include "tests/support/sound_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdlib>

namespace {

// Asks the process to end and kills it if it is still there after ten seconds. One that is not
// running is left alone, so this also suits a recorder that was not started.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(10000);
}

// A client of the server at this address: pactl or parec.
QProcessEnvironment clientOf(const QString& address)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PULSE_SERVER", address);
    return environment;
}

}  // namespace

bool PrivateSoundServer::toolsPresent()
{
    for (const char* tool : {"pulseaudio", "parec", "pactl"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    return true;
}

// Each early return leaves address_ empty, which is how callers learn that the server is not
// ready; it is set only after pactl has had an answer.
PrivateSoundServer::PrivateSoundServer(int latencyMs) : folder_(QDir::tempPath() + "/clookout-pulse-XXXXXX")
{
    if (!folder_.isValid() || !toolsPresent())
        return;
    const QString socket = folder_.filePath("native");
    // Only these modules: no sound card, no suspending of an idle sink, no
    // saved volumes, nothing found on the desktop.  The loopback asks its
    // source for a third of its own latency, so "beeps" takes `latencyMs`.
    QFile config(folder_.filePath("server.pa"));
    if (!config.open(QIODevice::WriteOnly))
        return;
    const QString format = QString("rate=%1 channels=%2").arg(RATE).arg(CHANNELS);
    // With `latencyMs` 200 this writes latency_msec=600, a third of which, 200 ms, is what the
    // loopback asks of beeps.
    config.write(QString("load-module module-null-sink sink_name=tape norewinds=1 %1\n"
                         "load-module module-null-sink sink_name=beeps %1\n"
                         "load-module module-loopback source=beeps.monitor sink=tape latency_msec=%2 %1\n"
                         "load-module module-native-protocol-unix auth-anonymous=1 socket=%3\n"
                         "set-default-sink beeps\n")
                     .arg(format)
                     .arg(3 * latencyMs)
                     .arg(socket)
                     .toUtf8());
    // Closing flushes the buffered text, so the server finds the whole script when it starts.
    config.close();
    // Its runtime, state and config folders are the test's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
        environment.insert(name, folder_.path());
    // Left in place, these could lead the server to the desktop's own sound server or display.
    environment.remove("PULSE_SERVER");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    server_.setProcessEnvironment(environment);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setStandardOutputFile(folder_.filePath("server.log"));
    // -n skips the default script, so the file given with -F sets up the modules; the negative
    // idle time keeps the server up while no client is connected.
    server_.start("pulseaudio",
                  {"--daemonize=no", "--exit-idle-time=-1", "-n", "-F", config.fileName(), "--use-pid-file=no",
                   "--system=no", "--disallow-module-loading", "--log-target=stderr"});
    if (!server_.waitForStarted(30000))
        return;
    // Ready once a client is answered on the socket.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000 && server_.state() == QProcess::Running) {
        // The socket's presence alone does not prove that the server answers, so it only saves
        // pointless pactl calls; a successful `pactl info` decides.
        if (QFileInfo::exists(socket)) {
            QProcess info;
            info.setProcessEnvironment(clientOf("unix:" + socket));
            info.start("pactl", {"info"});
            if (info.waitForFinished(10000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0) {
                address_ = ("unix:" + socket).toStdString();
                return;
            }
        }
        QThread::msleep(50);
    }
}

PrivateSoundServer::~PrivateSoundServer()
{
    // The recorder is a client of the server, so it ends first. The temporary folder goes only
    // after this body, when both have been stopped.
    stop(recorder_);
    stop(server_);
}

std::string PrivateSoundServer::log()
{
    QFile file(folder_.filePath("server.log"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

bool PrivateSoundServer::startRecording()
{
    if (address_.empty())
        return false;
    recorder_.setProcessEnvironment(clientOf(QString::fromStdString(address_)));
    recorder_.setStandardOutputFile(folder_.filePath("monitor.raw"));
    recorder_.setStandardErrorFile(folder_.filePath("recorder.log"));
    recorder_.start("parec", {"--device=tape.monitor", "--raw", "--format=s16le", QString("--rate=%1").arg(RATE),
                              QString("--channels=%1").arg(CHANNELS)});
    return recorder_.waitForStarted(30000);
}

std::vector<std::int16_t> PrivateSoundServer::recorded() const
{
    QFile file(folder_.filePath("monitor.raw"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Two bytes make a sample, low byte first: 0x34 0x12 is 0x1234, and 0xFF 0xFF is -1. The
    // division drops an odd last byte, as when the recorder is still writing.
    std::vector<std::int16_t> samples(static_cast<size_t>(bytes.size()) / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                               (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    return samples;
}

std::int64_t PrivateSoundServer::recordedSamples() const
{
    // Two bytes for each of two channels make 4 bytes, so 192000 bytes are 48000 samples per
    // channel, one second. A file that is not there yet counts as 0.
    return QFileInfo(folder_.filePath("monitor.raw")).size() / (2 * CHANNELS);
}

std::int64_t PrivateSoundServer::sinkLatencyUs()
{
    QProcess list;
    list.setProcessEnvironment(clientOf(QString::fromStdString(address_)));
    list.start("pactl", {"list", "sinks"});
    if (!list.waitForFinished(10000) || list.exitCode() != 0)
        return -1;
    // The sinks' entries in order, each from its "Sink #" line.
    const QString sinks = QString::fromUtf8(list.readAllStandardOutput());
    // The line break in the search text keeps a longer name that starts with beeps from matching.
    const qsizetype at = sinks.indexOf("Name: beeps\n");
    if (at < 0)
        return -1;
    // Limits the search to this sink's entry, so that tape's latency is not taken for it; the last
    // entry runs to the end of the text.
    const qsizetype next = sinks.indexOf("Sink #", at);
    const QRegularExpressionMatch match =
        QRegularExpression("configured (\\d+) usec").match(sinks.mid(at, next < 0 ? -1 : next - at));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

std::vector<int> soundStartsMs(const std::vector<std::int16_t>& samples, int rate, int channels, int threshold,
                               int quietMs)
{
    // Ten milliseconds over all channels: 48000 / 100 * 2 = 960 values. A last stretch shorter
    // than that is not looked at.
    const size_t window = static_cast<size_t>(rate / 100 * channels);
    std::vector<int> starts;
    // Starts as if the quiet had already lasted long enough, so a sound in the first window
    // counts.
    int quietFor = quietMs;
    for (size_t at = 0; at + window <= samples.size(); at += window) {
        int peak = 0;
        for (size_t i = at; i < at + window; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        if (peak >= threshold) {
            // With `quietMs` 50, a loud window after 40 ms of quiet continues the same sound, and
            // one after 50 ms starts a new one. At 48000 and two channels, value 9600 is 9600 *
            // 1000 / 96000 = 100 ms.
            if (quietFor >= quietMs)
                starts.push_back(static_cast<int>(at * 1000 / static_cast<size_t>(rate * channels)));
            quietFor = 0;
        } else {
            quietFor += 10;
        }
    }
    return starts;
}

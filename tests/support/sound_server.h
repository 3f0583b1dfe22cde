// SPDX-License-Identifier: MIT
// A PulseAudio server of the test's own, on a socket in a temporary folder,
// and a recording of what its sink played.
//
// The sink the program plays on ("beeps", the default) is a null sink of
// about `latencyMs`, rewinding as a sound card's sink does: the server tells
// a sound's end about that latency after it started.  A null sink's own
// monitor does not give back what such a sink played (each rewind takes back
// some of what a recorder of it was given, and the last sound of a burst goes
// missing), so a loopback carries what "beeps" played into a second null sink
// that never rewinds ("tape"), and that one's monitor is recorded.
#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

class PrivateSoundServer {
public:
    // 16-bit, at this rate, in two channels: both sinks' and the recording's
    // format.  (Two: the sound theme's bell is silent mixed down to one.)
    static constexpr int RATE = 48000;
    static constexpr int CHANNELS = 2;

    explicit PrivateSoundServer(int latencyMs);
    ~PrivateSoundServer();
    // pulseaudio, parec and pactl are all at hand.
    static bool toolsPresent();
    // The address for PULSE_SERVER; empty when the server did not start.
    const std::string& address() const { return address_; }
    // The server's own messages, for a failure report.
    std::string log();

    // Starts recording what "beeps" played; it reaches the recording through
    // the loopback, about three latencies later.
    bool startRecording();
    // The samples recorded so far, the channels interleaved.
    std::vector<std::int16_t> recorded() const;
    // How many samples of each channel are recorded so far: the recording
    // grows in real time, so this is the test's clock of what it has heard.
    std::int64_t recordedSamples() const;
    // The configured latency of "beeps" in microseconds, as the server
    // reports it; -1 when it cannot be read.
    std::int64_t sinkLatencyUs();

private:
    QTemporaryDir folder_;
    QProcess server_;
    QProcess recorder_;
    std::string address_;
};

// The sounds in a recording of interleaved channels: each a stretch whose
// 10 ms peaks reach `threshold`, apart from the next by at least `quietMs`
// below it.  Their starts, in milliseconds from the recording's start.
std::vector<int> soundStartsMs(const std::vector<std::int16_t>& samples, int rate, int channels, int threshold,
                               int quietMs);

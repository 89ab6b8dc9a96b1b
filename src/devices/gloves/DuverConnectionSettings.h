#pragma once

#include "outputs/OscConnection.h"

#include <juce_core/juce_core.h>

#include <string>

namespace DuverHelpers
{
/** How one 2019 glove is reached: over Wi-Fi (UDP) or over its USB serial port. */
struct ConnectionSettings
{
    /** 0: Wi-Fi over UDP; any other value: USB serial (the program writes 1). */
    int connectionType = 0;
    juce::IPAddress ipAddress { 0, 0, 0, 0 };
    /** Where the glove listens. */
    int sendPort = 0;
    /** Where the program listens; only the low 16 bits are used. */
    int receivePort = 0;
    std::string serialPortName;
    juce::String deviceName;

    /**
        On Wi-Fi, the glove is told to send to this plus the last byte of its
        address; the engine's options may move it (Engine::Options::duverGloves),
        for a simulated glove told the same base.
    */
    int firstReceivePort = 8000;

    bool isWifi() const noexcept { return connectionType == 0; }

    /** A copy whose receive port is the one the glove is told to send to (see receivePortForAddress). */
    ConnectionSettings withReceivePortFromAddress() const;

    OscConnectionSettings toOscSettings() const;
};

/** For USB the port name; for Wi-Fi the address, the send port and the receive port on three lines. */
juce::String formatConnectionDetails (const ConnectionSettings& settings);

/** The device name, a line break, then the connection details. */
juce::String describeConnection (const ConnectionSettings& settings);

/** The first port plus the last byte of the glove's address: where a glove on Wi-Fi sends its stream. */
int receivePortForAddress (const juce::IPAddress& address, int firstReceivePort) noexcept;
} // namespace DuverHelpers

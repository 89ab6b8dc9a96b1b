#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A plain UDP socket on an ephemeral port of 127.0.0.1, standing for the remote end. */
class UdpPeer
{
public:
    UdpPeer() { socket.bindToPort (0, "127.0.0.1"); }

    /** The next datagram; empty when none came within the time-out. */
    std::vector<std::uint8_t> readDatagram (int timeoutMs = 5000)
    {
        std::vector<std::uint8_t> buffer (65536);

        if (socket.waitUntilReady (true, timeoutMs) != 1)
            return {};

        buffer.resize ((std::size_t) std::max (0, socket.read (buffer.data(), (int) buffer.size(), false)));
        return buffer;
    }

    int port() const { return socket.getBoundPort(); }

private:
    juce::DatagramSocket socket;
};

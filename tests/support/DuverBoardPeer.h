#pragma once

#include "outputs/OscMessage.h"
#include "support/PeerOscCodec.h"

#include <juce_core/juce_core.h>

#include <vector>

/**
    The far end of a 2019 glove connection driven step by step by a test: it
    receives what the program sends on a port of 127.0.0.1 and answers only
    when told, to the port the program listens on.
*/
class DuverBoardPeer
{
public:
    DuverBoardPeer() { socket.bindToPort (0, "127.0.0.1"); }

    int port() const { return socket.getBoundPort(); }

    /** The next message; an empty one when none came within the time-out. */
    OscMessage read (int timeoutMs = 5000)
    {
        std::vector<std::uint8_t> buffer (65536);

        if (socket.waitUntilReady (true, timeoutMs) != 1)
            return {};

        // Read with the peer's own decoder, not the program's.
        const auto n = socket.read (buffer.data(), (int) buffer.size(), false);
        return n > 0 ? PeerOscCodec::decode (buffer.data(), (std::size_t) n) : OscMessage();
    }

    /** Counts what arrives until nothing more came for the given quiet time. */
    int countUntilQuiet (int quietMs)
    {
        int count = 0;

        while (! read (quietMs).isEmpty())
            ++count;

        return count;
    }

    void answer (const OscMessage& message, int toPort)
    {
        const auto bytes = PeerOscCodec::encode (message);
        socket.write ("127.0.0.1", toPort, bytes.data(), (int) bytes.size());
    }

private:
    juce::DatagramSocket socket;
};

/** A UDP port of 127.0.0.1 that nothing held a moment ago (with `span` free ports after it, when asked). */
inline int findFreeUdpPort (int span = 0)
{
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        const auto base = juce::Random::getSystemRandom().nextInt ({ 20000, 60000 - span });
        bool free = true;

        for (int p = base; p <= base + span && free; ++p)
        {
            juce::DatagramSocket probe (false);
            probe.setEnablePortReuse (false);
            free = probe.bindToPort (p);
        }

        if (free)
            return base;
    }

    return 0;
}

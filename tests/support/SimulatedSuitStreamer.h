#pragma once

#include "support/SuitStreamerPacket.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

/**
    The suit's streaming software on 127.0.0.1: hears the handshake on its
    own port (the one the device is told to send it to), answers "reply" k
    and streams 1376-byte data packets to the port the handshake named + k.
    Tests drive it step by step; suit-streamer runs it for a person.
*/
class SimulatedSuitStreamer
{
public:
    /** Listens for the handshake on the port of 127.0.0.1 (0: one the system chooses). */
    explicit SimulatedSuitStreamer (int handshakePort = 0);
    ~SimulatedSuitStreamer();

    /** The port the handshake must go to. */
    int getHandshakePort() const { return socket.getBoundPort(); }

    /** Waits for a handshake; the listening port it names, or nothing. Other datagrams are skipped. */
    std::optional<int> waitForHandshake (int timeoutMs = 5000);

    /** Answers "reply" with k (8 bytes, or more) from the handshake port to the device's base port. */
    void sendReply (int k, int size = 8);

    /** The 23 segments a data packet carries, Hips first. */
    using Records = SuitStreamerPacket::Segments;

    /** A data packet of these records, written by the streamer's own code. */
    static std::vector<std::uint8_t> makePacket (const Records& records)
    {
        return SuitStreamerPacket::makePacket (records);
    }

    /** Every segment at the hips' position with the identity rotation. */
    static Records restingRecords();

    /** Sends bytes to a port of 127.0.0.1 from the handshake port. */
    void sendTo (int port, const std::vector<std::uint8_t>& bytes);

    /**
        Sends the packet to a port of 127.0.0.1 now, and again every
        intervalMs until the next one, as streaming software streams its latest
        frame without pause: a device that hears nothing for a while takes the
        stream to have ended, however slowly the test moves on.
    */
    void stream (int port, const std::vector<std::uint8_t>& packet, int intervalMs = 20);

    int getDevicePort() const noexcept { return devicePort; }

    /** From now on replies and packets leave from a second port of the streamer's own, not the handshake port. */
    void answerFromAnotherPort();

    /** The port replies and packets leave from. */
    int getSendingPort() const { return (otherSocket != nullptr ? *otherSocket : socket).getBoundPort(); }

private:
    void keepStreaming (int intervalMs);

    juce::DatagramSocket socket;
    std::unique_ptr<juce::DatagramSocket> otherSocket;
    int devicePort = -1;

    // The latest packet goes out under the lock, so a repeat never follows a newer packet onto the wire.
    std::mutex streamLock;
    std::condition_variable streamWake;
    std::vector<std::uint8_t> latestPacket;
    int streamPort = -1;
    bool stopStreaming = false;
    std::thread streamThread;
};

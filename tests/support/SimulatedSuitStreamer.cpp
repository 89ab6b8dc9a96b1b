/*
 * Plays the sending end of a handshake over loopback UDP. waitForHandshake() learns the device's
 * port, which sendReply() needs, and stream() sends a packet at once and leaves a thread to repeat
 * it. That thread and its callers share the packet, the port and the stop flag under streamLock.
 */
#include "SimulatedSuitStreamer.h"

#include <cstring>

SimulatedSuitStreamer::SimulatedSuitStreamer (int handshakePort) { socket.bindToPort (handshakePort, "127.0.0.1"); }

SimulatedSuitStreamer::~SimulatedSuitStreamer()
{
    {
        // Set under the lock, so the thread cannot miss the wake-up between checking the flag and
        // starting to wait.
        const std::lock_guard<std::mutex> lock (streamLock);
        stopStreaming = true;
    }

    streamWake.notify_all();

    if (streamThread.joinable())
        streamThread.join();
}

std::optional<int> SimulatedSuitStreamer::waitForHandshake (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    std::vector<std::uint8_t> buffer (65536);

    while (juce::Time::getMillisecondCounter() < end)
    {
        if (socket.waitUntilReady (true, 100) != 1)
            continue;

        const auto n = socket.read (buffer.data(), (int) buffer.size(), false);

        // "SimpleConnecting", 1, then the port to answer as a little-endian 16-bit number, then two zeros.
        if (n == 21 && std::memcmp (buffer.data(), "SimpleConnecting", 16) == 0)
        {
            // Bytes 0x39 0x30 give 0x3039, port 12345.
            devicePort = buffer[17] | (buffer[18] << 8);
            return devicePort;
        }
    }

    return std::nullopt;
}

void SimulatedSuitStreamer::sendReply (int k, int size)
{
    std::vector<std::uint8_t> reply ((size_t) size, 0);
    // A size below 5 cuts the word short. With k = 2, the usual 8 bytes are "reply", 0, 2, 0.
    std::memcpy (reply.data(), "reply", (size_t) juce::jmin (size, 5));

    if (size > 6)
        reply[6] = (std::uint8_t) k;

    sendTo (devicePort, reply);
}

SimulatedSuitStreamer::Records SimulatedSuitStreamer::restingRecords()
{
    Records records;

    for (auto& r : records)
        r.position = { 1.0f, 2.0f, 3.0f };

    return records;
}

void SimulatedSuitStreamer::sendTo (int port, const std::vector<std::uint8_t>& bytes)
{
    (otherSocket != nullptr ? *otherSocket : socket).write ("127.0.0.1", port, bytes.data(), (int) bytes.size());
}

void SimulatedSuitStreamer::answerFromAnotherPort()
{
    otherSocket = std::make_unique<juce::DatagramSocket>();
    otherSocket->bindToPort (0, "127.0.0.1");
}

void SimulatedSuitStreamer::stream (int port, const std::vector<std::uint8_t>& packet, int intervalMs)
{
    {
        const std::lock_guard<std::mutex> lock (streamLock);
        latestPacket = packet;
        streamPort = port;
        sendTo (streamPort, latestPacket);
    }

    // Only the first call starts the thread, so its interval holds from then on; later calls just
    // replace the packet and port.
    if (! streamThread.joinable())
        streamThread = std::thread ([this, intervalMs] { keepStreaming (intervalMs); });
}

void SimulatedSuitStreamer::keepStreaming (int intervalMs)
{
    std::unique_lock<std::mutex> lock (streamLock);

    // The wait releases the lock, letting stream() swap the packet, and takes it again before the
    // send. A time-out returns false and repeats the packet.
    while (! streamWake.wait_for (lock, std::chrono::milliseconds (intervalMs), [this] { return stopStreaming; }))
        sendTo (streamPort, latestPacket);
}

#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

/**
    Finds the packets of the first-generation glove's inertial board in the
    byte stream that its OSC I/O board forwards: quaternions ('Q', 11 bytes),
    sensor values ('S', 21 bytes) and battery packets ('B', 4 bytes, read and
    dropped). Every packet ends with a byte that makes the XOR of all its
    bytes 0; multi-byte values are signed 16-bit, most significant byte first.

    Bytes arrive one at a time on the board's receive thread. While at most 21
    bytes have come since the last packet, a packet is expected to start with
    the first of them; after that the decoder slides and tests every window
    that the newest byte ends, so that it finds its way back into a stream it
    lost. Nothing here allocates.
*/
class ImuBoardDecoder
{
public:
    static constexpr int quaternionPacketLength = 11;
    static constexpr int sensorPacketLength = 21;
    static constexpr int batteryPacketLength = 4;
    static constexpr int longestPacket = sensorPacketLength;

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** w, x, y, z. */
        virtual void quaternionReceived (const float* quaternion) = 0;

        /** Three values scaled by 0.1, then six scaled by 0.001. */
        virtual void sensorDataReceived (const float* values) = 0;
    };

    void processByte (std::uint8_t byte);

    /** Forgets the bytes received: the next byte is taken as the start of a packet. */
    void reset() noexcept;

    /** The XOR of the last n bytes received, counting back from the newest across the ring's wrap. */
    std::uint8_t checksumOfLastBytes (int n) const noexcept;

    bool isAligned() const noexcept { return aligned; }
    const std::array<float, 4>& getQuaternion() const noexcept { return quaternion; }
    const std::array<float, 9>& getSensorValues() const noexcept { return sensorValues; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    void parse();
    bool isPacketAt (int length, std::uint8_t header) const noexcept;
    std::int16_t valueAt (int offsetFromEnd) const noexcept;

    std::array<std::uint8_t, 256> buffer {};
    std::uint8_t writeIndex = 0;
    std::uint8_t count = 0;
    bool aligned = true;

    std::array<float, 4> quaternion {};
    std::array<float, 9> sensorValues {};

    std::mutex listenerLock;
    std::vector<Listener*> listeners;
};

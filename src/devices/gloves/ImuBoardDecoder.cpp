/*
 * Collects bytes in a 256-byte ring and, after each one, checks whether the newest byte completes
 * a packet. A complete quaternion or sensor packet is decoded into a member array and handed to
 * the listeners on the calling thread, after which the state is reset for the next packet.
 */
#include "devices/gloves/ImuBoardDecoder.h"

#include <algorithm>

void ImuBoardDecoder::processByte (std::uint8_t byte)
{
    // The 8-bit index wraps from 255 to 0 by itself, which matches the ring's 256 entries; another
    // buffer size would need an explicit wrap.
    buffer[writeIndex++] = byte;

    // Held at 21 so that the 8-bit count cannot overflow while no packet is found.
    if (++count > longestPacket)
    {
        count = longestPacket;
        aligned = false;
    }

    parse();
}

void ImuBoardDecoder::reset() noexcept
{
    writeIndex = 0;
    count = 0;
    aligned = true;
}

std::uint8_t ImuBoardDecoder::checksumOfLastBytes (int n) const noexcept
{
    std::uint8_t sum = 0;
    std::uint8_t index = writeIndex;

    for (int i = 0; i < n; ++i)
        sum ^= buffer[--index];

    return sum;
}

bool ImuBoardDecoder::isPacketAt (int length, std::uint8_t header) const noexcept
{
    // A packet whose bytes would straddle the ring's wrap is not looked for.
    if (writeIndex < length)
        return false;

    const auto first = aligned ? buffer[0] : buffer[(std::size_t) (writeIndex - length)];
    return first == header && checksumOfLastBytes (length) == 0;
}

std::int16_t ImuBoardDecoder::valueAt (int offsetFromEnd) const noexcept
{
    const auto high = buffer[(std::size_t) (writeIndex - offsetFromEnd)];
    const auto low = buffer[(std::size_t) (writeIndex - offsetFromEnd + 1)];
    // The cast through 16 bits restores the sign: bytes 0xFF and 0x38 give -200.
    return (std::int16_t) (std::uint16_t) ((high << 8) | low);
}

void ImuBoardDecoder::parse()
{
    if (isPacketAt (quaternionPacketLength, 'Q'))
    {
        // Offsets 10, 8, 6 and 4 start right after the header byte. A raw 10000 becomes 1.0.
        for (int i = 0; i < 4; ++i)
            quaternion[(std::size_t) i] = (float) valueAt (10 - 2 * i) / 10000.0f;

        {
            const std::lock_guard<std::mutex> l (listenerLock);

            for (auto* listener : listeners)
                listener->quaternionReceived (quaternion.data());
        }

        reset();
    }
    else if (isPacketAt (sensorPacketLength, 'S'))
    {
        for (int i = 0; i < 9; ++i)
        {
            const auto scale = i < 3 ? 0.1 : 0.001;
            sensorValues[(std::size_t) i] = (float) ((double) valueAt (20 - 2 * i) * scale);
        }

        {
            const std::lock_guard<std::mutex> l (listenerLock);

            for (auto* listener : listeners)
                listener->sensorDataReceived (sensorValues.data());
        }

        reset();
    }
    else if (isPacketAt (batteryPacketLength, 'B'))
    {
        reset();
    }
}

void ImuBoardDecoder::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    const std::lock_guard<std::mutex> l (listenerLock);

    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void ImuBoardDecoder::removeListener (Listener* listener)
{
    // The same lock is held during callbacks and is not recursive, so a listener must not add or
    // remove listeners from inside one.
    const std::lock_guard<std::mutex> l (listenerLock);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

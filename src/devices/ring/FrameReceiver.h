#pragma once

#include "devices/ring/RingBuffer.h"

#include <array>
#include <functional>

namespace halo
{
/**
    The receiving half of a packet stream: notified bytes go into a ring, and
    every 0x00-delimited frame in it is decoded (COBS) and handed on whole, in
    order, however the bytes were split over notifications. Fixed buffers
    only: receiving allocates nothing. One thread at a time.
*/
class FrameReceiver
{
public:
    static constexpr std::size_t capacity = 512;

    /** Receives each decoded message that is not empty; its bytes are valid only during the call. */
    using FrameCallback = std::function<void (std::span<const std::uint8_t> message)>;

    explicit FrameReceiver (FrameCallback onFrame);

    /**
        Takes notified bytes. When they do not fit beside the bytes still
        waiting for their delimiter, all of them are dropped and nothing is
        decoded in this call; when they held a delimiter, the frame waiting
        lost its end and is dropped too, and the bytes after the last
        delimiter begin the next frame (dropped as well if they do not fit).
    */
    void receive (std::span<const std::uint8_t> bytes);

    /** Bytes received and not yet part of a decoded frame. */
    std::size_t getNumWaitingBytes() const noexcept { return ring.size(); }

    void clear() noexcept { ring.clear(); }

private:
    FrameCallback onFrame;
    RingBuffer<capacity> ring;
    // A frame is at most the ring's size, and decodes to fewer bytes, in place.
    std::array<std::uint8_t, capacity> frame {};
};
} // namespace halo

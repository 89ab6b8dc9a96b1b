#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

/**
    Splits a received byte stream into SLIP frames (RFC 1055). Every frame that
    is complete, non-empty and correctly escaped is unescaped and handed on; a
    frame with a bad escape is dropped whole. A frame longer than the buffer
    is lost, and reception starts again at the next END.
*/
class SlipDecoder
{
public:
    static constexpr std::uint8_t end = 0xc0, esc = 0xdb, escapedEnd = 0xdc, escapedEsc = 0xdd;
    static constexpr std::size_t bufferSize = 65536;

    using FrameHandler = std::function<void (const std::uint8_t* frame, std::size_t size)>;

    explicit SlipDecoder (FrameHandler handler);

    void process (const void* data, std::size_t size);

    /** Forgets the frame being received. */
    void reset() noexcept { writePosition = 0; }

private:
    void frameEnded (std::size_t length);

    FrameHandler onFrame;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t writePosition = 0;
};

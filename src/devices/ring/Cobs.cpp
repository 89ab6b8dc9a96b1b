/*
 * Encodes in one pass by reserving a place for each group's code byte and filling it in once the
 * group's length is known; encodedSize counts the same way, so a buffer of that size fits exactly.
 */
#include "devices/ring/Cobs.h"

namespace halo::cobs
{
namespace
{
constexpr std::uint8_t longestCode = 0xff;
} // namespace

std::size_t encodedSize (std::span<const std::uint8_t> message) noexcept
{
    std::size_t size = 1, run = 0;

    for (auto byte : message)
    {
        ++size;

        if (byte == 0)
        {
            run = 0;
        }
        else if (++run == longestCode - 1u)
        {
            ++size;
            run = 0;
        }
    }

    return size;
}

std::size_t encode (std::span<const std::uint8_t> message, std::uint8_t* out) noexcept
{
    // The bytes 11 00 22 become 02 11 02 22: the zero's place is taken by the second group's code.
    std::size_t codeAt = 0, written = 1;
    std::uint8_t code = 1;

    for (auto byte : message)
    {
        if (byte == 0)
        {
            out[codeAt] = code;
            codeAt = written++;
            code = 1;
            continue;
        }

        out[written++] = byte;

        if (++code == longestCode)
        {
            out[codeAt] = code;
            codeAt = written++;
            code = 1;
        }
    }

    out[codeAt] = code;
    return written;
}

std::size_t decode (std::span<const std::uint8_t> frame, std::uint8_t* out) noexcept
{
    std::size_t read = 0, written = 0;
    const auto size = frame.size();

    while (read < size)
    {
        const auto code = frame[read++];

        if (code == 0)
            break;

        // A code byte is consumed before its group is copied, so each write lands behind read and
        // decoding in place overwrites nothing unread.
        for (auto left = code - 1; left > 0 && read < size && frame[read] != 0; --left)
            out[written++] = frame[read++];

        if (read < size && frame[read] != 0 && code != longestCode)
            out[written++] = 0;
    }

    return written;
}
} // namespace halo::cobs

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

/**
    Consistent Overhead Byte Stuffing as the ring's link frames its messages:
    each message is encoded so that it holds no 0x00, and a 0x00 follows it.

    The encoded message is a series of groups, each a code byte c (1 to 255)
    and c - 1 non-zero bytes; between two groups the message holds a 0x00
    unless the earlier group's code was 255. The encoder closes a group at each
    0x00 and after 254 data bytes, and always writes a last group (code 1 when
    it is empty).
*/
namespace halo::cobs
{
/** What encode writes for the message, without the delimiter. */
std::size_t encodedSize (std::span<const std::uint8_t> message) noexcept;

/** Encodes the message into out, which must hold encodedSize (message) bytes; returns that size. */
std::size_t encode (std::span<const std::uint8_t> message, std::uint8_t* out) noexcept;

/**
    Decodes the bytes of one frame (those before its delimiter) into out, which
    must hold frame.size() bytes and may be the frame itself. A group longer
    than the bytes left gives the bytes that are there; a 0x00 ends the frame.
    Returns the decoded size.
*/
std::size_t decode (std::span<const std::uint8_t> frame, std::uint8_t* out) noexcept;
} // namespace halo::cobs

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

/** Big-endian reading and writing and the 4-byte alignment of OSC packets. */
namespace OscBytes
{
constexpr std::size_t roundUpTo4 (std::size_t n) noexcept { return (n + 3) & ~std::size_t (3); }

inline void writeUint32 (std::uint8_t* dest, std::uint32_t v) noexcept
{
    dest[0] = (std::uint8_t) (v >> 24);
    dest[1] = (std::uint8_t) (v >> 16);
    dest[2] = (std::uint8_t) (v >> 8);
    dest[3] = (std::uint8_t) v;
}

inline void writeUint64 (std::uint8_t* dest, std::uint64_t v) noexcept
{
    writeUint32 (dest, (std::uint32_t) (v >> 32));
    writeUint32 (dest + 4, (std::uint32_t) v);
}

inline std::uint32_t readUint32 (const std::uint8_t* src) noexcept
{
    return ((std::uint32_t) src[0] << 24) | ((std::uint32_t) src[1] << 16) | ((std::uint32_t) src[2] << 8) |
           (std::uint32_t) src[3];
}

/** Writes the text with its zero byte and padding; returns the bytes written, 0 when they do not fit. */
inline std::size_t writePaddedString (std::uint8_t* dest, std::size_t capacity, const std::string& text) noexcept
{
    const auto size = roundUpTo4 (text.size() + 1);

    if (size > capacity)
        return 0;

    std::memcpy (dest, text.data(), text.size());
    std::memset (dest + text.size(), 0, size - text.size());
    return size;
}

inline std::uint64_t readUint64 (const std::uint8_t* src) noexcept
{
    return ((std::uint64_t) readUint32 (src) << 32) | readUint32 (src + 4);
}
} // namespace OscBytes

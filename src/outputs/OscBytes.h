#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

inline std::uint64_t readUint64 (const std::uint8_t* src) noexcept
{
    return ((std::uint64_t) readUint32 (src) << 32) | readUint32 (src + 4);
}
} // namespace OscBytes

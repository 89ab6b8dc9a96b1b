#include "support/SuitStreamerPacket.h"

#include <cmath>
#include <cstring>

namespace SuitStreamerPacket
{
namespace
{
constexpr std::size_t headerSize = 8, recordSize = 24;

void putLittleEndian (std::uint8_t* destination, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        destination[i] = (std::uint8_t) (value >> (8 * i));
}

void putFloat (std::uint8_t* destination, float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, 4);
    putLittleEndian (destination, bits, 4);
}
} // namespace

std::uint16_t toHalf (float value)
{
    const std::uint16_t sign = std::signbit (value) ? 0x8000 : 0;

    if (std::isnan (value))
        return (std::uint16_t) (sign | 0x7E00);

    const auto magnitude = std::fabs (value);

    // Halfway between the largest half, 65504, and the next step up, 65536: rounds to even, which is infinity.
    if (magnitude >= 65520.0f)
        return (std::uint16_t) (sign | 0x7C00);

    // Below the smallest normal half, 2^-14: steps of 2^-24. A value that rounds up to 1024 steps is that normal half.
    if (magnitude < std::ldexp (1.0f, -14))
        return (std::uint16_t) (sign | (std::uint16_t) std::nearbyint (std::ldexp (magnitude, 24)));

    int exponent = 0;
    const auto fraction = std::frexp (magnitude, &exponent); // magnitude = fraction × 2^exponent, fraction in [0.5, 1)
    const auto mantissa = (std::uint32_t) std::nearbyint ((fraction * 2.0f - 1.0f) * 1024.0f);

    // A mantissa rounded up to 1024 carries into the exponent, as it should.
    return (std::uint16_t) (sign | (((std::uint32_t) (exponent - 1 + 15) << 10) + mantissa));
}

float fromHalf (std::uint16_t half)
{
    const auto exponent = (half >> 10) & 0x1F;
    const auto mantissa = half & 0x3FF;
    float magnitude;

    if (exponent == 0)
        magnitude = std::ldexp ((float) mantissa, -24);
    else if (exponent == 0x1F)
        magnitude = mantissa == 0 ? INFINITY : NAN;
    else
        magnitude = std::ldexp ((float) (1024 + mantissa), exponent - 25);

    return (half & 0x8000) != 0 ? -magnitude : magnitude;
}

std::vector<std::uint8_t> makePacket (const Segments& segments)
{
    // The header and the bytes after the records carry nothing the program reads: a pattern that is no zero.
    std::vector<std::uint8_t> packet (packetSize, 0xAB);

    for (int i = 0; i < numSegments; ++i)
    {
        const auto& segment = segments[(std::size_t) i];
        auto* record = packet.data() + headerSize + recordSize * (std::size_t) i;
        const float rotation[] = { segment.rotation.x, segment.rotation.y, segment.rotation.z, segment.rotation.w };
        const float position[] = { segment.position.x, segment.position.y, segment.position.z };

        for (int c = 0; c < 4; ++c)
            putLittleEndian (record + 2 * c, toHalf (rotation[c]), 2);

        for (int c = 0; c < 3; ++c)
            putFloat (record + 8 + 4 * c, position[c]);

        putLittleEndian (record + 20, (std::uint32_t) (i + 1), 2); // a value of the streamer's own
        putLittleEndian (record + 22, 0, 2);
    }

    return packet;
}
} // namespace SuitStreamerPacket

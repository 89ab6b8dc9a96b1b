/*
 * Tells data packets from replies, converts segment records to and from bytes and builds the
 * handshake. Numbers are assembled and split byte by byte, low byte first, so the host's byte
 * order does not matter. classify() has to come before readRecords(), which checks no length
 * itself, and allFinite() then tells whether the decoded values are usable.
 */
#include "devices/other/XsensPacket.h"

#include <cmath>
#include <cstring>

namespace
{
std::uint16_t readU16 (const std::uint8_t* p) noexcept { return (std::uint16_t) (p[0] | (p[1] << 8)); }

float readFloat (const std::uint8_t* p) noexcept
{
    // Each byte is widened to unsigned first, as shifting a top byte of 0x80 or more by 24 would
    // not fit a signed int.
    const std::uint32_t bits = (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) |
                               ((std::uint32_t) p[3] << 24);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

void writeU16 (std::uint16_t value, std::uint8_t* p) noexcept
{
    p[0] = (std::uint8_t) value;
    p[1] = (std::uint8_t) (value >> 8);
}

void writeFloat (float value, std::uint8_t* p) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));

    for (int i = 0; i < 4; ++i)
        p[i] = (std::uint8_t) (bits >> (8 * i));
}
} // namespace

namespace XsensPacket
{
Datagram classify (const std::uint8_t* bytes, std::size_t size) noexcept
{
    // The length decides first: a data packet may well start with "reply".
    if (size == dataPacketSize)
        return { Kind::data, 0 };

    // The length is tested before any byte is read; minimumReplySize must be at least 7 because
    // byte 6 holds the offset.
    if (size >= minimumReplySize && std::memcmp (bytes, "reply", 5) == 0)
        return { Kind::reply, (int) bytes[6] };

    return {};
}

void readRecords (const std::uint8_t* packet, Records& records) noexcept
{
    for (int i = 0; i < numRecords; ++i)
    {
        const auto* p = packet + headerSize + XsensSegmentRecord::size * (std::size_t) i;
        auto& r = records[(std::size_t) i];
        r.rotation = { { readU16 (p) }, { readU16 (p + 2) }, { readU16 (p + 4) }, { readU16 (p + 6) } };
        r.position = { readFloat (p + 8), readFloat (p + 12), readFloat (p + 16) };
        r.unread = (std::int16_t) readU16 (p + 20);
    }
}

bool allFinite (const Records& records) noexcept
{
    // A half whose exponent bits are all set is infinite or NaN.
    const auto finiteHalf = [] (HalfFloat h) { return (h.bits & 0x7C00u) != 0x7C00u; };

    // A half of 0x3C00, which is 1, passes; 0x7C00, infinity, fails. The unread field is not
    // tested.
    for (const auto& r : records)
        if (! (finiteHalf (r.rotation.x) && finiteHalf (r.rotation.y) && finiteHalf (r.rotation.z) &&
               finiteHalf (r.rotation.w) && std::isfinite (r.position.x) && std::isfinite (r.position.y) &&
               std::isfinite (r.position.z)))
            return false;

    return true;
}

// Mirrors the layout readRecords() expects and fills 24 bytes, the last two with zero.
void writeRecord (const XsensSegmentRecord& record, std::uint8_t* destination) noexcept
{
    writeU16 (record.rotation.x.bits, destination);
    writeU16 (record.rotation.y.bits, destination + 2);
    writeU16 (record.rotation.z.bits, destination + 4);
    writeU16 (record.rotation.w.bits, destination + 6);
    writeFloat (record.position.x, destination + 8);
    writeFloat (record.position.y, destination + 12);
    writeFloat (record.position.z, destination + 16);
    writeU16 ((std::uint16_t) record.unread, destination + 20);
    writeU16 (0, destination + 22);
}

std::array<std::uint8_t, handshakeSize> makeHandshake (int listeningPort) noexcept
{
    std::array<std::uint8_t, handshakeSize> bytes {};
    // Copies the 16 letters without a terminator. The port follows at bytes 17 and 18: 9999, or
    // 0x270F, becomes 0x0F, 0x27.
    std::memcpy (bytes.data(), "SimpleConnecting", 16);
    bytes[16] = 1;
    writeU16 ((std::uint16_t) listeningPort, bytes.data() + 17);
    return bytes;
}
} // namespace XsensPacket

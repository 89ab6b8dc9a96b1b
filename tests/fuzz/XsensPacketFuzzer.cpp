// Fuzz target for what the suit device makes of a datagram from the network:
// the length and the first bytes decide between data, reply and nothing; a
// data packet's 23 records are read and go through the sums the device does
// with them. A record read must write back to the same bytes, and every
// half that is a number must convert back to itself.

#include "devices/other/XsensPacket.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto datagram = XsensPacket::classify (data, size);

    if ((datagram.kind == XsensPacket::Kind::data) != (size == XsensPacket::dataPacketSize))
        std::abort();

    if (datagram.kind == XsensPacket::Kind::reply &&
        (size < XsensPacket::minimumReplySize || std::memcmp (data, "reply", 5) != 0 || datagram.portOffset != data[6]))
        std::abort();

    if (datagram.kind != XsensPacket::Kind::data)
        return 0;

    XsensPacket::Records records;
    XsensPacket::readRecords (data, records);

    const auto hips = records[0].getRotation().conjugate();
    volatile float sink = 0.0f;

    for (int i = 0; i < XsensPacket::numRecords; ++i)
    {
        const auto& record = records[(std::size_t) i];
        std::uint8_t written[XsensSegmentRecord::size];
        XsensPacket::writeRecord (record, written);

        // Bytes 22 and 23 are not read, and written as 0.
        if (std::memcmp (written, data + XsensPacket::headerSize + XsensSegmentRecord::size * (std::size_t) i, 22) != 0)
            std::abort();

        for (const auto& half : { record.rotation.x, record.rotation.y, record.rotation.z, record.rotation.w })
        {
            const auto value = half.toFloat();

            if (! std::isnan (value) && HalfFloat::fromFloat (value).bits != half.bits)
                std::abort();
        }

        const auto p = hips.rotate (record.position - records[0].position);
        const auto e = (hips * record.getRotation()).toEulerDegrees();
        sink = sink + p.x + p.y + p.z + e[0] + e[1] + e[2];
    }

    return 0;
}

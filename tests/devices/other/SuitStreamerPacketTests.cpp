#include "support/SuitStreamerPacket.h"

#include <gtest/gtest.h>

#include <cmath>

// The simulated streamer's own packet writer must itself follow the packet's layout, since the suit's tests trust it.
TEST (SuitStreamerPacket, WritesHalvesAndRecordsAsThePacketLaysThemOut)
{
    const struct
    {
        float value;
        std::uint16_t half;
    } halves[] = { { 1.0f, 0x3C00 },
                   { -2.0f, 0xC000 },
                   { -0.0f, 0x8000 },
                   { INFINITY, 0x7C00 },
                   { 0x1p-24f, 0x0001 },
                   { 1023 * 0x1p-24f, 0x03FF },
                   { 65504.0f, 0x7BFF },
                   { 65520.0f, 0x7C00 },        // beyond the largest half, halfway up: infinity
                   { 1.0f + 0x1p-11f, 0x3C00 }, // halfway between two halves: the even one
                   { 1.0f + 0x3p-11f, 0x3C02 } };

    for (const auto& h : halves)
        EXPECT_EQ (SuitStreamerPacket::toHalf (h.value), h.half) << h.value;

    SuitStreamerPacket::Segments segments;
    segments[2] = { { 1.0f, -2.0f, -0.0f, 0x1p-24f }, { 1.5f, -2.0f, 0.0f } };
    const auto packet = SuitStreamerPacket::makePacket (segments);
    ASSERT_EQ (packet.size(), 1376u);

    // Segment 2 at 8 + 24 × 2: four halves, three floats, all little-endian.
    const std::vector<std::uint8_t> record (packet.begin() + 56, packet.begin() + 76);
    EXPECT_EQ (record, (std::vector<std::uint8_t> { 0x00, 0x3C, 0x00, 0xC0, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00,
                                                    0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00 }));

    // The identity rotation of the others.
    EXPECT_EQ (packet[8 + 6], 0x00);
    EXPECT_EQ (packet[8 + 7], 0x3C);
}

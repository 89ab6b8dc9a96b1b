/*
 * Checks the suit's wire format and rotation maths against values worked out by hand. The
 * half-float tests matter to the record test too, which reads its rotations back through that
 * conversion. Datagrams are sorted by length and prefix, the handshake is compared byte by byte,
 * and records are written at known offsets and read again. Comparisons are exact where the
 * arithmetic is, and have a tolerance where angles or rounded products come in.
 */
#include "devices/other/XsensPacket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The rest of the buffer stays zero, and strlen ends the copy at the text's first zero byte. With
// "reply\x01\xff" and a size of 8, bytes 5, 6 and 7 are 1, 255 and 0.
std::vector<std::uint8_t> datagramStartingWith (const char* text, std::size_t size)
{
    std::vector<std::uint8_t> bytes (size, 0);
    std::memcpy (bytes.data(), text, std::min (size, std::strlen (text)));
    return bytes;
}
} // namespace

TEST (XsensPacket, HalvesConvertExactly)
{
    // 0x0001 and 0x03FF are the smallest and largest subnormals, 0x7BFF is the largest finite
    // half, and 0x3555 is (1 + 341/1024) / 4.
    const struct
    {
        std::uint16_t bits;
        float expected;
    } cases[] = {
        { 0x3C00, 1.0f },
        { 0xC000, -2.0f },
        { 0x0000, 0.0f },
        { 0x0001, std::ldexp (1.0f, -24) },
        { 0x03FF, 1023.0f * std::ldexp (1.0f, -24) },
        { 0x3555, 0.333251953125f },
        { 0x7BFF, 65504.0f },
        { 0x7C00, std::numeric_limits<float>::infinity() },
        { 0xFC00, -std::numeric_limits<float>::infinity() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (HalfFloat { c.bits }.toFloat(), c.expected) << std::hex << c.bits;

    const auto negativeZero = HalfFloat { 0x8000 }.toFloat();
    // Minus zero compares equal to zero, so the sign bit has to be looked at as well.
    EXPECT_EQ (negativeZero, 0.0f);
    EXPECT_TRUE (std::signbit (negativeZero));

    // A NaN keeps its mantissa bits.
    const auto nan = HalfFloat { 0x7E01 }.toFloat();
    // A NaN is unequal even to itself, so its bits are compared: mantissa 0x201 moved up 13 places
    // is 0x402000, below the exponent 0x7F800000.
    std::uint32_t nanBits;
    std::memcpy (&nanBits, &nan, sizeof (nanBits));
    EXPECT_TRUE (std::isnan (nan));
    EXPECT_EQ (nanBits, 0x7FC02000u);
}

TEST (XsensPacket, EveryFiniteHalfSurvivesTheWayBack)
{
    // A 16-bit counter would wrap to 0 and never reach the end.
    for (std::uint32_t bits = 0; bits < 0x10000; ++bits)
    {
        if ((bits & 0x7C00) == 0x7C00)
            continue;

        const auto value = HalfFloat { (std::uint16_t) bits }.toFloat();
        ASSERT_EQ (HalfFloat::fromFloat (value).bits, bits) << std::hex << bits;
    }
}

TEST (XsensPacket, DatagramsAreTakenByLengthThenByReply)
{
    // Length goes before content: 1376 bytes are data even when they begin with "reply". A shorter
    // reply needs 8 bytes, and its offset in these cases is the byte at index 6.
    const struct
    {
        std::vector<std::uint8_t> bytes;
        XsensPacket::Kind kind;
        int offset;
    } cases[] = {
        { datagramStartingWith ("reply", 1376), XsensPacket::Kind::data, 0 },
        { datagramStartingWith ("reply", 7), XsensPacket::Kind::ignored, 0 },
        { datagramStartingWith ("reply\x01\xff", 8), XsensPacket::Kind::reply, 255 },
        { datagramStartingWith ("reply\x01\x03", 1375), XsensPacket::Kind::reply, 3 },
        { datagramStartingWith ("repla\x01\x03", 8), XsensPacket::Kind::ignored, 0 },
        { datagramStartingWith ("", 1376), XsensPacket::Kind::data, 0 },
        { std::vector<std::uint8_t> (1377, 0), XsensPacket::Kind::ignored, 0 },
    };

    for (const auto& c : cases)
    {
        const auto d = XsensPacket::classify (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (d.kind, c.kind) << c.bytes.size();
        EXPECT_EQ (d.portOffset, c.offset) << c.bytes.size();
    }

    // The program's own handshake, heard back, is not a reply.
    const auto handshake = XsensPacket::makeHandshake (9999);
    EXPECT_EQ (XsensPacket::classify (handshake.data(), handshake.size()).kind, XsensPacket::Kind::ignored);
}

TEST (XsensPacket, HandshakeNamesTheListeningPort)
{
    // The port comes low byte first: 15 + 39 * 256 = 9999.
    const std::uint8_t expected[] = { 'S', 'i', 'm', 'p', 'l', 'e', 'C', 'o', 'n', 'n', 'e',
                                      'c', 't', 'i', 'n', 'g', 1,   15,  39,  0,   0 };
    const auto handshake = XsensPacket::makeHandshake (9999);
    EXPECT_EQ (std::memcmp (handshake.data(), expected, sizeof (expected)), 0);
}

TEST (XsensPacket, RecordsAreReadFromOffsetEightInTwentyFourByteSteps)
{
    // The filler shows which slots were written: slot 1 is left alone and must read back as
    // 0xABAB.
    std::vector<std::uint8_t> packet (XsensPacket::dataPacketSize, 0xAB);
    XsensSegmentRecord last;
    last.rotation = { { 0x3C00 }, { 0xC000 }, { 0x0001 }, { 0x3800 } };
    last.position = { 1.5f, -2.0f, 3.25f };
    XsensPacket::writeRecord (last, packet.data() + 8 + 24 * 22);
    XsensPacket::writeRecord (XsensSegmentRecord(), packet.data() + 8);

    XsensPacket::Records records;
    XsensPacket::readRecords (packet.data(), records);

    const auto q = records[22].getRotation();
    EXPECT_EQ (q.x, 1.0f);
    EXPECT_EQ (q.y, -2.0f);
    EXPECT_EQ (q.z, std::ldexp (1.0f, -24));
    EXPECT_EQ (q.w, 0.5f);
    EXPECT_EQ (records[22].position.x, 1.5f);
    EXPECT_EQ (records[22].position.y, -2.0f);
    EXPECT_EQ (records[22].position.z, 3.25f);

    const auto identity = records[0].getRotation();
    EXPECT_EQ (identity.w, 1.0f);
    EXPECT_EQ (identity.x, 0.0f);
    EXPECT_EQ (records[0].unread, -1);
    EXPECT_EQ (records[1].unread, (std::int16_t) 0xABAB);
}

TEST (SuitQuaternion, EulerAnglesTakeTheSingularBranchOnlyAtExactlyOneHalf)
{
    // A turn has the sine of half its angle on the axis and the cosine in w, so 0.5 with sqrt
    // (0.75) is 60 degrees. In the two cases made of halves, x * y + z * w is exactly 0.5 or -0.5.
    const struct
    {
        SuitQuaternion q;
        float first, second, third;
    } cases[] = {
        { { 0.0f, 0.0f, 0.0f, 1.0f }, 0.0f, 0.0f, 0.0f },
        { { 0.5f, 0.5f, 0.5f, 0.5f }, 0.0f, 90.0f, 90.0f },
        { { -0.5f, 0.5f, -0.5f, 0.5f }, 0.0f, 90.0f, -90.0f },
        // 90 degrees about x, y and z in turn.
        { { std::sqrt (0.5f), 0.0f, 0.0f, std::sqrt (0.5f) }, 90.0f, 0.0f, 0.0f },
        { { 0.0f, std::sqrt (0.5f), 0.0f, std::sqrt (0.5f) }, 0.0f, 90.0f, 0.0f },
        { { 0.0f, 0.0f, 0.5f, std::sqrt (0.75f) }, 0.0f, 0.0f, 60.0f },
    };

    for (const auto& c : cases)
    {
        const auto e = c.q.toEulerDegrees();
        EXPECT_NEAR (e[0], c.first, 1.0e-3f);
        EXPECT_NEAR (e[1], c.second, 1.0e-3f);
        EXPECT_NEAR (e[2], c.third, 1.0e-3f);
    }

    // (0.5, 0.5, 0.5, 0.5) lands exactly on the branch.
    const auto e = SuitQuaternion { 0.5f, 0.5f, 0.5f, 0.5f }.toEulerDegrees();
    EXPECT_EQ (e[0], 0.0f);
}

TEST (SuitQuaternion, ProductConjugateAndRotation)
{
    const SuitQuaternion aboutY { 0.0f, 1.0f, 0.0f, 0.0f }; // 180 degrees about y
    const auto v = aboutY.rotate ({ 1.0f, 2.0f, 3.0f });
    EXPECT_FLOAT_EQ (v.x, -1.0f);
    EXPECT_FLOAT_EQ (v.y, 2.0f);
    EXPECT_FLOAT_EQ (v.z, -3.0f);

    // Not a unit quaternion: the product's w is the squared length, 0.95, so nothing may normalize
    // on the way.
    const SuitQuaternion a { 0.1f, 0.2f, 0.3f, 0.9f };
    const auto p = a * a.conjugate();
    EXPECT_NEAR (p.x, 0.0f, 1.0e-6f);
    EXPECT_NEAR (p.w, 0.01f + 0.04f + 0.09f + 0.81f, 1.0e-6f);

    // Conjugation has to negate, not subtract from zero: 0 - 0 is plus zero, which lacks the sign
    // expected of x.
    const auto c = SuitQuaternion { 0.0f, -0.0f, 1.0f, 2.0f }.conjugate();
    EXPECT_TRUE (std::signbit (c.x));
    EXPECT_FALSE (std::signbit (c.y));
    EXPECT_EQ (c.z, -1.0f);
    EXPECT_EQ (c.w, 2.0f);
}

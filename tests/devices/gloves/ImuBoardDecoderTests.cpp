/*
 * Feeds the IMU board decoder byte by byte and checks what its listener is told. A packet is a
 * header letter, a body and a checksum that is the XOR of all bytes before it; the helpers build
 * such packets and the fixture records the callbacks. The tests go from whole packets to damaged
 * ones, junk and the end of the decoder's ring buffer. What a test feeds stays in the decoder, so
 * within a test the order and number of bytes matter.
 */
#include "devices/gloves/ImuBoardDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

/** A packet of the header and body with its checksum appended. */
Bytes packet (char header, Bytes body)
{
    // The header is part of the checksum, so the sum is taken after the body has been joined to
    // it.
    Bytes bytes { (std::uint8_t) header };
    bytes.insert (bytes.end(), body.begin(), body.end());
    std::uint8_t sum = 0;

    for (auto b : bytes)
        sum ^= b;

    bytes.push_back (sum);
    return bytes;
}

// Writes each value high byte first. The change to unsigned comes before the shift, so negative
// values split cleanly: -10000 is 0xD8F0 and goes out as D8, F0. With header, spare byte and
// checksum the packet is 11 bytes long.
Bytes quaternionPacket (std::array<std::int16_t, 4> values)
{
    Bytes body;

    for (auto v : values)
    {
        body.push_back ((std::uint8_t) ((std::uint16_t) v >> 8));
        body.push_back ((std::uint8_t) v);
    }

    body.push_back (0); // not read
    return packet ('Q', body);
}

// Copies the values out during the callback, four for a quaternion and nine for sensor data, so
// the checks do not depend on the decoder's pointers later.
struct Recorder final : public ImuBoardDecoder::Listener
{
    void quaternionReceived (const float* q) override { quaternions.push_back ({ q[0], q[1], q[2], q[3] }); }
    void sensorDataReceived (const float* v) override
    {
        std::array<float, 9> values {};
        std::copy (v, v + 9, values.begin());
        sensorData.push_back (values);
    }

    std::vector<std::array<float, 4>> quaternions;
    std::vector<std::array<float, 9>> sensorData;
};

class ImuBoardDecoderTest : public ::testing::Test
{
protected:
    ImuBoardDecoderTest() { decoder.addListener (&recorder); }
    // The recorder is declared after the decoder and destroyed first, so it is taken off the list
    // while both still exist.
    ~ImuBoardDecoderTest() override { decoder.removeListener (&recorder); }

    void feed (const Bytes& bytes)
    {
        for (auto b : bytes)
            decoder.processByte (b);
    }

    // Counts callbacks, so a battery packet, which has none, leaves it unchanged.
    int packets() const { return (int) (recorder.quaternions.size() + recorder.sensorData.size()); }

    ImuBoardDecoder decoder;
    Recorder recorder;
};
} // namespace

TEST_F (ImuBoardDecoderTest, QuaternionPacketGivesValuesOverTenThousandAndRealigns)
{
    // 0x2710 is 10000, which becomes 1.0.
    const Bytes bytes { 'Q', 0x27, 0x10, 0, 0, 0, 0, 0, 0, 0, 'Q' ^ 0x27 ^ 0x10 };
    feed (Bytes (bytes.begin(), bytes.end() - 1));
    EXPECT_EQ (packets(), 0) << "nothing before the checksum byte";

    decoder.processByte (bytes.back());

    ASSERT_EQ (recorder.quaternions.size(), 1u);
    EXPECT_EQ (recorder.quaternions[0], (std::array<float, 4> { 1.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_TRUE (decoder.isAligned());

    // Values beyond one are passed on unclamped: 32767 gives 3.2767.
    feed (quaternionPacket ({ -10000, 5000, -1, 32767 }));

    ASSERT_EQ (recorder.quaternions.size(), 2u);
    EXPECT_EQ (recorder.quaternions[1], (std::array<float, 4> { -1.0f, 0.5f, -0.0001f, 3.2767f }));
}

// The bytes are signed 16-bit values, high byte first: 0xFF38 is -200 and gives -20.0 at a tenth,
// 0x03E8 is 1000 and gives 1.0 at a thousandth. The decoder also keeps the last values for
// getSensorValues.
TEST_F (ImuBoardDecoderTest, SensorPacketScalesFirstThreeByATenthAndTheRestByAThousandth)
{
    Bytes body { 0xFF, 0x38, 0x00, 0x01, 0x80, 0x00 };                            // -200, 1, -32768
    const Bytes lastSix { 0x03, 0xE8, 0xFC, 0x18, 0, 0, 0, 2, 0x7F, 0xFF, 0, 0 }; // 1000, -1000, 0, 2, 32767, 0
    body.insert (body.end(), lastSix.begin(), lastSix.end());
    body.push_back (0x55); // not read

    feed (packet ('S', body));

    ASSERT_EQ (recorder.sensorData.size(), 1u);
    const auto& v = recorder.sensorData[0];
    EXPECT_FLOAT_EQ (v[0], -20.0f);
    EXPECT_FLOAT_EQ (v[1], 0.1f);
    EXPECT_FLOAT_EQ (v[2], -3276.8f);
    EXPECT_FLOAT_EQ (v[3], 1.0f);
    EXPECT_FLOAT_EQ (v[4], -1.0f);
    EXPECT_FLOAT_EQ (v[5], 0.0f);
    EXPECT_FLOAT_EQ (v[6], 0.002f);
    EXPECT_FLOAT_EQ (v[7], 32.767f);
    EXPECT_FLOAT_EQ (v[8], 0.0f);
    EXPECT_EQ (decoder.getSensorValues(), v);
}

TEST_F (ImuBoardDecoderTest, BatteryPacketIsConsumedSilently)
{
    feed (packet ('B', { 0x12, 0x34 }));
    EXPECT_EQ (packets(), 0);
    EXPECT_TRUE (decoder.isAligned());

    // Consumed: the next packet is read from its own first byte.
    feed (quaternionPacket ({ 10000, 0, 0, 0 }));
    EXPECT_EQ (recorder.quaternions.size(), 1u);
}

// One flipped bit in the checksum is enough to drop a packet. The 21 bytes of waiting are the
// length of a sensor packet, 1 + 19 + 1, and two quaternion packets make 2 * 11 = 22.
TEST_F (ImuBoardDecoderTest, DamagedPacketIsDroppedAndTheNextGoodOneFoundBySliding)
{
    auto damaged = quaternionPacket ({ 1234, 0, 0, 0 });
    damaged.back() ^= 0x01;
    const auto good = quaternionPacket ({ 7071, 7071, 0, 0 });

    feed (damaged);
    EXPECT_EQ (packets(), 0);

    // While at most 21 bytes have come the decoder waits for a packet at the damaged one's start;
    // the good packet's last byte is the 22nd, with which it slides.
    feed (Bytes (good.begin(), good.end() - 1));
    EXPECT_EQ (packets(), 0);
    EXPECT_TRUE (decoder.isAligned());

    decoder.processByte (good.back());

    ASSERT_EQ (recorder.quaternions.size(), 1u);
    EXPECT_EQ (recorder.quaternions[0], (std::array<float, 4> { 0.7071f, 0.7071f, 0.0f, 0.0f }));
    EXPECT_TRUE (decoder.isAligned());
}

TEST_F (ImuBoardDecoderTest, FindsPacketsInAStreamAfterJunk)
{
    // Ten bytes of 0x51 XOR to 0, but the eleventh, in the checksum's place, is 0x51.
    Bytes stream (40, 0x51); // 'Q' everywhere, but an odd count of them never checks out
    const auto sensor = packet ('S', Bytes (19, 0x01));
    stream.insert (stream.end(), sensor.begin(), sensor.end());
    const auto q = quaternionPacket ({ 0, 0, 10000, 0 });
    stream.insert (stream.end(), q.begin(), q.end());

    feed (stream);

    EXPECT_EQ (recorder.sensorData.size(), 1u);
    ASSERT_EQ (recorder.quaternions.size(), 1u);
    EXPECT_EQ (recorder.quaternions[0][2], 1.0f);
}

// The checksum takes the newest bytes: 0x02 ^ 0x04 is 0x06, and with 0x01 it is 0x07. The zeros
// fed afterwards are no header, so no packet is reported.
TEST_F (ImuBoardDecoderTest, ChecksumOfLastBytesCountsBackAcrossTheWrap)
{
    feed ({ 0x01, 0x02, 0x04 });
    EXPECT_EQ (decoder.checksumOfLastBytes (2), 0x06);
    EXPECT_EQ (decoder.checksumOfLastBytes (3), 0x07);

    // Sliding through more than the ring holds: the indexes wrap, nothing breaks.
    feed (Bytes (300, 0x00));
    feed ({ 0x10, 0x20 });
    EXPECT_EQ (decoder.checksumOfLastBytes (2), 0x30);
    EXPECT_EQ (packets(), 0);
}

// The first quaternion takes places 250 to 260 of a ring of 256 and is lost; the second starts at
// 261, which is place 5, and is read.
TEST_F (ImuBoardDecoderTest, PacketAcrossTheRingsWrapIsNotRecognised)
{
    // 250 bytes of sliding leave 6 before the wrap: a quaternion started there ends past it.
    feed (Bytes (250, 0x00));
    const auto q = quaternionPacket ({ 10000, 0, 0, 0 });
    feed (q);
    EXPECT_EQ (packets(), 0);

    // The one after it lies wholly past the wrap.
    feed (q);
    EXPECT_EQ (packets(), 1);
}

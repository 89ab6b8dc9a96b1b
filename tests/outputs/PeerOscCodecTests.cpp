/*
 * Holds the simulated peers' OSC and SLIP codec to fixed byte sequences, in both directions.
 * Messages are encoded and compared byte for byte, then the same bytes are decoded and their
 * arguments read back; damaged input has to give an invalid message. SLIP payloads are framed in
 * one call and read back by a stateful reader that hands each complete frame to a callback.
 */
#include "support/PeerOscCodec.h"

#include <gtest/gtest.h>

// The simulated peers' own codec must itself speak the standard: the example
// message of the OSC 1.0 specification, byte for byte.
TEST (PeerOscCodec, WritesAndReadsTheStandardsExampleMessage)
{
    const std::vector<std::uint8_t> example { 0x2f, 0x66, 0x6f, 0x6f, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x69,
                                              0x69, 0x73, 0x66, 0x66, 0x00, 0x00, 0x00, 0x00, 0x03, 0xe8,
                                              0xff, 0xff, 0xff, 0xff, 0x68, 0x65, 0x6c, 0x6c, 0x6f, 0x00,
                                              0x00, 0x00, 0x3f, 0x9d, 0xf3, 0xb6, 0x40, 0xb5, 0xb2, 0x2d };
    // The 40 bytes are 8 for the padded address, 8 for the type tags ",iisff", 4 for each integer
    // and float, and 8 for "hello" with its three nulls.
    OscMessage message ("/foo");
    message.addInt32 (1000);
    message.addInt32 (-1);
    message.addString ("hello");
    message.addFloat32 (1.234f);
    message.addFloat32 (5.678f);
    EXPECT_EQ (PeerOscCodec::encode (message), example);

    const auto read = PeerOscCodec::decode (example.data(), example.size());
    ASSERT_EQ (read.getNumArguments(), 5);
    EXPECT_EQ (read.getAddress(), "/foo");
    EXPECT_EQ (read.getArgument (1).getInt32(), -1);
    EXPECT_EQ (read.getArgument (2).getString(), "hello");
    EXPECT_EQ (read.getArgument (4).getFloat32(), 5.678f);

    // One byte short, or a type it does not know: nothing.
    EXPECT_FALSE (PeerOscCodec::decode (example.data(), example.size() - 1).isValid());
    auto unknown = example;
    // Byte 13 is the last f of the type tags: the comma sits at 8, followed by i, i, s, f, f.
    unknown[13] = 'x';
    EXPECT_FALSE (PeerOscCodec::decode (unknown.data(), unknown.size()).isValid());
}

TEST (PeerOscCodec, SlipFramesEscapeEndAndEscapeAndSurviveAnyChunking)
{
    const std::vector<std::uint8_t> payload { 0x01, 0xc0, 0xdb, 0x02 };
    const auto frame = PeerOscCodec::slipFrame (payload);
    EXPECT_EQ (frame, (std::vector<std::uint8_t> { 0x01, 0xdb, 0xdc, 0xdb, 0xdd, 0x02, 0xc0 }));

    std::vector<std::vector<std::uint8_t>> frames;
    PeerOscCodec::SlipReader reader ([&] (const std::vector<std::uint8_t>& f) { frames.push_back (f); });
    const std::uint8_t leadingEnd = 0xc0;
    reader.feed (&leadingEnd, 1); // an empty frame is skipped

    // One byte per call splits both escape pairs, so the reader must remember a pending 0xdb
    // between calls.
    for (const auto b : frame)
        reader.feed (&b, 1);

    // Only 0xdc or 0xdd may follow 0xdb. The 0x41 spoils this frame, and its closing 0xc0 lets the
    // good frame behind it through, hence two frames in all.
    const std::vector<std::uint8_t> badEscape { 0x05, 0xdb, 0x41, 0xc0 };
    reader.feed (badEscape.data(), badEscape.size());
    reader.feed (frame.data(), frame.size());

    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (frames[0], payload);
    EXPECT_EQ (frames[1], payload);
}

// The phone app's messages carry a time tag: eight bytes, big-endian, after the strings.
TEST (PeerOscCodec, WritesAndReadsATimeTag)
{
    const std::vector<std::uint8_t> bytes { '/',  'y',  'a',  'w',  0,    0,    0,    0,    ',',  't',  'f',  0,
                                            0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x3f, 0x80, 0x00, 0x00 };
    OscMessage message ("/yaw");
    OscArgument tag;
    tag.setTimeTag (0x0102030405060708ull);
    message.addArgument (tag);
    message.addFloat32 (1.0f);
    EXPECT_EQ (PeerOscCodec::encode (message), bytes);

    const auto read = PeerOscCodec::decode (bytes.data(), bytes.size());
    ASSERT_EQ (read.getNumArguments(), 2);
    EXPECT_TRUE (read.getArgument (0).isTimeTag());
    EXPECT_EQ (read.getArgument (0).getTimeTag(), 0x0102030405060708ull);
    // The tag occupies bytes 12 to 19, so 16 bytes hold only its first half.
    EXPECT_FALSE (PeerOscCodec::decode (bytes.data(), 16).isValid()) << "a time tag cut short";
}

/*
 * Checks SLIP encoding and decoding against literal byte streams and then against each other. The
 * decoder keeps its state between process calls and passes a frame to its callback once the
 * closing 0xc0 arrives; a damaged or overlong frame is dropped without a callback, and later
 * frames come through again.
 */
#include "outputs/SlipDecoder.h"
#include "outputs/SlipEncoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

struct FrameCollector
{
    // The callback captures this, so a collector has to stay where it was built. It copies the
    // bytes, so frames does not depend on the decoder's buffer.
    SlipDecoder decoder{[this] (const std::uint8_t* f, std::size_t n) { frames.emplace_back (f, f + n); }};
    std::vector<Bytes> frames;
};
} // namespace

TEST (Slip, EncodingEscapesEndAndEscAndEndsWithOneEnd)
{
    // Outside an escape 0xdc and 0xdd stand for themselves and pass unchanged; only 0xc0 and 0xdb
    // grow to two bytes.
    const Bytes data{0x01, 0xc0, 0x02, 0xdb, 0xdc, 0xdd};
    EXPECT_EQ (SlipEncoder::encode (data.data(), data.size()),
               (Bytes{0x01, 0xdb, 0xdc, 0x02, 0xdb, 0xdd, 0xdc, 0xdd, 0xc0}));
    EXPECT_EQ (SlipEncoder::encode (nullptr, 0), (Bytes{0xc0}));
}

TEST (Slip, DecodingDeliversEachWellFormedFrameOnce)
{
    const struct
    {
        const char* name;
        Bytes stream;
        std::vector<Bytes> frames;
    } cases[] = {
        {"plain frame", {1, 2, 0xc0}, {{1, 2}}},
        {"leading and doubled END ignored", {0xc0, 1, 0xc0, 0xc0, 2, 0xc0}, {{1}, {2}}},
        {"escapes", {0xdb, 0xdc, 0xdb, 0xdd, 0xc0}, {{0xc0, 0xdb}}},
        {"bad escape drops the frame", {1, 0xdb, 0x41, 2, 0xc0, 3, 0xc0}, {{3}}},
        {"escape before END drops the frame", {1, 0xdb, 0xc0, 3, 0xc0}, {{3}}},
        {"unfinished frame waits", {1, 2}, {}},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        FrameCollector whole;
        whole.decoder.process (c.stream.data(), c.stream.size());
        EXPECT_EQ (whole.frames, c.frames);

        FrameCollector byteByByte;
        // Single bytes put a call boundary inside each escape pair, and the result has to be the
        // same.
        for (auto b : c.stream)
            byteByByte.decoder.process (&b, 1);
        EXPECT_EQ (byteByByte.frames, c.frames);
    }
}

TEST (Slip, FramesTooLongForTheBufferAreLostAndReceptionResynchronises)
{
    Bytes longest (65533, 0x11);
    longest.push_back (0xc0);

    FrameCollector collector;
    collector.decoder.process (longest.data(), longest.size());
    ASSERT_EQ (collector.frames.size(), 1u);
    EXPECT_EQ (collector.frames[0].size(), 65533u);

    // One byte more: the buffer fills, and the rest of that chunk goes too.
    Bytes tooLong (65537, 0x22);
    // Bytes 0 to 65533 form a frame of 65534, one over the limit. The 5 between the two ENDs would
    // be a frame by itself, but it sits in the same chunk and is lost too.
    tooLong[65534] = 0xc0;
    tooLong[65535] = 5;
    tooLong[65536] = 0xc0;
    collector.frames.clear();
    collector.decoder.process (tooLong.data(), tooLong.size());
    EXPECT_TRUE (collector.frames.empty());

    const Bytes next{0xc0, 7, 0xc0};
    collector.decoder.process (next.data(), next.size());
    EXPECT_EQ (collector.frames, (std::vector<Bytes>{{7}}));
}

TEST (Slip, EncodedFramesDecodeToTheSameBytes)
{
    Bytes all;
    for (int i = 0; i < 256; ++i)
        all.push_back ((std::uint8_t) i);

    FrameCollector collector;
    // 0xc0 and 0xdb take two bytes each, so the 256 bytes become 259 with the closing END.
    const auto frame = SlipEncoder::encode (all.data(), all.size());
    collector.decoder.process (frame.data(), frame.size());
    EXPECT_EQ (collector.frames, (std::vector<Bytes>{all}));
}

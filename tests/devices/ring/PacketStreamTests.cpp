#include "devices/ring/Cobs.h"
#include "devices/ring/PacketStream.h"
#include "devices/ring/RingTestValues.h"

#include <gtest/gtest.h>

#include <random>

using Bytes = std::vector<std::uint8_t>;
using halo::PacketStream;
using State = PacketStream::TransmitState;

namespace
{
using namespace ring_test;

std::span<const std::byte> asBytes (const Bytes& b) { return std::as_bytes (std::span<const std::uint8_t> (b)); }

Bytes encodeFrame (const Bytes& message)
{
    Bytes frame (halo::cobs::encodedSize (message));
    EXPECT_EQ (halo::cobs::encode (message, frame.data()), frame.size());
    frame.push_back (0);
    return frame;
}

Bytes decodeFrame (Bytes frame)
{
    const auto size = halo::cobs::decode (frame, frame.data());
    frame.resize (size);
    return frame;
}

/** The link as the stream sees it: the chunks written, in order. */
struct RecordingLink final : public halo::ChunkWriter
{
    void writeChunk (const juce::Uuid& characteristic, std::span<const std::byte> chunk) override
    {
        EXPECT_EQ (characteristic, apiCharacteristic);
        const auto* data = reinterpret_cast<const std::uint8_t*> (chunk.data());
        chunks.emplace_back (data, data + chunk.size());
    }

    std::vector<size_t> sizes() const
    {
        std::vector<size_t> s;

        for (auto& c : chunks)
            s.push_back (c.size());

        return s;
    }

    std::vector<Bytes> chunks;
};

/** A header query as the ring's requests are made: type 1, no payload. */
halo::RingApi::Query request (std::uint8_t id) { return { 1, id, 0 }; }

} // namespace

//==============================================================================
TEST (Cobs, FramesOfTheRingsRequestsAndTheirDecoding)
{
    struct Case
    {
        const char* message;
        const char* frame; // with its delimiter
    };

    const Case cases[] = {
        { "01 02 00 00", "03 01 02 01 01 00" }, // battery request
        { "01 03 00 00", "03 01 03 01 01 00" }, // device-information request
        { "01 07 00 00", "03 01 07 01 01 00" }, // Set Forwards
        { "", "01 00" },
        { "00", "01 01 00" },
        { "11 22 33", "04 11 22 33 00" },
        { "11 00 00 22", "02 11 01 02 22 00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        EXPECT_EQ (encodeFrame (hex (c.message)), hex (c.frame));

        auto frame = hex (c.frame);
        frame.pop_back();
        EXPECT_EQ (decodeFrame (frame), hex (c.message));
    }
}

TEST (Cobs, LongRunsCloseTheirGroupWithCode255AndEveryMessageComesBack)
{
    // 254 non-zero bytes fill one group of code 255, after which the last (empty) group follows.
    Bytes run (254, 0x5a);
    const auto frame = encodeFrame (run);
    ASSERT_EQ (frame.size(), 257u);
    EXPECT_EQ (frame[0], 0xff);
    EXPECT_EQ (frame[255], 0x01);
    EXPECT_EQ (decodeFrame ({ frame.begin(), frame.end() - 1 }), run);

    std::mt19937 random (88);

    for (int length : { 0, 1, 2, 49, 253, 254, 255, 300, 508, 600 })
    {
        for (int zeros : { 0, 1, 5 })
        {
            Bytes message ((size_t) length);

            for (auto& b : message)
                b = (std::uint8_t) (1 + random() % 255);

            for (int z = 0; z < zeros && length > 0; ++z)
                message[random() % (size_t) length] = 0;

            const auto encoded = encodeFrame (message);
            EXPECT_EQ (std::count (encoded.begin(), encoded.end(), 0), 1) << length;
            EXPECT_EQ (decodeFrame ({ encoded.begin(), encoded.end() - 1 }), message) << length;
        }
    }
}

TEST (Cobs, DecodingStopsWhereTheFrameEnds)
{
    // A group longer than the bytes before the delimiter gives the bytes that are there.
    EXPECT_EQ (decodeFrame (hex ("05 11 22")), hex ("11 22"));
    EXPECT_EQ (decodeFrame (hex ("02 11 05 22")), hex ("11 00 22"));
    // A zero inside ends it.
    EXPECT_EQ (decodeFrame (hex ("03 11 00 22")), hex ("11"));
}

//==============================================================================
class PacketStreamTest : public ::testing::Test
{
protected:
    std::unique_ptr<PacketStream> makeStream (size_t chunkSize = 20)
    {
        return std::make_unique<PacketStream> (
            clock, apiCharacteristic, link,
            [this] (std::span<const std::byte> message)
            {
                const auto* d = reinterpret_cast<const std::uint8_t*> (message.data());
                messages.emplace_back (d, d + message.size());
            },
            chunkSize);
    }

    /** Sends n requests of one 6-byte frame each. */
    static void sendRequests (PacketStream& s, int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (s.sendQuery (request (2)));
    }

    ManualClock clock;
    RecordingLink link;
    std::vector<Bytes> messages;
};

TEST_F (PacketStreamTest, NotifiedBytesAreReassembledIntoMessagesHoweverTheyAreSplit)
{
    auto stream = makeStream();

    stream->receive (asBytes (hex ("03 01 02")));
    EXPECT_TRUE (messages.empty());
    stream->receive (asBytes (hex ("01 01 00")));
    EXPECT_EQ (messages, std::vector<Bytes> ({ hex ("01 02 00 00") }));

    // Two frames in one notification, then an empty frame, which gives nothing.
    messages.clear();
    stream->receive (asBytes (hex ("03 01 03 01 01 00 04 02 04 08 00")));
    stream->receive (asBytes (hex ("00")));
    EXPECT_EQ (messages, std::vector<Bytes> ({ hex ("01 03 00 00"), hex ("02 04 08") }));
    EXPECT_EQ (stream->getNumWaitingReceivedBytes(), 0u);
}

TEST_F (PacketStreamTest, NotifiedBytesThatDoNotFitAreDroppedWholeAndWhatWaitsStays)
{
    auto stream = makeStream();

    // 500 bytes of a frame whose delimiter has not come yet: room is left for 12 more.
    Bytes part (500, 0x01);
    part[0] = 0x02;
    stream->receive (asBytes (part));

    // Thirteen more of it do not fit: they are dropped, and the frame waits on.
    const Bytes thirteen (13, 0x01);
    stream->receive (asBytes (thirteen));
    EXPECT_TRUE (messages.empty());
    EXPECT_EQ (stream->getNumWaitingReceivedBytes(), 500u);

    // Twelve fit, and the delimiter completes the frame that waited.
    Bytes twelve (12, 0x01);
    twelve.back() = 0;
    stream->receive (asBytes (twelve));
    auto frame = part;
    frame.insert (frame.end(), twelve.begin(), twelve.end() - 1);
    EXPECT_EQ (messages, std::vector<Bytes> ({ decodeFrame (frame) }));
    EXPECT_EQ (stream->getNumWaitingReceivedBytes(), 0u);
}

TEST_F (PacketStreamTest, DroppedBytesThatEndTheWaitingFrameDropItAndTheNextFrameComesWhole)
{
    auto stream = makeStream();

    Bytes part (500, 0x01);
    part[0] = 0x02;
    stream->receive (asBytes (part));

    // The waiting frame's end and the start of the next frame, too many to fit: the
    // waiting frame can never be whole, so it goes, and the next one is read from its start.
    Bytes end (11, 0x01);
    end.push_back (0);
    end.insert (end.end(), { 0x03, 0x01, 0x02 });
    stream->receive (asBytes (end));
    EXPECT_TRUE (messages.empty());
    EXPECT_EQ (stream->getNumWaitingReceivedBytes(), 3u);

    stream->receive (asBytes (hex ("01 01 00")));
    EXPECT_EQ (messages, std::vector<Bytes> ({ hex ("01 02 00 00") }));

    // A ring filled with bytes that never end a frame does not stop the stream for good.
    messages.clear();
    stream->receive (asBytes (Bytes (512, 0x01)));
    stream->receive (asBytes (hex ("01 00 03 01 02")));
    stream->receive (asBytes (hex ("01 01 00")));
    EXPECT_EQ (messages, std::vector<Bytes> ({ hex ("01 02 00 00") }));
    EXPECT_EQ (stream->getNumWaitingReceivedBytes(), 0u);
}

TEST_F (PacketStreamTest, AMessageIsQueuedOnlyWhenItsFrameFitsBesideTheQueuedBytes)
{
    // Chunks of one byte keep nearly everything queued while eight are in flight.
    for (bool oneAcknowledged : { false, true })
    {
        SCOPED_TRACE (oneAcknowledged ? "461 bytes queued" : "462 bytes queued");
        link.chunks.clear();
        auto stream = makeStream (1);

        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE (stream->sendQueryWithPayload (request (8), litLeds));

        sendRequests (*stream, 9);
        ASSERT_EQ (stream->getNumQueuedBytes(), 8u * 51 + 9u * 6);

        if (oneAcknowledged)
            stream->writeFinished (true);

        ASSERT_EQ (stream->getNumQueuedBytes(), oneAcknowledged ? 461u : 462u);

        // A 49-byte message takes 51 bytes framed.
        EXPECT_EQ (stream->sendQueryWithPayload (request (8), litLeds), oneAcknowledged);
        EXPECT_EQ (stream->getNumQueuedBytes(), oneAcknowledged ? 512u : 462u);
    }
}

TEST_F (PacketStreamTest, AFrameGoesOutInChunksWithoutWaitingAndAcknowledgementsEmptyTheRing)
{
    auto stream = makeStream (20);
    ASSERT_TRUE (stream->sendQueryWithPayload (request (8), litLeds));

    EXPECT_EQ (link.sizes(), (std::vector<size_t> { 20, 20, 11 }));
    EXPECT_EQ (stream->getTransmitState(), State::Sending);

    Bytes written;

    for (auto& chunk : link.chunks)
        written.insert (written.end(), chunk.begin(), chunk.end());

    // The header says type 1, id 8 and 45 bytes of payload.
    EXPECT_EQ (written.size(), 51u);
    EXPECT_EQ (written.back(), 0);
    const auto decoded = decodeFrame ({ written.begin(), written.end() - 1 });
    ASSERT_EQ (decoded.size(), 49u);
    EXPECT_EQ (Bytes (decoded.begin(), decoded.begin() + 4), hex ("01 08 2d 00"));

    stream->writeFinished (true);
    stream->writeFinished (true);
    EXPECT_EQ (stream->getTransmitState(), State::Sending);
    stream->writeFinished (true);
    EXPECT_EQ (stream->getTransmitState(), State::Idle);
    EXPECT_EQ (stream->getNumQueuedBytes(), 0u);
    EXPECT_EQ (stream->getNumChunksInFlight(), 0u);
}

TEST_F (PacketStreamTest, ANinthUnacknowledgedMessageWaitsUntilOneIsAcknowledged)
{
    auto stream = makeStream();
    sendRequests (*stream, 8);
    EXPECT_EQ (link.chunks.size(), 8u);
    EXPECT_EQ (stream->getTransmitState(), State::Sending);

    sendRequests (*stream, 1);
    EXPECT_EQ (link.chunks.size(), 8u);
    EXPECT_EQ (stream->getTransmitState(), State::Paused);

    stream->writeFinished (true);
    ASSERT_EQ (link.chunks.size(), 9u);
    EXPECT_EQ (link.chunks[8], hex ("03 01 02 01 01 00"));
    EXPECT_EQ (stream->getTransmitState(), State::Sending);
    EXPECT_EQ (stream->getNumChunksInFlight(), 8u);
}

TEST_F (PacketStreamTest, FailedWritesLetTheirChunksGoSoTheStreamGoesOn)
{
    auto stream = makeStream();
    sendRequests (*stream, 12);
    ASSERT_EQ (link.chunks.size(), 8u);

    for (int i = 0; i < 8; ++i)
        stream->writeFinished (false);

    // The first failure lets the 24 bytes that waited go, cut to the chunk size as a stream of bytes.
    ASSERT_EQ (link.chunks.size(), 10u);
    EXPECT_EQ (link.chunks[8].size(), 20u);
    EXPECT_EQ (link.chunks[9].size(), 4u);
    EXPECT_EQ (stream->getNumChunksInFlight(), 2u);
    EXPECT_EQ (stream->getNumQueuedBytes(), 4u * 6);
    EXPECT_EQ (stream->getTransmitState(), State::Sending);
}

TEST_F (PacketStreamTest, AWriteNeverAnsweredIsGivenUpAndItsLateAnswerIsNotTakenForAnother)
{
    auto stream = makeStream();
    sendRequests (*stream, 9);
    ASSERT_EQ (stream->getTransmitState(), State::Paused);

    clock.advance (PacketStream::lostWriteTimeoutMs - 1);
    EXPECT_EQ (link.chunks.size(), 8u);

    clock.advance (1);
    EXPECT_EQ (link.chunks.size(), 9u);
    EXPECT_EQ (stream->getNumChunksInFlight(), 8u);
    EXPECT_EQ (stream->getNumUnansweredWrites(), 9u);

    // The answer for the chunk given up on comes after all: the eight in flight stay.
    stream->writeFinished (true);
    EXPECT_EQ (stream->getNumChunksInFlight(), 8u);

    for (int i = 0; i < 8; ++i)
        stream->writeFinished (true);

    EXPECT_EQ (stream->getTransmitState(), State::Idle);
    EXPECT_EQ (stream->getNumQueuedBytes(), 0u);
}

TEST_F (PacketStreamTest, ChunksAreNeverLongerThanALengthByteHolds)
{
    auto stream = makeStream (514);
    EXPECT_EQ (stream->getChunkSize(), PacketStream::maxChunkSize);

    // Eight short requests in flight, then six displays wait: 306 bytes, which go as 255 and 51.
    sendRequests (*stream, 8);

    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE (stream->sendQueryWithPayload (request (8), litLeds));

    ASSERT_EQ (link.chunks.size(), 8u);
    stream->writeFinished (true);
    stream->writeFinished (true);
    EXPECT_EQ (link.sizes(), (std::vector<size_t> { 6, 6, 6, 6, 6, 6, 6, 6, 255, 51 }));
}

TEST_F (PacketStreamTest, AStreamThatTakesOverFinishesTheFrameBegunAndDropsTheRest)
{
    auto old = makeStream (20);

    // Three displays: 20, 20, 11, 20, 20, 11, 20, 20 in flight, 11 bytes of the third and all of a fourth waiting.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (old->sendQueryWithPayload (request (8), litLeds));

    ASSERT_EQ (link.chunks.size(), 8u);
    link.chunks.clear();

    auto replacement = makeStream (100);
    replacement->takeOverFrom (*old);
    old = nullptr;

    // Only the rest of the third frame goes, so the ring never gets half a frame.
    ASSERT_EQ (link.sizes(), (std::vector<size_t> { 11 }));
    EXPECT_EQ (link.chunks[0].back(), 0);
    EXPECT_EQ (replacement->getNumQueuedBytes(), 11u);

    // The eight answers owed to the old stream's writes release nothing of the new one's.
    for (int i = 0; i < 8; ++i)
        replacement->writeFinished (true);

    EXPECT_EQ (replacement->getNumChunksInFlight(), 1u);
    replacement->writeFinished (true);
    EXPECT_EQ (replacement->getTransmitState(), State::Idle);

    ASSERT_TRUE (replacement->sendQueryWithPayload (request (8), litLeds));
    EXPECT_EQ (link.sizes(), (std::vector<size_t> { 11, 51 }));
}

#pragma once

#include "core/Clock.h"
#include "devices/ring/ChunkWriter.h"
#include "devices/ring/FrameReceiver.h"
#include "devices/ring/RingApi.h"

#include <mutex>

namespace halo
{
/**
    Ring API messages over one characteristic, both ways. Received bytes are
    reassembled into frames and decoded (FrameReceiver). Messages to send are
    framed into a transmit ring and written in chunks no longer than the link
    carries, at most 8 unacknowledged at a time; each acknowledged write lets
    the next chunk go.

    A write that fails lets its chunk go as an acknowledged one would; one that
    no answer comes for within lostWriteTimeoutMs is given up, and the answer
    that may still come for it later is not taken for a newer chunk's.

    Receiving belongs to one thread at a time and takes no lock; everything on
    the sending side runs under the stream's lock. Made and destroyed on the
    message thread, where its time-out runs.
*/
class PacketStream : private ClockTimer
{
public:
    static constexpr std::size_t transmitCapacity = 512;
    static constexpr std::size_t maxChunksInFlight = 8;
    /** A chunk's length is kept in one byte. */
    static constexpr std::size_t maxChunkSize = 255;
    static constexpr std::size_t defaultChunkSize = 20;
    static constexpr int lostWriteTimeoutMs = 2000;

    enum class TransmitState
    {
        Idle,
        Sending,
        Paused
    };

    /** Receives each decoded message; its bytes are valid only during the call. */
    using FrameCallback = std::function<void (std::span<const std::byte> message)>;

    /** A chunk size over maxChunkSize is cut to it, and one below 1 counts as 1. */
    PacketStream (Clock& clock, juce::Uuid characteristic, ChunkWriter& transport, FrameCallback onFrame,
                  std::size_t chunkSize = defaultChunkSize);
    ~PacketStream() override;

    const juce::Uuid& getCharacteristic() const noexcept { return characteristic; }

    //==============================================================================
    /** Queues a message of the header alone (payload size 0); false when it does not fit and was dropped. */
    bool sendQuery (RingApi::Query query);

    /** Queues the header (its payload size set to the payload's) and the payload as one message. */
    bool sendQueryWithPayload (RingApi::Query query, std::span<const std::byte> payload);

    /** The link acknowledged (true) or failed (false) the oldest chunk in flight. */
    void writeFinished (bool success);

    /** Writes made and not yet answered, including those given up on, whose answers may still come. */
    std::size_t getNumUnansweredWrites() const;

    /**
        Takes over from the stream this one replaces: the answers still owed
        to its writes, and the unsent rest of a frame it had begun to write,
        which goes first so that the peer never gets half a frame. What else
        waited in it is dropped.
    */
    void takeOverFrom (const PacketStream& previous);

    //==============================================================================
    /** Notified bytes; see FrameReceiver::receive. */
    void receive (std::span<const std::byte> bytes);

    //==============================================================================
    TransmitState getTransmitState() const;
    std::size_t getChunkSize() const noexcept { return chunkSize; }
    /** Encoded bytes waiting to be written or acknowledged. */
    std::size_t getNumQueuedBytes() const;
    std::size_t getNumChunksInFlight() const;
    std::size_t getNumWaitingReceivedBytes() const noexcept { return receiver.getNumWaitingBytes(); }

private:
    enum class EventType
    {
        SendRequested,
        InFlightFull,
        WriteAcknowledged
    };

    struct Event
    {
        EventType type;
        std::size_t n = 0;
    };

    bool queueMessage (std::span<const std::uint8_t> message);
    bool queueFrame (std::span<const std::uint8_t> frame);
    void raise (Event event);
    void handle (Event event);
    std::size_t getUnsentBytes() const noexcept;
    void transmitNextChunk();
    void release (std::size_t n);
    void timerCallback() override;

    const juce::Uuid characteristic;
    ChunkWriter& transport;
    FrameCallback onFrame;
    FrameReceiver receiver;

    mutable std::recursive_mutex lock;
    const std::size_t chunkSize;
    RingBuffer<maxChunksInFlight> inFlight;
    RingBuffer<transmitCapacity> transmit;
    TransmitState state = TransmitState::Idle;

    // Events raised while one is handled wait here, oldest first.
    std::array<Event, maxChunksInFlight> events {};
    std::size_t firstEvent = 0, numEvents = 0;
    bool handlingEvents = false;

    // Answers still to come for writes given up on, or made by a stream replaced by this one.
    std::size_t answersToIgnore = 0;

    JUCE_DECLARE_NON_COPYABLE (PacketStream)
};
} // namespace halo

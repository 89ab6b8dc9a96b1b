/*
 * Frames messages into a transmit queue and writes it out in chunks, driven by events and a
 * three-state machine. A queued frame raises SendRequested; handle() then has transmitNextChunk()
 * write a chunk, which raises the next SendRequested, until nothing is unsent or the flight is
 * full. Time-outs, and answers not owed to older writes, raise WriteAcknowledged, on which
 * release() drops the oldest chunk. Written bytes stay at the front of the transmit queue until
 * released, and the lengths in flight tell how many they are.
 */
#include "devices/ring/PacketStream.h"

#include "devices/ring/Cobs.h"

#include <algorithm>

namespace halo
{
namespace
{
std::size_t limitChunkSize (std::size_t size) noexcept
{
    // A size of 0 would write empty chunks without getting anywhere; one of 300 becomes 255, the
    // most the chunk buffer holds.
    return std::clamp<std::size_t> (size, 1, PacketStream::maxChunkSize);
}
} // namespace

PacketStream::PacketStream (Clock& clock, juce::Uuid characteristicToUse, ChunkWriter& transportToUse,
                            FrameCallback callback, std::size_t size)
    : ClockTimer (clock),
      characteristic (characteristicToUse),
      transport (transportToUse),
      onFrame (std::move (callback)),
      receiver (
          [this] (std::span<const std::uint8_t> message)
          {
              if (onFrame)
                  onFrame (std::as_bytes (message));
          }),
      chunkSize (limitChunkSize (size))
{
}

PacketStream::~PacketStream()
{
    stopTimer();

    const std::lock_guard guard (lock);
    transmit.clear();
    inFlight.clear();
    receiver.clear();
}

//==============================================================================
bool PacketStream::sendQuery (RingApi::Query query)
{
    query.payloadSize = 0;
    const auto header = query.toBytes();
    return queueMessage (header);
}

bool PacketStream::sendQueryWithPayload (RingApi::Query query, std::span<const std::byte> payload)
{
    std::array<std::uint8_t, transmitCapacity> message;

    // Only a first bound, which keeps the copy within the array: framing adds bytes, so
    // queueMessage can still refuse what passes here.
    if (payload.size() > message.size() - RingApi::headerSize || payload.size() > 0xffff)
        return false;

    query.payloadSize = (std::uint16_t) payload.size();
    const auto header = query.toBytes();
    std::copy (header.begin(), header.end(), message.begin());
    std::transform (payload.begin(), payload.end(), message.begin() + RingApi::headerSize,
                    [] (std::byte b) { return (std::uint8_t) b; });

    return queueMessage ({ message.data(), RingApi::headerSize + payload.size() });
}

bool PacketStream::queueMessage (std::span<const std::uint8_t> message)
{
    const std::lock_guard guard (lock);

    // The frame's true length, delimiter included: two bytes more than the message below 254 bytes.
    const auto frameSize = cobs::encodedSize (message) + 1;

    // Checked before encoding: free space is at most 512 bytes, the size of the local frame, so a
    // frame that passes fits it. The lock stays held until queueFrame has appended, so no other
    // sender can take the space in between.
    if (transmit.getFreeSpace() < frameSize)
        return false;

    std::array<std::uint8_t, transmitCapacity> frame;
    const auto encoded = cobs::encode (message, frame.data());
    frame[encoded] = 0;
    return queueFrame ({ frame.data(), encoded + 1 });
}

bool PacketStream::queueFrame (std::span<const std::uint8_t> frame)
{
    const std::lock_guard guard (lock);

    if (! transmit.append (frame))
        return false;

    raise ({ EventType::SendRequested });
    return true;
}

void PacketStream::takeOverFrom (const PacketStream& previous)
{
    std::array<std::uint8_t, transmitCapacity> rest;
    std::size_t restSize = 0, owed = 0;

    {
        const std::lock_guard guard (previous.lock);
        owed = previous.inFlight.size() + previous.answersToIgnore;

        const auto unsent = previous.getUnsentBytes();
        const auto firstUnsent = previous.transmit.size() - unsent;

        // Begun when the byte written last is not a frame's delimiter.
        if (unsent > 0 && firstUnsent > 0 && previous.transmit[firstUnsent - 1] != 0)
        {
            // With 8 chunks of 20 bytes in flight and a frame whose delimiter is at index 169,
            // byte 159 is not zero and bytes 160 to 169 are kept: 10 bytes, delimiter included.
            const auto end = previous.transmit.find (0, firstUnsent);
            restSize = std::min (end + 1, previous.transmit.size()) - firstUnsent;
            previous.transmit.copyOut (firstUnsent, restSize, rest.data());
        }
    }

    const std::lock_guard guard (lock);
    // Counted before the rest is written, so that an old write's answer is not taken for a new
    // one's. The rest is appended like any frame, so it goes first only if nothing has been queued
    // here yet.
    answersToIgnore += owed;

    if (restSize > 0)
        queueFrame ({ rest.data(), restSize });
}

void PacketStream::writeFinished (bool /*success*/)
{
    const std::lock_guard guard (lock);

    // Answers carry no chunk number and are matched by order. With one owed, the next answer
    // releases nothing and the one after it releases the oldest chunk in flight.
    if (answersToIgnore > 0)
    {
        --answersToIgnore;
        return;
    }

    // A failed chunk is let go as well: kept in flight, it would stop the stream once eight had failed.
    raise ({ EventType::WriteAcknowledged, 1 });
}

std::size_t PacketStream::getNumUnansweredWrites() const
{
    const std::lock_guard guard (lock);
    return inFlight.size() + answersToIgnore;
}

void PacketStream::timerCallback()
{
    const std::lock_guard guard (lock);

    if (inFlight.isEmpty())
    {
        stopTimer();
        return;
    }

    // The oldest chunk's answer is overdue: give it up, and let its answer pass should it come after all.
    ++answersToIgnore;
    raise ({ EventType::WriteAcknowledged, 1 });
}

//==============================================================================
void PacketStream::receive (std::span<const std::byte> bytes)
{
    receiver.receive ({ reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size() });
}

//==============================================================================
PacketStream::TransmitState PacketStream::getTransmitState() const
{
    const std::lock_guard guard (lock);
    return state;
}

std::size_t PacketStream::getNumQueuedBytes() const
{
    const std::lock_guard guard (lock);
    return transmit.size();
}

std::size_t PacketStream::getNumChunksInFlight() const
{
    const std::lock_guard guard (lock);
    return inFlight.size();
}

//==============================================================================
void PacketStream::raise (Event event)
{
    if (numEvents == events.size())
    {
        jassertfalse; // each event raises at most one more
        return;
    }

    // A nested raise only stores its event and the outermost call handles them in turn, so chunk
    // after chunk goes out without deepening the stack. The slots wrap: with firstEvent 6 and 3
    // waiting, the new event goes to (6 + 3) % 8 = 1.
    events[(firstEvent + numEvents) % events.size()] = event;
    ++numEvents;

    if (handlingEvents)
        return;

    handlingEvents = true;

    while (numEvents > 0)
    {
        const auto next = events[firstEvent];
        firstEvent = (firstEvent + 1) % events.size();
        --numEvents;
        handle (next);
    }

    handlingEvents = false;
}

void PacketStream::handle (Event event)
{
    switch (state)
    {
        case TransmitState::Idle:
            if (event.type == EventType::SendRequested)
            {
                state = TransmitState::Sending;
                transmitNextChunk();
            }
            break;

        case TransmitState::Sending:
            if (event.type == EventType::SendRequested)
            {
                if (getUnsentBytes() > 0)
                    transmitNextChunk();
            }
            else if (event.type == EventType::InFlightFull)
            {
                state = TransmitState::Paused;
            }
            else
            {
                // Only WriteAcknowledged gets here. For 50 bytes sent as 20, 20 and 10, the first
                // answer covers 20 of 50 and the state stays Sending; the last covers the 10 still
                // queued and the stream goes Idle.
                std::size_t acknowledged = 0;

                for (std::size_t i = 0; i < std::min (event.n, inFlight.size()); ++i)
                    acknowledged += inFlight[i];

                if (acknowledged == transmit.size())
                {
                    release (event.n);
                    state = TransmitState::Idle;
                }
                else if (! inFlight.isEmpty())
                {
                    release (event.n);
                }
                else
                {
                    // Bytes wait but nothing is in flight, so no answer would come to move them
                    // on: writing starts again here.
                    release (event.n);
                    transmitNextChunk();
                }
            }
            break;

        case TransmitState::Paused:
            if (event.type == EventType::WriteAcknowledged)
            {
                // One answer frees one place. With plenty queued, one chunk goes out, and the
                // SendRequested it raises finds 8 in flight again and leads back to Paused.
                state = TransmitState::Sending;
                release (event.n);
                transmitNextChunk();
            }
            break;
    }
}

std::size_t PacketStream::getUnsentBytes() const noexcept
{
    std::size_t sent = 0;

    for (std::size_t i = 0; i < inFlight.size(); ++i)
        sent += inFlight[i];

    return transmit.size() - sent;
}

void PacketStream::transmitNextChunk()
{
    const auto unsent = getUnsentBytes();

    if (unsent == 0)
        return;

    if (inFlight.size() == maxChunksInFlight)
    {
        raise ({ EventType::InFlightFull });
        return;
    }

    const auto length = std::min (chunkSize, unsent);
    std::array<std::uint8_t, maxChunkSize> chunk;
    transmit.copyOut (transmit.size() - unsent, length, chunk.data());

    // Started for the first chunk only: restarting it with each write would put off the oldest
    // chunk's time-out.
    if (inFlight.isEmpty())
        startTimer (lostWriteTimeoutMs);

    // Pushed before the write, so that an answer given from inside writeChunk finds its chunk in
    // flight.
    inFlight.push ((std::uint8_t) length);
    transport.writeChunk (characteristic, std::as_bytes (std::span<const std::uint8_t> (chunk.data(), length)));

    raise ({ EventType::SendRequested });
}

void PacketStream::release (std::size_t n)
{
    std::size_t bytes = 0;

    for (std::size_t i = 0; i < n && ! inFlight.isEmpty(); ++i)
    {
        bytes += inFlight[0];
        inFlight.eraseFromStart (1);
    }

    // The bytes go together with their lengths; otherwise getUnsentBytes() would count written
    // bytes as unsent and they would be written twice.
    transmit.eraseFromStart (bytes);

    // The time-out measures how long the oldest chunk has gone unanswered.
    if (inFlight.isEmpty())
        stopTimer();
    else
        startTimer (lostWriteTimeoutMs);
}
} // namespace halo

#pragma once

#include "sensorlink/dispatcher.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace sensorlib
{
/**
    The stream decoder of one connection: frames received bytes into lines,
    removes the escapes of the binary form, decodes each line into a data
    message, a command response or a block of multiplexed data, counts it,
    and queues what it made on its dispatcher. It never calls a callback.
*/
class Receiver
{
public:
    static constexpr std::size_t lineCapacity = 4096;

    /** Feeds a chunk of received bytes; the caller holds the receiver lock. */
    void processBytes (const std::uint8_t* bytes, std::uint64_t count);

    Dispatcher& getDispatcher() noexcept { return dispatcher; }
    Statistics& getStatistics() noexcept { return statistics; }

private:
    Dispatcher dispatcher;
    std::array<std::uint8_t, lineCapacity> line {};
    std::size_t lineLength = 0;
    Statistics statistics;

    void completeLine();
    void fail (ReceiveError error);
    void queue (DispatchItem item);
};

/** A receiver with its lock, shared by the transport's thread, the statistics thread and the connection. */
struct ReceiverCell
{
    std::mutex lock;
    Receiver receiver;
};

/** Removes the escapes of a line in place (0xDB 0xDC is a line feed, 0xDB 0xDD is 0xDB); its new length, or nothing
 * for a bad escape. */
std::optional<std::size_t> removeEscapes (std::uint8_t* bytes, std::size_t length) noexcept;

/** Decodes one data line (escapes removed) into the item of its type, or the reason it gives none. */
DispatchItem decodeDataLine (std::span<const std::uint8_t> line) noexcept;
} // namespace sensorlib

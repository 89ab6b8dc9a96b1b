#pragma once

#include "sensorlink/dispatcher.h"
#include "sensorlink/thread_priority.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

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

    /** What processBytesUntilData() took of a chunk, and the data message it stopped after. */
    struct Taken
    {
        std::size_t bytes = 0;
        std::optional<DispatchItem> data;
    };

    /**
        Feeds bytes as processBytes() does, but when the dispatcher leaves data
        messages to the receiving thread, stops after the first line that
        decoded into one and hands that message back, for the caller to
        deliver once it has let go of the receiver lock. The caller holds the
        lock and feeds the rest of the chunk next.
    */
    Taken processBytesUntilData (const std::uint8_t* bytes, std::size_t count);

    /**
        Ends the line in progress at the end of a datagram, whose lines are its
        own: a last line without its line feed is decoded as if it had one. Of
        a datagram cut short (longer than what one read takes), the rest is
        lost, and with it the line in progress: counted as a line too long.
        Returns the data message it decoded when the dispatcher leaves data
        messages to the receiving thread, for the caller to deliver once it
        has let go of the receiver lock; the caller holds the lock.
    */
    std::optional<DispatchItem> endDatagram (bool cut);

    Dispatcher& getDispatcher() noexcept { return dispatcher; }

    /** The totals so far (no timestamp or rates), read from any thread without the receiver lock. */
    Statistics getStatistics() const noexcept;

private:
    Dispatcher dispatcher;
    std::array<std::uint8_t, lineCapacity> line {};
    std::size_t lineLength = 0;
    // Written by the feeding thread alone, read by the statistics thread without taking the receiver lock.
    std::atomic<std::uint64_t> dataTotal { 0 }, messageTotal { 0 }, errorTotal { 0 };
    bool holdingData = false; // while processBytesUntilData() runs for a receiving thread that delivers
    std::optional<DispatchItem> heldData;

    std::size_t consume (const std::uint8_t* bytes, std::size_t count);
    void completeLine();
    void fail (ReceiveError error);
    void queue (DispatchItem item);
};

/**
    A receiver with its lock, shared by the transport's thread, the statistics
    thread and the connection. Only a thread that feeds bytes takes the lock:
    the dispatcher and the totals are safe to use without it, so that a
    receive thread never waits for an ordinary thread.
*/
struct ReceiverCell
{
    PriorityInheritingMutex lock;
    Receiver receiver;

    // The round-robin real-time priority the transport's thread asks for when it starts; 0 for none.
    std::atomic<int> receiveThreadPriority { 0 };
};

/** Removes the escapes of a line in place (0xDB 0xDC is a line feed, 0xDB 0xDD is 0xDB); its new length, or nothing
 * for a bad escape. */
std::optional<std::size_t> removeEscapes (std::uint8_t* bytes, std::size_t length) noexcept;

/** Decodes one data line (escapes removed) into the item of its type, or the reason it gives none. */
DispatchItem decodeDataLine (std::span<const std::uint8_t> line) noexcept;
} // namespace sensorlib

/*
 * Turns received bytes into typed messages. Both feeding calls run through consume(), which
 * gathers bytes in the line buffer up to a line feed; completeLine() then sorts the line by its
 * first byte and hands the result to queue(), or an error to fail(). Those two update the counters
 * and pass items to the dispatcher, except for a data message held back for the feeding caller. A
 * line may span several calls, since its buffer and length stay in the object between them.
 */
#include "sensorlink/receiver.h"

#include <algorithm>
#include <cstring>

namespace sensorlib
{
// Writing never overtakes reading, so one buffer serves for both: 41 DB DC 42 becomes 41 0A 42,
// with length 3. A refused line may already be partly rewritten.
std::optional<std::size_t> removeEscapes (std::uint8_t* bytes, std::size_t length) noexcept
{
    std::size_t write = 0;

    for (std::size_t read = 0; read < length; ++read)
    {
        if (bytes[read] != 0xDB)
        {
            bytes[write++] = bytes[read];
            continue;
        }

        if (read + 1 >= length)
            return std::nullopt;

        const auto next = bytes[++read];

        if (next == 0xDC)
            bytes[write++] = 0x0A;
        else if (next == 0xDD)
            bytes[write++] = 0xDB;
        else
            return std::nullopt;
    }

    return write;
}

namespace
{
// Walks the types of DataMessageRecords at compile time, one instantiation per type, and parses
// with the first whose text or binary identifier equals the first byte. It reads line[0]
// unchecked, so the line must not be empty.
template <std::size_t I = 0>
DispatchItem decodeAs (std::span<const std::uint8_t> line) noexcept
{
    if constexpr (I == std::tuple_size_v<DataMessageRecords>)
    {
        return ReceiveError::InvalidIdentifier;
    }
    else
    {
        using Record = std::tuple_element_t<I, DataMessageRecords>;
        constexpr auto text = static_cast<std::uint8_t> (MessageTraits<Record>::identifier);

        if (line[0] != text && line[0] != binaryIdentifier (MessageTraits<Record>::identifier))
            return decodeAs<I + 1> (line);

        auto result = parseDataMessage<Record> (line);

        if (auto* error = std::get_if<ReceiveError> (&result))
            return *error;

        return std::get<Record> (result);
    }
}
} // namespace

DispatchItem decodeDataLine (std::span<const std::uint8_t> line) noexcept
{
    if (line.empty())
        return ReceiveError::InvalidIdentifier;

    return decodeAs (line);
}

Statistics Receiver::getStatistics() const noexcept
{
    // The three loads are separate, so a line decoded meanwhile can show in one total and not yet
    // in another.
    Statistics totals;
    totals.dataTotal = dataTotal.load (std::memory_order_relaxed);
    totals.messageTotal = messageTotal.load (std::memory_order_relaxed);
    totals.errorTotal = errorTotal.load (std::memory_order_relaxed);
    return totals;
}

void Receiver::processBytes (const std::uint8_t* bytes, std::uint64_t count)
{
    dataTotal.fetch_add (count, std::memory_order_relaxed);
    consume (bytes, static_cast<std::size_t> (count));
}

Receiver::Taken Receiver::processBytesUntilData (const std::uint8_t* bytes, std::size_t count)
{
    // Set for this call alone, so that queue() holds a data message back here but not under
    // processBytes().
    holdingData = dispatcher.isDataDeliveredOnReceivingThread();
    Taken taken;
    taken.bytes = consume (bytes, count);
    taken.data.swap (heldData);
    holdingData = false;
    // Counts only the bytes taken: the caller feeds the rest again, and counting the whole chunk
    // would count those twice.
    dataTotal.fetch_add (taken.bytes, std::memory_order_relaxed);
    return taken;
}

std::optional<DispatchItem> Receiver::endDatagram (bool cut)
{
    holdingData = dispatcher.isDataDeliveredOnReceivingThread();

    // A line of lineCapacity - 1 bytes without its line feed is refused here just as consume()
    // refuses it on the next byte.
    if (cut || lineLength >= lineCapacity - 1)
    {
        lineLength = 0;
        fail (ReceiveError::LineTooLong);
    }
    else if (lineLength > 0)
    {
        line[lineLength++] = 0x0A;
        completeLine();
        lineLength = 0;
    }

    holdingData = false;
    std::optional<DispatchItem> data;
    data.swap (heldData);
    return data;
}

std::size_t Receiver::consume (const std::uint8_t* bytes, std::size_t count)
{
    std::size_t i = 0;

    // A line at a time rather than a byte at a time: the line feed is looked for, and what comes before it copied,
    // in one go.
    while (i < count)
    {
        // With 4000 bytes held, 95 more fit (4096 - 1 - 4000). At 4095 the room is 0 and the next
        // byte goes to the overflow branch.
        const auto room = lineCapacity - 1 - lineLength; // bytes a line still takes, its line feed among them
        const auto available = std::min (count - i, room);
        const auto* lineFeed = static_cast<const std::uint8_t*> (std::memchr (bytes + i, 0x0A, available));
        const auto taken = lineFeed != nullptr ? (std::size_t) (lineFeed - (bytes + i)) + 1 : available;

        std::memcpy (line.data() + lineLength, bytes + i, taken);
        lineLength += taken;
        i += taken;

        if (lineFeed != nullptr)
        {
            completeLine();
            lineLength = 0;

            if (heldData)
                return i;
        }
        else if (i < count)
        {
            // The next byte would fill the line: the line is lost, and with it that byte, a line feed or not.
            ++i;
            lineLength = 0;
            fail (ReceiveError::LineTooLong);
        }
    }

    return count;
}

void Receiver::completeLine()
{
    const auto n = lineLength;

    if (line[0] == '^')
    {
        // Three bytes are the least: the caret, the byte after it and the line feed, which stays
        // in the block's data.
        if (n < 3)
            return fail (ReceiveError::MuxLineTooShort);

        queue (MuxData { line[1], std::vector<std::uint8_t> (line.begin() + 2, line.begin() + static_cast<long> (n)) });
        return;
    }

    if (line[0] == '{')
    {
        auto result = parseCommandMessage (std::span<const std::uint8_t> (line.data(), n));

        if (auto* error = std::get_if<ReceiveError> (&result))
            return fail (*error);

        queue (std::move (std::get<CommandMessage> (result)));
        return;
    }

    // Escapes are removed only after framing: a 0x0A restored any earlier would have split the
    // line.
    const auto m = removeEscapes (line.data(), n);

    if (! m)
        return fail (ReceiveError::InvalidEscape);

    auto item = decodeDataLine (std::span<const std::uint8_t> (line.data(), *m));

    if (auto* error = std::get_if<ReceiveError> (&item))
        return fail (*error);

    queue (std::move (item));
}

void Receiver::fail (ReceiveError error)
{
    errorTotal.fetch_add (1, std::memory_order_relaxed);
    dispatcher.send (error);
}

void Receiver::queue (DispatchItem item)
{
    messageTotal.fetch_add (1, std::memory_order_relaxed);

    // At most one item is held, since consume() returns right after the line that filled heldData.
    if (holdingData && Dispatcher::isDataMessage (item))
        heldData.emplace (std::move (item));
    else
        dispatcher.send (std::move (item));
}
} // namespace sensorlib

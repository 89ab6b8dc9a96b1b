// Fuzz target for what the ring's link reads from the bytes a ring (or
// anything claiming to be one) notifies: the bytes are cut into
// notifications as the first input byte says, reassembled into COBS frames
// and decoded, and every message goes through every payload reader. No
// reader may read past what is there, no message may be empty or longer than
// the bytes that came, and a message framed by the encoder must come back
// unchanged.

#include "devices/ring/Cobs.h"
#include "devices/ring/FrameReceiver.h"
#include "devices/ring/RingApi.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
void readAll (std::span<const std::uint8_t> message)
{
    using namespace halo::RingApi;

    const auto header = Query::fromBytes (message);

    if (header.has_value() != (message.size() >= headerSize))
        std::abort();

    if (! header.has_value())
        return;

    const auto payload = std::as_bytes (message.subspan (headerSize));

    // A record of the right size may still be refused: one holding a float that is no number.
    if (const auto record = readDataStream (payload);
        payload.size() < DataStreamRecord::size
            ? record.has_value()
            : record.has_value() && ! (std::isfinite (record->roll) && std::isfinite (record->pitch) &&
                                       std::isfinite (record->yaw) && std::isfinite (record->tapValue)))
        std::abort();

    if (const auto record = readBattery (payload); payload.size() < BatteryRecord::size
                                                       ? record.has_value()
                                                       : record.has_value() && ! std::isfinite (record->percentage))
        std::abort();

    if (readDeviceInformation (payload).has_value() != (payload.size() >= DeviceInformationRecord::size))
        std::abort();

    if (readButton (payload).has_value() != (payload.size() >= ButtonRecord::size))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const std::size_t piece = 1 + data[0] % 64;
    const std::span<const std::uint8_t> bytes (data + 1, size - 1);

    std::size_t received = 0, decoded = 0;
    halo::FrameReceiver receiver (
        [&] (std::span<const std::uint8_t> message)
        {
            if (message.empty() || message.size() > halo::FrameReceiver::capacity)
                std::abort();

            decoded += message.size();
            readAll (message);
        });

    for (std::size_t start = 0; start < bytes.size(); start += piece)
    {
        const auto chunk = bytes.subspan (start, std::min (piece, bytes.size() - start));
        received += chunk.size();
        receiver.receive (chunk);

        if (receiver.getNumWaitingBytes() > halo::FrameReceiver::capacity)
            std::abort();
    }

    // Each message decodes to fewer bytes than its frame.
    if (decoded > received)
        std::abort();

    // The same bytes as one message, framed: they come back whole when the frame fits the ring.
    std::vector<std::uint8_t> frame (halo::cobs::encodedSize (bytes) + 1);
    const auto encoded = halo::cobs::encode (bytes, frame.data());

    if (encoded + 1 != frame.size())
        std::abort();

    frame.back() = 0;

    for (std::size_t i = 0; i < encoded; ++i)
        if (frame[i] == 0)
            std::abort();

    std::vector<std::uint8_t> back;
    halo::FrameReceiver roundTrip ([&] (std::span<const std::uint8_t> message)
                                   { back.assign (message.begin(), message.end()); });
    roundTrip.receive (frame);

    if (frame.size() <= halo::FrameReceiver::capacity && ! bytes.empty() &&
        ! std::equal (back.begin(), back.end(), bytes.begin(), bytes.end()))
        std::abort();

    return 0;
}

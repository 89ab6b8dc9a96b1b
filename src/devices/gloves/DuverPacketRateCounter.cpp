#include "devices/gloves/DuverPacketRateCounter.h"

#include <cstdlib>

namespace DuverHelpers
{
void PacketRateCounter::addPacket (std::uint64_t value) noexcept
{
    values[(size_t) writeIndex] = value;
    writeIndex = (writeIndex + 1) % capacity;

    if (numStored < capacity)
        ++numStored;

    const auto expected = lastValue == 0 ? value : lastValue + 1;
    lastValue = value;

    // The difference taken as a 32-bit integer, whichever way it goes.
    const auto difference = (std::int32_t) (std::uint32_t) (expected - value);
    gapTotal.fetch_add (difference == INT32_MIN ? INT32_MAX : std::abs (difference));
}
} // namespace DuverHelpers

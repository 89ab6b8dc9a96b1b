#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace DuverHelpers
{
/**
    Counts gaps in the sequence of the time tags a glove's bundles carry: a
    tag one above the last is no gap. Written by the receiving thread only;
    the gap total may be read from any thread.
*/
class PacketRateCounter
{
public:
    static constexpr int capacity = 512;

    void addPacket (std::uint64_t value) noexcept;

    int getGapTotal() const noexcept { return gapTotal.load(); }
    int getNumStored() const noexcept { return numStored.load(); }
    std::uint64_t getStored (int index) const noexcept { return values[(size_t) index]; }

private:
    std::uint64_t lastValue = 0;
    int writeIndex = 0;
    std::array<std::uint64_t, capacity> values {};
    std::atomic<int> numStored { 0 }; // read by other threads
    std::atomic<std::int32_t> gapTotal { 0 };
};
} // namespace DuverHelpers

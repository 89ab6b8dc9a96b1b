#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace halo
{
/**
    A byte ring of fixed capacity, the only storage of a packet stream: bytes
    are appended at its end (wrapping round) and erased from its start, and
    nothing is ever allocated. Positions count from the oldest byte.
*/
template <std::size_t Capacity>
class RingBuffer
{
public:
    static constexpr std::size_t capacity = Capacity;

    std::size_t size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    std::size_t getFreeSpace() const noexcept { return Capacity - count; }

    /** Appends one byte; false (and nothing appended) when the ring is full. */
    bool push (std::uint8_t byte) noexcept
    {
        if (count == Capacity)
            return false;

        slots[end] = byte;
        end = next (end);
        ++count;
        return true;
    }

    /** Appends all the bytes, or none when they do not fit. */
    bool append (std::span<const std::uint8_t> bytes) noexcept
    {
        if (bytes.size() > getFreeSpace())
            return false;

        for (auto byte : bytes)
        {
            slots[end] = byte;
            end = next (end);
        }

        count += bytes.size();
        return true;
    }

    /** The byte at a position from the start; the position must be below size(). */
    std::uint8_t operator[] (std::size_t position) const noexcept { return slots[(start + position) % numSlots]; }

    /** Copies n bytes from a position onwards into dest; position + n must not pass size(). */
    void copyOut (std::size_t position, std::size_t n, std::uint8_t* dest) const noexcept
    {
        auto index = (start + position) % numSlots;

        for (std::size_t i = 0; i < n; ++i)
        {
            dest[i] = slots[index];
            index = next (index);
        }
    }

    /** The position of the first byte equal to the value at or after a position, or size() when there is none. */
    std::size_t find (std::uint8_t value, std::size_t from = 0) const noexcept
    {
        auto index = (start + from) % numSlots;

        for (auto position = from; position < count; ++position)
        {
            if (slots[index] == value)
                return position;

            index = next (index);
        }

        return count;
    }

    /** Erases up to n bytes from the start. */
    void eraseFromStart (std::size_t n) noexcept
    {
        if (n > count)
            n = count;

        start = (start + n) % numSlots;
        count -= n;
    }

    void clear() noexcept { start = end = count = 0; }

private:
    // One slot more than the capacity, so that a full ring's end never meets its start.
    static constexpr std::size_t numSlots = Capacity + 1;

    static std::size_t next (std::size_t index) noexcept { return index + 1 == numSlots ? 0 : index + 1; }

    std::array<std::uint8_t, numSlots> slots {};
    std::size_t start = 0, end = 0, count = 0;
};
} // namespace halo

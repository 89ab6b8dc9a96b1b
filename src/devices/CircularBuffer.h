#pragma once

#include <array>
#include <cstddef>

/**
    A fixed ring of the last N values, held inline so that pushing never
    allocates. Entry k in time order (0 = oldest) is at (writeIndex + k) mod N.
*/
template <typename T, int N> class CircularBuffer
{
public:
    static constexpr int size = N;

    CircularBuffer() noexcept { fill (T {}); }

    void fill (T value) noexcept { values.fill (value); }

    void push (T value) noexcept
    {
        values[(size_t) writeIndex] = value;
        writeIndex = (writeIndex + 1) % N;
    }

    /** Entry k in time order, 0 the oldest and N - 1 the newest. */
    T getOrdered (int k) const noexcept { return values[(size_t) ((writeIndex + k) % N)]; }

    /** The slot at a position of the ring itself. */
    T operator[] (int index) const noexcept { return values[(size_t) index]; }

    int getWriteIndex() const noexcept { return writeIndex; }

private:
    std::array<T, (size_t) N> values;
    int writeIndex = 0;
};

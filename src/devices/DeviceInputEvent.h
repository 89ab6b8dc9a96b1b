#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/** The kind of a device input; the same numbers are stored as InputType in the project. */
enum class DeviceInputType : int
{
    Event = 1,
    Qualifier = 2,
    Movement = 3,
    QualifierSet = 4
};

/** Display text of an input kind given as its stored number. */
juce::String getInputTypeName (int type);

/** The 12-byte record that every device queue and client queue carries. */
struct DeviceInputEvent
{
    std::int32_t inputIndex = 0;
    float value = 0.0f;
    std::int32_t kind = (std::int32_t) DeviceInputType::Movement;
};

static_assert (sizeof (DeviceInputEvent) == 12);

/**
    Lock-free ring of input events for one producer and one consumer, held inline
    so that queueing an event never allocates. One slot always stays free.
*/
template <int NumSlots>
class EventRing
{
public:
    static constexpr int capacity = NumSlots - 1;

    /** Queues a copy of the event; returns false (and drops it) when the ring is full. */
    bool push (const DeviceInputEvent& event) noexcept
    {
        const auto write = writeIndex.load (std::memory_order_relaxed);
        const auto next = (write + 1) % NumSlots;

        if (next == readIndex.load (std::memory_order_acquire))
            return false;

        slots[(size_t) write] = event;
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    /** Takes the oldest event if there is one. */
    bool pop (DeviceInputEvent& event) noexcept
    {
        const auto read = readIndex.load (std::memory_order_relaxed);

        if (read == writeIndex.load (std::memory_order_acquire))
            return false;

        event = slots[(size_t) read];
        readIndex.store ((read + 1) % NumSlots, std::memory_order_release);
        return true;
    }

    int getNumReady() const noexcept
    {
        const auto write = writeIndex.load (std::memory_order_acquire);
        const auto read = readIndex.load (std::memory_order_acquire);
        return write >= read ? write - read : NumSlots - (read - write);
    }

    /** Drops everything queued; only the consumer may call it. */
    void clear() noexcept { readIndex.store (writeIndex.load (std::memory_order_acquire), std::memory_order_release); }

private:
    std::array<DeviceInputEvent, (size_t) NumSlots> slots {};
    alignas (64) std::atomic<int> readIndex { 0 };
    alignas (64) std::atomic<int> writeIndex { 0 };
};

/** A device's event queue: 16,384 slots, at most 16,383 waiting. */
using InputEventFifo = EventRing<16384>;

#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/**
    A list of MIDI note numbers that the message thread edits while the device
    thread plays from it (a chord's notes, a melody's). Every edit publishes
    the whole list at once, a sequence count around it, and a reader that
    catches an edit half written reads again. Reading never allocates, never
    locks and never waits for the writer.
*/
class PublishedNotes
{
public:
    /** At most this many notes are published: one per MIDI note number. */
    static constexpr int capacity = 128;

    struct Snapshot
    {
        int count = 0;
        std::array<int, capacity> values;
    };

    /** Writer, one thread: publishes the first `capacity` notes of the list. */
    void publish (const int* notes, int count) noexcept;

    /** The whole list as one edit left it. Any thread. */
    void read (Snapshot& into) const noexcept;

    int size() const noexcept;

    /**
        The note at the position that chooseIndex (given the count) names,
        count and note read from one edit; -1 when the list is empty or the
        position lies outside it. Any thread.
    */
    template <typename ChooseIndex>
    int pick (ChooseIndex&& chooseIndex) const noexcept
    {
        for (;;)
        {
            const auto before = sequence.load (std::memory_order_acquire);

            if ((before & 1u) != 0)
                continue;

            const auto count = juce::jlimit (0, capacity, numPublished.load (std::memory_order_relaxed));
            auto note = -1;

            if (count > 0)
                if (const int index = chooseIndex (count); juce::isPositiveAndBelow (index, count))
                    note = published[(size_t) index].load (std::memory_order_relaxed);

            std::atomic_thread_fence (std::memory_order_acquire);

            if (sequence.load (std::memory_order_relaxed) == before)
                return note;
        }
    }

private:
    // Odd while an edit is being written.
    std::atomic<unsigned> sequence { 0 };
    std::atomic<int> numPublished { 0 };
    std::array<std::atomic<int>, capacity> published {};
};

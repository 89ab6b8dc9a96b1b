/*
 * Guards a fixed array of notes with a sequence count: publish makes it odd, writes and makes it
 * even again, while read repeats its copy until the same even count stands before and after it.
 */
#include "music/PublishedNotes.h"

void PublishedNotes::publish (const int* notes, int count) noexcept
{
    count = juce::jlimit (0, capacity, count);

    const auto start = sequence.load (std::memory_order_relaxed);
    sequence.store (start + 1, std::memory_order_relaxed);
    // Keeps the writes below from becoming visible without the odd count.
    std::atomic_thread_fence (std::memory_order_release);

    for (int i = 0; i < count; ++i)
        published[(size_t) i].store (notes[i], std::memory_order_relaxed);

    numPublished.store (count, std::memory_order_relaxed);
    sequence.store (start + 2, std::memory_order_release);
}

void PublishedNotes::read (Snapshot& into) const noexcept
{
    for (;;)
    {
        const auto before = sequence.load (std::memory_order_acquire);

        if ((before & 1u) != 0)
            continue;

        into.count = juce::jlimit (0, capacity, numPublished.load (std::memory_order_relaxed));

        for (int i = 0; i < into.count; ++i)
            into.values[(size_t) i] = published[(size_t) i].load (std::memory_order_relaxed);

        // Keeps the copying ahead of the second look at the count.
        std::atomic_thread_fence (std::memory_order_acquire);

        if (sequence.load (std::memory_order_relaxed) == before)
            return;
    }
}

int PublishedNotes::size() const noexcept
{
    return juce::jlimit (0, capacity, numPublished.load (std::memory_order_acquire));
}

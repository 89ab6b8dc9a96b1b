/*
 * Settles racing requests for ids by compare-and-exchange on one atomic.
 */
#include "core/UniqueIds.h"

#include "core/Clock.h"

juce::int64 UniqueIds::next() noexcept
{
    const auto now = clock.currentTimeMillis();
    auto previous = last.load();
    juce::int64 fresh;

    // A failed exchange reloads previous, so fresh is recomputed; now 100 with previous 105 gives
    // 106.
    do
        fresh = juce::jmax (now, previous + 1);
    while (! last.compare_exchange_weak (previous, fresh));

    return fresh;
}

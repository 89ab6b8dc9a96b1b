#include "core/IntervalTimer.h"

#include "core/Clock.h"

void IntervalTimer::update (const Clock& clock)
{
    const auto now = clock.getMillisecondCounter();

    if (! started)
    {
        lastTime = now;
        started = true;
    }

    // Unsigned arithmetic gives the right distance across the counter's wrap.
    if (now - lastTime < (juce::uint32) juce::jmax (0, intervalMs))
        return;

    lastTime = now;
    finished = tick();
}

void IntervalTimer::stop() { finished = true; }

juce::uint32 IntervalTimer::getMillisecondsUntilDue (juce::uint32 now) const noexcept
{
    // A zero interval ticks on every pass; the loop passed once a millisecond when idle, and still does for it.
    const auto interval = (juce::uint32) juce::jmax (1, intervalMs);
    const auto elapsed = now - lastTime;

    if (! started || elapsed >= interval)
        return 0;

    return interval - elapsed;
}

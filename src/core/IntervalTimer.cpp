#include "core/IntervalTimer.h"

#include "core/Clock.h"

void IntervalTimer::update()
{
    auto& clock = Clock::get();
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

#include "devices/StreamAnalyser.h"

#include "core/Clock.h"

#include <algorithm>

namespace
{
constexpr juce::int64 nanosecondsPerSecond = 1000000000;
}

StreamAnalyser::StreamAnalyser (const Clock& clockToUse, juce::String streamName, float rate)
    : clock (clockToUse),
      name (std::move (streamName)),
      expectedRate (rate >= 1.0f ? (juce::uint32) rate : 0u)
{
    // A promised rate stands in for the intervals not yet measured; without one, only measured intervals count.
    if (expectedRate > 0)
    {
        intervals.fill (1000.0f / (float) expectedRate);
        numKnownIntervals = numIntervals;
    }
}

void StreamAnalyser::packetReceived() noexcept
{
    packetCount.fetch_add (1, std::memory_order_relaxed);

    const auto now = (juce::int64) (clock.getMillisecondCounterHiRes() * 1.0e6);

    if (packetsReceived > 0)
    {
        intervals.push ((float) ((double) (now - lastPacketTime) / 1.0e6));
        numKnownIntervals = std::min (numKnownIntervals + 1, numIntervals);
    }

    ++packetsReceived;
    lastPacketTime = now;

    // About once a second: every expectedRate packets, or by the clock when no rate was promised.
    const bool due =
        expectedRate > 0 ? packetsReceived % expectedRate == 0 : now - lastJitterTime >= nanosecondsPerSecond;

    if (due)
    {
        lastJitterTime = now;
        jitter.store (computeJitter(), std::memory_order_relaxed);
    }
}

float StreamAnalyser::computeJitter() const noexcept
{
    if (numKnownIntervals == 0)
        return 0.0f;

    double sum = 0.0, largest = 0.0;

    for (int k = numIntervals - numKnownIntervals; k < numIntervals; ++k)
    {
        const auto interval = (double) intervals.getOrdered (k);
        sum += interval;
        largest = std::max (largest, interval);
    }

    // Packets that all arrive at once have no mean interval to compare with.
    if (sum <= 0.0)
        return 0.0f;

    return (float) (largest / (sum / (double) numKnownIntervals) - 1.0);
}

float StreamAnalyser::tick (float elapsedSeconds) noexcept
{
    // Taking the count and zeroing it in one step keeps a packet that arrives in between.
    const auto count = packetCount.exchange (0, std::memory_order_relaxed);
    const auto rate = elapsedSeconds > 0.0f ? (float) count / elapsedSeconds : 0.0f;
    packetRate.store (rate, std::memory_order_relaxed);
    rateHistory.push (rate);
    jitterHistory.push (jitter.load (std::memory_order_relaxed));
    return rate;
}

const CircularBuffer<float, StreamAnalyser::historySize>&
StreamAnalyser::getHistory (ConnectionMetricId id) const noexcept
{
    return id == ConnectionMetricId::packetIntervalJitter ? jitterHistory : rateHistory;
}

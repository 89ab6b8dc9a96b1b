#pragma once

#include "devices/CircularBuffer.h"
#include "devices/ConnectionMetricInfo.h"

#include <atomic>

class Clock;
class ConnectionAnalyser;

/**
    Statistics of one data stream of a device: the packets counted between the
    analyser's one-second ticks, the packet rate and the packet-interval
    jitter, with two hours of one-second history of each.

    packetReceived() runs on one receive thread per stream and never allocates;
    the rest runs on the message thread.
*/
class StreamAnalyser
{
public:
    static constexpr int historySize = 7200;
    static constexpr int numIntervals = 256;

    /** Counts one packet and measures its distance from the previous one. */
    void packetReceived() noexcept;

    const juce::String& getName() const noexcept { return name; }
    float getPacketRate() const noexcept { return packetRate.load (std::memory_order_relaxed); }
    float getJitter() const noexcept { return jitter.load (std::memory_order_relaxed); }

    /** The jitter history for packetIntervalJitter, the rate history for anything else. */
    const CircularBuffer<float, historySize>& getHistory (ConnectionMetricId id) const noexcept;

    /** The packets per second the device sends; 0 when it promises no rate. */
    juce::uint32 getExpectedRate() const noexcept { return expectedRate; }

private:
    friend class ConnectionAnalyser;

    StreamAnalyser (const Clock& clock, juce::String name, float expectedRate);

    /** Turns the packets counted since the last tick into a rate and records it; returns the rate. */
    float tick (float elapsedSeconds) noexcept;

    float computeJitter() const noexcept;

    const Clock& clock;
    const juce::String name;
    std::atomic<int> packetCount { 0 };
    std::atomic<float> packetRate { 0.0f };
    CircularBuffer<float, historySize> rateHistory;
    CircularBuffer<float, historySize> jitterHistory;

    // Written by the receive thread only.
    juce::int64 lastPacketTime = 0; // nanoseconds on the steady clock
    juce::int64 lastJitterTime = 0;
    CircularBuffer<float, numIntervals> intervals; // milliseconds
    int numKnownIntervals = 0;
    juce::uint32 packetsReceived = 0;

    const juce::uint32 expectedRate;
    std::atomic<float> jitter { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (StreamAnalyser)
};

#pragma once

// What the latency benchmarks share: waiting for the device thread, timing and reading percentiles.

#include "devices/DeviceManager.h"
#include "platform/VirtualMidiDriver.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

/** Returns once every task posted before the call has run, and what those tasks posted in turn. */
inline void waitForDeviceThread()
{
    juce::WaitableEvent done;
    DeviceManager::getInstance()->callOnDeviceThread (
        [&] { DeviceManager::getInstance()->callOnDeviceThread ([&] { done.signal(); }); });
    done.wait (-1);
}

/** The time between two high-resolution tick counts, in microseconds. */
inline double microsecondsBetween (juce::int64 from, juce::int64 to)
{
    return (double) (to - from) * 1.0e6 / (double) juce::Time::getHighResolutionTicksPerSecond();
}

/** The value below which the fraction p of the values lie; 1.0 gives the largest. */
inline double percentile (std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[std::min (values.size() - 1, (size_t) (p * (double) values.size()))];
}

/**
    A virtual MIDI driver whose port notes, on its one sending thread, how long
    each measured controller message took from the moment its event was sent,
    and the sending thread's allocations so far.
*/
class TimingMidiDriver : public VirtualMidiDriver
{
public:
    /** Measures messages of the status byte given (controller messages on channel 1 unless told otherwise). */
    explicit TimingMidiDriver (size_t maxLatencies, juce::uint8 measuredStatusToUse = 0xb0)
        : measuredStatus (measuredStatusToUse)
    {
        latencies.reserve (maxLatencies);
    }

    juce::String getVersion() override { return {}; }
    juce::String getDriverVersion() override { return {}; }
    std::unique_ptr<Port> createPort (const juce::String&, ReceiveCallback, int, bool) override
    {
        return std::make_unique<TimingPort> (*this);
    }
    int getLastError() override { return 0; }

    std::vector<double> latencies; // microseconds
    std::atomic<int> received { 0 };
    std::atomic<size_t> senderAllocations { 0 }; // the sending thread's count at its latest message

protected:
    /**
        For a message of the measured status on the sending thread (its two
        data bytes: controller and value, or note and velocity): when its
        event was sent (0 when that is not known), or nothing when the message
        is not one of those measured.
    */
    virtual std::optional<juce::int64> getSendTime (int controller, int value) = 0;

private:
    const juce::uint8 measuredStatus;

    struct TimingPort final : Port
    {
        explicit TimingPort (TimingMidiDriver& o) : owner (o) {}
        bool sendData (const juce::uint8* data, int size) override
        {
            owner.handOver (data, size);
            return true;
        }
        TimingMidiDriver& owner;
    };

    void handOver (const juce::uint8* data, int size)
    {
        const auto now = juce::Time::getHighResolutionTicks();
        senderAllocations.store (testing_support::getAllocationsOnThisThread(), std::memory_order_relaxed);

        if (size != 3 || data[0] != measuredStatus)
            return;

        const auto sent = getSendTime (data[1], data[2]);

        if (! sent)
            return;

        if (*sent != 0 && latencies.size() < latencies.capacity())
            latencies.push_back (microsecondsBetween (*sent, now));

        received.fetch_add (1, std::memory_order_release);
    }
};

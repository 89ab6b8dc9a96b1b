#pragma once

// What the latency benchmarks share: waiting for the device thread, timing, sending events as a driver
// thread does and reading percentiles.

#include "devices/DeviceManager.h"
#include "platform/VirtualMidiDriver.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

/** Returns once every task posted before the call has run, and what those tasks posted in turn. */
inline void waitForDeviceThread (DeviceManager& devices)
{
    juce::WaitableEvent done;
    devices.callOnDeviceThread ([&] { devices.callOnDeviceThread ([&] { done.signal(); }); });
    done.wait (-1);
}

inline void settleMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** The device thread's allocations so far, read on that thread while the message loop runs. */
inline size_t deviceThreadAllocations (DeviceManager& devices)
{
    std::atomic<size_t> count { 0 };
    std::atomic<bool> done { false };
    devices.callOnDeviceThread (
        [&]
        {
            count.store (testing_support::getAllocationsOnThisThread());
            done.store (true);
        });

    while (! done.load())
        settleMessagesFor (1);

    return count.load();
}

/**
    Calls send (e) for the e-th of count events on a thread of its own, one
    every 10 ms as a glove's receive thread sends, while the message loop
    runs; then lets the messages settle for settleMs.
*/
inline void sendEveryTenMilliseconds (int count, int settleMs, const std::function<void (int)>& send)
{
    std::atomic<bool> finished { false };

    std::thread producer (
        [&]
        {
            auto next = std::chrono::steady_clock::now();

            for (int e = 0; e < count; ++e)
            {
                next += std::chrono::milliseconds (10);
                std::this_thread::sleep_until (next);
                send (e);
            }

            finished.store (true);
        });

    while (! finished.load())
        settleMessagesFor (10);

    producer.join();
    settleMessagesFor (settleMs);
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

/**
    The figures of a run whose events each end in one measured message at the
    timing driver (latencies, received, senderAllocations): warmUp events
    first, then count events each iteration, sent as sendEveryTenMilliseconds
    sends them. Sets the latency percentiles, the allocations per event on the
    device thread and on the port's sending thread, and the measured messages
    missing; the counters are named after the unit ("event", "movement").
*/
template <typename Driver>
void measureEventsToPort (benchmark::State& state, DeviceManager& devices, Driver& driver, const std::string& unit,
                          int warmUp, int count, int settleMs, const std::function<void (int)>& send)
{
    sendEveryTenMilliseconds (warmUp, settleMs, send);
    driver.latencies.clear();
    driver.received.store (0);

    size_t deviceAllocations = 0, senderAllocations = 0;

    for (auto _ : state)
    {
        const auto senderBefore = driver.senderAllocations.load();
        const auto deviceBefore = deviceThreadAllocations (devices);
        sendEveryTenMilliseconds (count, settleMs, send);
        deviceAllocations += deviceThreadAllocations (devices) - deviceBefore;
        senderAllocations += driver.senderAllocations.load() - senderBefore;
    }

    state.counters["median_us"] = percentile (driver.latencies, 0.5);
    state.counters["p99_us"] = percentile (driver.latencies, 0.99);
    state.counters["max_us"] = percentile (driver.latencies, 1.0);
    state.counters[unit + "s"] = (double) count;
    state.counters["allocs_per_" + unit + "_device_thread"] = (double) deviceAllocations / count;
    state.counters["allocs_per_" + unit + "_sender"] = (double) senderAllocations / count;
    state.counters["missing"] = (double) (count - driver.received.load());
}

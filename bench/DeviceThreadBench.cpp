// Delivery through the device thread: from Device::setInputValueFloat on a
// producer thread to the input listener's call.

#include "core/Engine.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "support/TestDevice.h"

#include "LatencyBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
struct LatencyListener final : DeviceInput::Listener
{
    void inputValueReceived (int, const juce::Identifier&, const DeviceInputEvent&) override
    {
        const auto now = juce::Time::getHighResolutionTicks();
        const auto sent = sentAt.load (std::memory_order_acquire);
        latencies.push_back (microsecondsBetween (sent, now));
        received.fetch_add (1, std::memory_order_release);
    }

    void deviceRemoved (int) override {}
    void deviceInputsShouldBeRebuilt() override {}

    std::atomic<juce::int64> sentAt { 0 };
    std::atomic<int> received { 0 };
    std::vector<double> latencies; // microseconds; written on the device thread only
};

struct CountingListener final : DeviceInput::Listener
{
    void inputValueReceived (int, const juce::Identifier&, const DeviceInputEvent&) override
    {
        received.fetch_add (1, std::memory_order_relaxed);
    }
    void deviceRemoved (int) override {}
    void deviceInputsShouldBeRebuilt() override {}
    std::atomic<juce::int64> received { 0 };
};

std::vector<std::shared_ptr<TestDevice>> makeDevices (DeviceManager& manager, int count)
{
    TestDevice::registerKind (manager);
    std::vector<std::shared_ptr<TestDevice>> devices;

    for (int i = 0; i < count; ++i)
        devices.push_back (std::dynamic_pointer_cast<TestDevice> (manager.createDevice (TestDevice::makeNode())));

    return devices;
}

// One event at a time, sent when the thread is idle: the latency a performer feels.
void BM_DeviceThreadLatency (benchmark::State& state)
{
    auto engine = std::make_unique<KorvelEngine> (Engine::Options { .runsDeviceThread = true });
    const auto numDevices = (int) state.range (0);
    auto& manager = engine->devices();
    auto devices = makeDevices (manager, numDevices);
    LatencyListener listener;

    for (auto& d : devices)
        manager.addDeviceInputListener (d->getUniqueId(), TestDevice::movement1, &listener);

    waitForDeviceThread (manager);
    int sent = 0;

    for (auto _ : state)
    {
        auto& device = devices[(size_t) (sent % numDevices)];
        // Spread the sends over the thread's idle wait rather than just after a wake-up.
        std::this_thread::sleep_for (std::chrono::microseconds (200 + (sent * 137) % 900));

        listener.sentAt.store (juce::Time::getHighResolutionTicks(), std::memory_order_release);
        device->setInputValueFloat (TestDevice::movement1, (float) sent);
        ++sent;

        while (listener.received.load (std::memory_order_acquire) < sent)
            std::this_thread::yield();
    }

    state.counters["median_us"] = percentile (listener.latencies, 0.5);
    state.counters["p99_us"] = percentile (listener.latencies, 0.99);
    engine = nullptr; // the device thread ends before the listener goes
}

// Producers flood their devices; the thread drains as fast as it can.
void BM_DeviceThreadThroughput (benchmark::State& state)
{
    auto engine = std::make_unique<KorvelEngine> (Engine::Options { .runsDeviceThread = true });
    const auto numDevices = (int) state.range (0);
    auto& manager = engine->devices();
    auto devices = makeDevices (manager, numDevices);
    CountingListener listener;

    for (auto& d : devices)
        manager.addDeviceInputListener (d->getUniqueId(), TestDevice::movement1, &listener);

    waitForDeviceThread (manager);
    constexpr int eventsPerIteration = 100000; // spread over the devices

    juce::int64 total = 0;

    for (auto _ : state)
    {
        const auto perDevice = std::max (1, eventsPerIteration / numDevices);
        const auto target = listener.received.load() + (juce::int64) perDevice * numDevices;
        std::vector<std::thread> producers;
        const auto producerCount = std::min (numDevices, 2);

        for (int p = 0; p < producerCount; ++p)
            producers.emplace_back (
                [&, p]
                {
                    for (int i = 0; i < perDevice; ++i)
                        for (int d = p; d < numDevices; d += producerCount)
                        {
                            auto& device = *devices[(size_t) d];

                            while (device.getNumQueuedEvents() >= InputEventFifo::capacity - 1)
                                std::this_thread::yield();

                            device.setInputValueFloat (TestDevice::movement1, (float) i);
                        }
                });

        for (auto& p : producers)
            p.join();

        while (listener.received.load() < target)
            std::this_thread::yield();

        total += (juce::int64) perDevice * numDevices;
    }

    state.counters["events_per_s"] = benchmark::Counter ((double) total, benchmark::Counter::kIsRate);
    engine = nullptr; // the device thread ends before the listener goes
}
} // namespace

BENCHMARK (BM_DeviceThreadLatency)
    ->Arg (1)
    ->Arg (10)
    ->Arg (100)
    ->Iterations (3000)
    ->UseRealTime()
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DeviceThreadThroughput)->Arg (1)->Arg (10)->Arg (100)->UseRealTime()->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // As the application: the framework installs its X error handlers only for a stand-alone application, and the
    // window's benchmark starts one on a bare X server.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// What one data-stream record from the ring costs on the thread that
// delivers its notifications: six notifications of 20 bytes through the
// adapter, the ring's API device (reassembly, decoding) and the ring device
// (orientation, face direction, tap) into its input queue, with the
// allocations made beside the time.

#include "core/Engine.h"
#include "devices/DeviceManager.h"
#include "devices/ring/HaloRing.h"
#include "devices/ring/HaloRingIDs.h"
#include "engine/KorvelEngine.h"
#include "support/AllocationCounter.h"
#include "support/FakeBleStack.h"
#include "support/MessageLoop.h"
#include "support/SimulatedRing.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
void settle (FakeBleStack& stack)
{
    do
        stack.waitUntilIdle();
    while (testing_support::pumpMessages() > 0);
}

/** The notifications that carry one data-stream record with a tap, framed as the ring frames it. */
std::vector<std::vector<std::uint8_t>> dataStreamNotifications (float yaw)
{
    std::vector<std::uint8_t> message { 2, 1, 105, 0 };
    message.resize (4 + 105, 0);
    std::memcpy (message.data() + 4 + 76, &yaw, sizeof (float));
    message[4 + 92] = 1;
    const float tap = 0.8f;
    std::memcpy (message.data() + 4 + 93, &tap, sizeof (float));

    const auto frame = SimulatedRing::encode (message);
    std::vector<std::vector<std::uint8_t>> pieces;

    for (size_t start = 0; start < frame.size(); start += 20)
        pieces.emplace_back (frame.begin() + (long) start, frame.begin() + (long) std::min (frame.size(), start + 20));

    return pieces;
}

void BM_RingDataStreamRecord (benchmark::State& state)
{
    FakeBleStack stack;
    SimulatedRing ring (stack);
    PlatformSeams seams;
    seams.set<BleStack> (&stack);

    {
        KorvelEngine engine (Engine::Options {}, seams); // its ring discoverer goes before the stack
        juce::ValueTree node (IDs::DEVICE);
        auto device = HaloRing::create (engine.devices(), node);
        settle (stack);
        ring.advertise();
        settle (stack);
        auto& discoverer = engine.service<HaloRingDiscoverer>();
        discoverer.start();
        device->connectToDevice (discoverer.getDevice (ring.getAddressText(), DiscoveredDevice::bluetooth));
        settle (stack);

        // The adapter's own handler, called here as the stack's thread calls it.
        auto handlers = stack.getValueHandlers (0x0123456789ab, SimulatedRing::apiCharacteristic);

        if (handlers.size() != 1)
        {
            state.SkipWithError ("the ring's link did not come up");
            return;
        }

        // Two records that face different ways, so that each sets the direction inputs too.
        const auto forwards = dataStreamNotifications (0.0f);
        const auto turned = dataStreamNotifications (juce::MathConstants<float>::halfPi);

        // The first record connects the device, which is posted once.
        for (auto& piece : forwards)
            handlers[0](piece);

        settle (stack);
        DeviceInputEvent event;
        std::int64_t records = 0;
        const auto allocationsBefore = testing_support::getAllocationsOnThisThread();

        for (auto _ : state)
        {
            for (auto& piece : (records++ % 2) == 0 ? turned : forwards)
                handlers[0](piece);

            while (device->popEvent (event))
                benchmark::DoNotOptimize (event);
        }

        const auto allocations = testing_support::getAllocationsOnThisThread() - allocationsBefore;
        state.counters["allocs/record"] = (double) allocations / (double) state.iterations();
        device = nullptr;
    }

    settle (stack);
}
} // namespace

BENCHMARK (BM_RingDataStreamRecord);

// What the OSC interface's receive thread pays per decoded message: matching
// it against the user's definitions and queueing the values of a movement
// (mapped through its range) and of a qualifier set of eight items, with the
// allocations each makes.

#include "core/Engine.h"
#include "devices/DeviceManager.h"
#include "devices/other/OSCInterface.h"
#include "devices/other/OscInterfaceIDs.h"
#include "engine/KorvelEngine.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

namespace
{
/** An OSC interface with a dozen definitions, its port chosen by the system, its inputs built. */
struct OscInterfaceRig
{
    KorvelEngine engine { Engine::Options { .runsDeviceThread = false } }; // first made, last gone

    OscInterfaceRig()
    {
        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::OscInterfaceDevice.toString(), nullptr);
        node.setProperty (IDs::ReceivePort, 0, nullptr);
        device = std::make_shared<OSCInterface> (engine.devices(), node);

        for (int i = 0; i < 10; ++i)
            device->addOscInput().setProperty (IDs::AddressPattern, "/fader/" + juce::String (i), nullptr);

        device->addOscInput().setProperty (IDs::InputMaxValue, 127.0, nullptr);
        auto set = device->addOscInput();
        set.setProperty (IDs::AddressPattern, "/pad", nullptr);
        set.setProperty (IDs::InputType, 4, nullptr);
        set.setProperty (IDs::QualifierSetItemNames, "1,2,3,4,5,6,7,8", nullptr);
        device->rebuildDynamicInputs();
    }

    ~OscInterfaceRig() { device.reset(); }

    void drain()
    {
        DeviceInputEvent e;
        while (device->popEvent (e)) {}
    }

    std::shared_ptr<OSCInterface> device;
};

void measureOscInterface (benchmark::State& state, const OscMessage& message)
{
    OscInterfaceRig rig;
    rig.device->oscMessageReceived (message);
    rig.drain();

    const testing_support::ScopedAllocationCounter allocations;

    for (auto _ : state)
    {
        rig.device->oscMessageReceived (message);
        rig.drain();
    }

    state.counters["allocations"] =
        benchmark::Counter ((double) allocations.getNumAllocations(), benchmark::Counter::kAvgIterations);
}

void BM_OscInterfaceMovementMessage (benchmark::State& state)
{
    OscMessage message ("/address");
    message.addInt32 (64);
    measureOscInterface (state, message);
}

void BM_OscInterfaceQualifierSetMessage (benchmark::State& state)
{
    OscMessage message ("/pad");
    message.addInt32 (5);
    measureOscInterface (state, message);
}
} // namespace

BENCHMARK (BM_OscInterfaceMovementMessage)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OscInterfaceQualifierSetMessage)->Unit (benchmark::kMicrosecond);

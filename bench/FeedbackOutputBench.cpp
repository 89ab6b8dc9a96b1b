// The device-feedback output on the live path: finding the device under the
// device-list lock and copying the feedback settings under their spin lock.

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "outputs/DeviceFeedbackOutputDevice.h"
#include "support/StubDevice.h"

#include <benchmark/benchmark.h>

namespace
{
const juce::Identifier quietType { "QuietDevice" };

/** A device whose feedback goes nowhere, so that only the output's own work is measured. */
class QuietDevice final : public StubDevice
{
public:
    QuietDevice (DeviceManager& manager, const juce::ValueTree& node) : StubDevice (manager, quietType, "Quiet")
    {
        setTree (node);
    }

    void outputValueReceived (juce::Identifier& output, juce::var value, float x) override
    {
        benchmark::DoNotOptimize (output);
        benchmark::DoNotOptimize (value);
        benchmark::DoNotOptimize (x);
    }
};

void BM_DeviceFeedbackSend (benchmark::State& state)
{
    auto engine = std::make_unique<KorvelEngine> (Engine::Options { .runsDeviceThread = false });
    auto& manager = engine->devices();
    manager.registerDeviceKind (quietType, "Quiet",
                                [] (const juce::ValueTree& node, DeviceManager& owner)
                                { return std::make_shared<QuietDevice> (owner, node); });

    std::shared_ptr<Device> target;

    // The device sought stands last among the given number of devices.
    for (int i = 0; i < state.range (0); ++i)
    {
        juce::ValueTree deviceNode (IDs::DEVICE);
        deviceNode.setProperty (IDs::DeviceType, quietType.toString(), nullptr);
        target = manager.createDevice (deviceNode);
    }

    juce::ValueTree node (IDs::DEVICEFEEDBACKOUTPUT);
    node.setProperty (IDs::DeviceUniqueId, target->getUniqueId(), nullptr);
    node.setProperty (IDs::OutputIdentifier, "LEDColour", nullptr);
    node.setProperty (IDs::OutputValue, "ff00ff00", nullptr);
    auto output = std::make_shared<DeviceFeedbackOutputDevice> (node, *engine);
    float value = 0.0f;

    for (auto _ : state)
    {
        output->sendValueToOutput (value);
        value += 1.0f;
    }

    output = nullptr;
    target = nullptr;
    engine = nullptr;
}
} // namespace

BENCHMARK (BM_DeviceFeedbackSend)->Arg (1)->Arg (10);

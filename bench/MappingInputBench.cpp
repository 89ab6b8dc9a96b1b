// One movement value or event through a mapping input on the device thread:
// the change step, the warp curve or the threshold rule, and the send along
// one patch cord.

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/SignalMonitor.h"
#include "engine/KorvelEngine.h"
#include "model/MappingInput.h"

#include <benchmark/benchmark.h>

namespace
{
struct Sink final : ReceivePort::Listener
{
    void valueReceived (int, float value) override { sum = sum + value; }
    volatile double sum = 0.0;
};

/** Arg: 0 linear, 1 warped, 2 threshold rule, 3 Toggle events. */
void BM_MappingInputValue (benchmark::State& state)
{
    const auto kind = (int) state.range (0);
    juce::ValueTree node (IDs::MAPPINGINPUT);
    node.setProperty (IDs::WarpFactor, kind == 1 ? 1.0 : 0.0, nullptr);
    node.setProperty (IDs::MovementThresholdEnabled, kind == 2, nullptr);
    node.setProperty (IDs::ShouldSendValueOnThresholdRelease, true, nullptr);
    node.setProperty (IDs::ToggleMode, kind == 3 ? 1 : 0, nullptr);

    KorvelEngine engine { Engine::Options { .runsDeviceThread = false } };
    SceneFlags scene { engine.getFlags() };
    scene.setActiveFlag (true);
    auto input = std::make_shared<MappingInput> (node, &scene, engine);
    Sink sink;
    auto port0 = std::make_shared<ReceivePort> (0), port1 = std::make_shared<ReceivePort> (1);
    port0->addListener (&sink);
    port1->addListener (&sink);
    input->connectSendPort (0, port0);
    input->connectSendPort (1, port1);

    const auto combination = input->getCombination();
    float value = 0.0f;

    for (auto _ : state)
    {
        value = value >= 1.0f ? 0.0f : value + 0.01f; // every value differs from the last

        if (kind == 3)
            input->eventReceived (combination, value + 0.5f);
        else
            input->movementInputReceived (combination, value);
    }

    input->disconnectAllSendPorts();
}
} // namespace

BENCHMARK (BM_MappingInputValue)->Arg (0)->Arg (1)->Arg (2)->Arg (3)->Unit (benchmark::kNanosecond);

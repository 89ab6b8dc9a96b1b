// Cost of one movement value through an input combination on the device
// thread: identifier matching, the qualifier gate and the listener call.

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "model/InputCombination.h"
#include "support/TestDevice.h"

#include <benchmark/benchmark.h>

namespace
{
// Adds up the movement values it is handed, so the timed calls leave a result that can be read
// afterwards; the other callbacks do nothing.
struct SinkListener final : InputCombination::Listener
{
    void movementInputReceived (const std::shared_ptr<InputCombination>&, float value) override { sum += value; }
    void movementEnded (const std::shared_ptr<InputCombination>&) override {}
    void eventReceived (const std::shared_ptr<InputCombination>&, float) override {}
    void eventEnded (const std::shared_ptr<InputCombination>&) override {}
    double sum = 0.0;
};

void BM_CombinationMovementDispatch (benchmark::State& state)
{
    auto engine =
        std::make_unique<KorvelEngine> (Engine::Options { .runsDeviceThread = false }); // this thread steps the loop
    TestDevice::registerKind (engine->devices());
    auto& manager = engine->devices();
    auto device = manager.createDevice (TestDevice::makeNode());

    // The movement behind a number of qualifiers, all on.
    juce::ValueTree tree (IDs::INPUTCOMBINATION);
    // With 0 the loop below adds nothing and the movement is the tree's only identifier.
    const auto qualifiers = (int) state.range (0);

    // Each pass names the same input, so Arg 8 gives eight equal qualifier children with the
    // movement ninth, and the single qualifier event sent below is meant for all of them.
    for (int i = 0; i < qualifiers; ++i)
        tree.appendChild (InputIdentifier::createTree (device->getUniqueId(), {}, TestDevice::qualifier1.toString(),
                                                       (int) DeviceInputType::Qualifier),
                          nullptr);

    tree.appendChild (InputIdentifier::createTree (device->getUniqueId(), {}, TestDevice::movement1.toString(),
                                                   (int) DeviceInputType::Movement),
                      nullptr);

    // Declared before the combination, which is given its address, so that it is destroyed later.
    SinkListener sink;
    auto combination = std::make_shared<InputCombination> (manager);
    combination->addListener (&sink);
    combination->setTree (tree);

    // No device thread runs here, so the tasks queued during set-up are worked off by hand before
    // timing starts.
    while (manager.getNumQueuedTasks() > 0)
        manager.runOnePass();

    const auto id = device->getUniqueId();
    DeviceInputEvent on { device->getIndexOfInput (TestDevice::qualifier1), 1.0f, (int) DeviceInputType::Qualifier };
    // Sent once, outside the timed loop, so that only movement values are measured.
    combination->inputValueReceived (id, TestDevice::qualifier1, on);

    DeviceInputEvent movement { device->getIndexOfInput (TestDevice::movement1), 0.5f,
                                (int) DeviceInputType::Movement };

    for (auto _ : state)
        combination->inputValueReceived (id, TestDevice::movement1, movement);

    // Keeps the compiler from dropping the additions as unused.
    benchmark::DoNotOptimize (sink.sum);
    // The lambda holds its own shared pointer, so the combination outlives the queued task, which
    // the next line's pass is there to run.
    manager.callOnDeviceThread ([combination] { combination->removeAllInputIdentifiers(); });
    manager.runOnePass();
    // The combination refers to the engine's device manager, so it and the device are let go
    // before the engine.
    combination.reset();
    device.reset();
    engine = nullptr;
}
} // namespace

BENCHMARK (BM_CombinationMovementDispatch)->Arg (0)->Arg (1)->Arg (8)->Unit (benchmark::kNanosecond);

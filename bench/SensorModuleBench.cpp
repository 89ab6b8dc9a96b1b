// What the sensor module costs the library's dispatcher thread per message: a
// quaternion (orientation inputs, face direction and pointing segment through
// the orientation processor, the stream statistics) and an accessory button
// line, with the allocations each makes beside the time.

#include "core/Engine.h"
#include "devices/DeviceManager.h"
#include "devices/sensormodule/SensorModuleDevice.h"
#include "engine/KorvelEngine.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace
{
juce::ValueTree moduleNode()
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, IDs::SensorModuleDevice.toString(), nullptr);
    return node;
}

void drain (Device& device)
{
    DeviceInputEvent e;
    while (device.popEvent (e)) {}
}

void BM_SensorModuleQuaternionAndButtonMessages (benchmark::State& state)
{
    auto engine = std::make_unique<KorvelEngine> (Engine::Options { .runsDeviceThread = false });
    auto module = SensorModuleDevice::create (engine->devices(), moduleNode());

    const float half = std::sqrt (0.5f);
    const sensorlink::SENSORLINK_QuaternionMessage turns[] = { { 0, 1.0f, 0.0f, 0.0f, 0.0f },
                                                               { 0, half, 0.0f, 0.0f, -half },
                                                               { 0, half, 0.0f, -half, 0.0f } };
    sensorlink::SENSORLINK_SerialAccessoryMessage lines[2];
    std::memset (lines, 0, sizeof (lines));
    std::memcpy (lines[0].text, "1,0\r\n", 5);
    std::memcpy (lines[1].text, "0,0\r\n", 5);
    lines[0].text_length = lines[1].text_length = 5;

    size_t next = 0;
    const auto allocationsBefore = testing_support::getAllocationsOnThisThread();

    for (auto _ : state)
    {
        module->handleQuaternionMessage (turns[next % 3]);
        module->handleSerialAccessoryMessage (lines[next % 2]);
        ++next;
        drain (*module); // popping keeps the queue from filling
    }

    const auto allocations = testing_support::getAllocationsOnThisThread() - allocationsBefore;
    state.counters["allocs/message"] = (double) allocations / (2.0 * (double) state.iterations());

    module.reset();
    engine = nullptr;
}
} // namespace

BENCHMARK (BM_SensorModuleQuaternionAndButtonMessages)->Unit (benchmark::kMicrosecond);

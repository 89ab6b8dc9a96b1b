// Per-sample cost of the orientation processor and of counting a packet, as
// a glove's receive thread pays them.

#include "core/Engine.h"
#include "devices/ConnectionAnalyser.h"
#include "devices/DeviceManager.h"
#include "devices/orientation/OrientationProcessor.h"
#include "engine/KorvelEngine.h"
#include "support/TestDevice.h"

#include <benchmark/benchmark.h>

namespace
{
// Times three per-sample paths, each in a loop on the benchmark's own thread: an orientation
// sample, a gyroscope sample and a packet count. The first two feed changing input to a processor
// whose listener tallies its callbacks, and report that tally as a counter. The third calls a
// stream obtained from a connection analyser.
struct CountingListener final : OrientationProcessor::Listener
{
    void facingDirectionChanged (int) override { ++events; }
    void pointingSegmentChanged (int) override { ++events; }
    void gestureDetected (int, float) override { ++events; }
    int events = 0;
};

struct ProcessorWithListener
{
    ProcessorWithListener() { processor.addListener (&listener); }

    OrientationProcessor processor { 50.0f, 400.0f, 50.0f };
    CountingListener listener;
};

void BM_OrientationSample (benchmark::State& state)
{
    ProcessorWithListener rig;
    float angle = 0.0f;

    for (auto _ : state)
    {
        angle += 0.01f;
        // The angles build up from one iteration to the next: after 100 iterations the arguments
        // are about 0, -0.3 and -1.
        rig.processor.processOrientation (RotationMatrix::fromEulerAngles (0.0f, -angle * 0.3f, -angle));
    }

    // A total for the run, not an average, so it depends on the iteration count.
    state.counters["events"] = (double) rig.listener.events;
}
BENCHMARK (BM_OrientationSample);

void BM_GyroscopeSample (benchmark::State& state)
{
    ProcessorWithListener rig;
    int i = 0;

    for (auto _ : state)
    {
        ++i;
        // The periods 13, 7 and 11 share no factor, so the triple repeats only after 1001 samples;
        // sample 13 gives 0, 120, -30.
        rig.processor.processGyroscope (
            { (float) (i % 13) * 60.0f, (float) (i % 7) * 20.0f, (float) (i % 11) * -15.0f });
    }

    state.counters["gestures"] = (double) rig.listener.events;
}
BENCHMARK (BM_GyroscopeSample);

void BM_PacketReceived (benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the device and analyser built on it.
    KorvelEngine engine { Engine::Options { .runsDeviceThread = false } };
    TestDevice device (engine.devices(), TestDevice::makeNode());
    auto analyser = std::make_unique<ConnectionAnalyser> (device);
    auto stream = analyser->addStream ("Orientation", 50.0f);

    for (auto _ : state)
        stream->packetReceived();
}
BENCHMARK (BM_PacketReceived);
} // namespace

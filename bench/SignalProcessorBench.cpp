// One value through a signal processor node: in at its receive port, through
// the processor, out along its send port's cord, as the device thread carries it.

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "model/InvertProcessor.h"
#include "model/ProcessorFactory.h"
#include "model/SignalProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
class EndNode final : public SceneNode
{
public:
    EndNode (Engine& engine, int numReceive, int numSend) : id (engine.getUniqueIds().next())
    {
        createPorts (engine.getClock(), numReceive, numSend);
    }

    juce::int64 getUniqueId() const override { return id; }
    void processInputValue (int, float value) override { last = value; }

    const juce::int64 id;
    volatile float last = 0.0f;
};

void BM_InvertProcessorNode (benchmark::State& state)
{
    KorvelEngine engine { Engine::Options { .runsDeviceThread = false } };

    // Only the built-in processor: a benchmark loads nothing from the user's folders.
    auto& factory = engine.processors();
    if (factory.getProcessorInfos().isEmpty())
        factory.registerCoreProcessor<InvertProcessor>();

    SignalProcessor node (juce::ValueTree (IDs::SIGNALPROCESSOR, { { IDs::ProcessorId, "invert" } }), engine);
    EndNode source (engine, 0, 1), sink (engine, 1, 0);
    source.connectSendPort (0, node.getReceivePort (0));
    node.connectSendPort (0, sink.getReceivePort (0));

    float value = 0.0f;

    for (auto _ : state)
    {
        value = value > 1.0f ? 0.0f : value + 0.001f;
        source.sendOutputValue (0, value);
    }
}
} // namespace

BENCHMARK (BM_InvertProcessorNode)->Unit (benchmark::kNanosecond);

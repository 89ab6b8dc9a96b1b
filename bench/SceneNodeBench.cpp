// One value from a node's send port along patch cords through a chain of
// forwarding nodes, on the calling thread, as the device thread carries it.

#include "core/Clock.h"
#include "core/UniqueIds.h"
#include "model/SceneNode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
class ForwardingNode final : public SceneNode
{
public:
    explicit ForwardingNode (UniqueIds& ids) : id (ids.next()) { createPorts (Clock::system(), 1, 1); }

    juce::int64 getUniqueId() const override { return id; }

    void processInputValue (int, float value) override
    {
        received = received + 1;
        sendOutputValue (0, value);
    }

    const juce::int64 id;
    volatile int received = 0;
};

/** Arg 0: nodes in the chain; arg 1: 1 when the last node's cord leads back to the first. */
void BM_SceneNodeDelivery (benchmark::State& state)
{
    UniqueIds ids { Clock::system() };
    std::vector<std::unique_ptr<ForwardingNode>> chain;

    for (int i = 0; i <= state.range (0); ++i)
        chain.push_back (std::make_unique<ForwardingNode> (ids));

    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->connectSendPort (0, chain[i + 1]->getReceivePort (0));

    if (state.range (1) != 0)
        chain.back()->connectSendPort (0, chain[1]->getReceivePort (0));

    float value = 0.0f;

    for (auto _ : state)
        chain.front()->sendOutputValue (0, value += 1.0f);

    state.counters["hops"] = (double) state.range (0);
}
} // namespace

BENCHMARK (BM_SceneNodeDelivery)
    ->Args ({ 1, 0 })
    ->Args ({ 4, 0 })
    ->Args ({ 16, 0 })
    ->Args ({ 4, 1 })
    ->Unit (benchmark::kNanosecond);

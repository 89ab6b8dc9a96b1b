#pragma once

#include "core/Engine.h"
#include "model/SceneNode.h"

#include <vector>

/** The two ends of a patch in tests: a node that only sends, or one that records what arrives. */
class EndNode final : public SceneNode
{
public:
    EndNode (Engine& engine, int numReceive, int numSend) : id (engine.getUniqueIds().next())
    {
        createPorts (engine.getClock(), numReceive, numSend);
    }

    juce::int64 getUniqueId() const override { return id; }
    void processInputValue (int, float value) override { received.push_back (value); }

    const juce::int64 id;
    std::vector<float> received;
};

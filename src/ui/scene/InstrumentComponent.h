#pragma once

#include "core/ModelIDs.h"
#include "ui/scene/NodeTile.h"

/** The tile of a music tool: its name or kind, and no ports: cords never reach a music tool. */
class InstrumentComponent : public NodeTile
{
public:
    explicit InstrumentComponent (const juce::ValueTree& instrumentTree) : NodeTile (instrumentTree) {}

private:
    juce::String getDisplayedText() const override
    {
        const auto name = tree[IDs::Name].toString();
        return name.isNotEmpty() ? name : tree[IDs::Type].toString();
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentComponent)
};

#pragma once

#include "ui/scene/NodeTile.h"
#include "ui/scene/SceneNodeUIElement.h"

#include <vector>

/**
    The tile of a mapping output: its name (or how many outputs it groups) and
    one receive port. The canvas places its output summaries below it when the
    node is expanded; this tile has none of its own yet.
*/
class MappingOutputComponent : public NodeTile
{
public:
    explicit MappingOutputComponent (const juce::ValueTree& outputTree);

    SceneNodeUIElement& getSceneNodeUIElement() noexcept { return element; }

    /** One summary per output, in output order, for the canvas to place. */
    const std::vector<std::shared_ptr<juce::Component>>& getSummaryComponents() const noexcept { return summaries; }

    /** Its name; without one, what its one output sends ("CC 1/20"), how many outputs it groups, or that it is empty. */
    juce::String getDisplayedText() const override;

private:
    SceneNodeUIElement element;
    std::vector<std::shared_ptr<juce::Component>> summaries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingOutputComponent)
};

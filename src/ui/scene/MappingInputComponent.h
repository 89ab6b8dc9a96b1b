#pragma once

#include "ui/scene/NodeTile.h"
#include "ui/scene/SceneNodeUIElement.h"

/**
    The tile of a mapping input: its name, two send ports (the second only for
    toggle and gate events) with their activity indicators. A press with alt
    lights what the input feeds and dims the rest until the release.
*/
class MappingInputComponent : public NodeTile
{
public:
    explicit MappingInputComponent (const juce::ValueTree& inputTree);

    SceneNodeUIElement& getSceneNodeUIElement() noexcept { return element; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void updateAltSendPort();

    SceneNodeUIElement element;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingInputComponent)
};

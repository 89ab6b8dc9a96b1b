#pragma once

#include "ui/InspectorPanelComponent.h"
#include "ui/mapping/InputCombinationViewport.h"

class KorvelEngine;

/**
    The "Inputs" panel of an inspector: which device inputs drive a mapping
    input, a chord, a melody or an instrument parameter, and of which kinds
    its owner takes them.
*/
class InputCombinationPanel : public InspectorPanelComponent
{
public:
    /** Edits inputs of the engine's devices. */
    InputCombinationPanel (KorvelEngine& engine, bool allowEvents, bool allowQualifiers, bool allowMovement,
                           juce::String caption = {});

    void setInputCombination (juce::ValueTree combination);

    /** A drop without a drag: the sidebar's double click and the music tools' inspectors hand inputs in here. */
    void itemDropped (const juce::DragAndDropTarget::SourceDetails& details);

    InputCombinationComponent& getDropArea() noexcept { return viewport.getDropArea(); }
    InputCombinationViewport& getViewport() noexcept { return viewport; }

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override;

private:
    const bool allowsEvents, allowsQualifiers, allowsMovement;
    InputCombinationViewport viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputCombinationPanel)
};

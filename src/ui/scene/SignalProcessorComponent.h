#pragma once

#include "ui/look/IconButton.h"
#include "ui/scene/SceneNodeUIElement.h"
#include "ui/scene/SelectableComponent.h"

class Engine;

/**
    The tile of a signal processor: a small block in its label colour with
    "~" and the processor's id in a header band, ports on both edges and a
    settings button that opens the parameter editor. The user drags it up and
    down; the canvas places it that far below the top of its columns.
*/
class SignalProcessorComponent : public SelectableComponent,
                                 private juce::ValueTree::Listener,
                                 public juce::SettableTooltipClient
{
public:
    /** A tile of a processor of a scene of the engine; its send indicators fade by the engine's clock. */
    SignalProcessorComponent (Engine& engineToUse, const juce::ValueTree& processorTree);
    ~SignalProcessorComponent() override;

    juce::ValueTree getValueTree() override { return tree; }
    int getYPosition() const noexcept { return yPosition; }

    SceneNodeUIElement& getSceneNodeUIElement() noexcept { return element; }
    juce::Button& getSettingsButton() noexcept { return settingsButton; }

    /** What the header band reads: "~" and the processor's id. */
    juce::String getHeaderText() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    static constexpr int headerHeight = 12, footerHeight = 6, buttonSize = 20;

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void showParameters();

    const Engine& engine; // whose user interface's selection outlines the tile
    juce::ValueTree tree;
    SceneNodeUIElement element;
    int yPosition = 0, dragStartY = 0;
    juce::Colour labelColour;
    IconButton settingsButton { "settings_24px", 0.5f, "ButtonStyleBlackIcon" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalProcessorComponent)
};

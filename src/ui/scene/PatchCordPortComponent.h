#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    One patch-cord port on the edge of a node tile: a small diamond that lights
    up under the pointer. Cords are dragged out of send ports; receive ports
    only take them. Ports are children of the canvas, not of their tile.
*/
class PatchCordPortComponent : public juce::Component,
                               public juce::SettableTooltipClient
{
public:
    enum Kind
    {
        receive = 0,
        send = 1
    };

    PatchCordPortComponent (juce::int64 nodeId, int portIndex, int kind);

    bool isPortActive() const noexcept { return active; }
    void setPortActive (bool shouldBeActive) noexcept { active = shouldBeActive; }

    bool isHighlighted() const noexcept { return hovered; }
    void setHighlighted (bool shouldBeHighlighted);

    juce::int64 getNodeId() const noexcept { return nodeId; }
    int getPortIndex() const noexcept { return portIndex; }
    int getKind() const noexcept { return kind; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    bool hovered = false;
    bool active = true;
    juce::int64 nodeId;
    int portIndex;
    int kind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchCordPortComponent)
};

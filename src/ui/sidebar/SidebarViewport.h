#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The sidebar's viewport: no scroll bars, and soft shadows at an edge with more content beyond it. */
class SidebarViewport : public juce::Viewport
{
public:
    static constexpr int shadowDepth = 80;
    static constexpr float maximumShadowAlpha = 0.4f;

    void paintOverChildren (juce::Graphics& g) override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    void updateShadowFlags();

    bool isTopShadowShown() const noexcept { return topShadowShown; }
    bool isBottomShadowShown() const noexcept { return bottomShadowShown; }

    /** The shadow's opacity for a distance to the edge of the content: 0.4 at 80 pixels and more. */
    static float shadowAlpha (int distance);

private:
    bool topShadowShown = false, bottomShadowShown = false;
};

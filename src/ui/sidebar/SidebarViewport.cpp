/*
 * Draws fading shadows over the top and bottom of a scrolled view to hint at content beyond them.
 * Scrolling, and moves or resizes of the content, refresh two flags that decide whether each
 * shadow shows; painting reads the flags and works out depth and opacity from the current scroll
 * position.
 */
#include "ui/sidebar/SidebarViewport.h"

float SidebarViewport::shadowAlpha (int distance)
{
    // Grows in a straight line: 20 pixels give 0.4 * 20 / 80 = 0.1. There is no limit here, so
    // callers cap the distance at shadowDepth first.
    return maximumShadowAlpha * (float) distance / (float) shadowDepth;
}

void SidebarViewport::updateShadowFlags()
{
    const auto vy = getViewPositionY();
    const auto vh = getViewHeight();
    const auto* content = getViewedComponent();
    const auto ch = content != nullptr ? content->getHeight() : 0;

    // The top shadow deepens with every pixel of the first 80, so it repaints there too.
    if (topShadowShown != (vy > 0) || vy <= shadowDepth)
    {
        topShadowShown = vy > 0;
        repaint();
    }

    // Content 500 high in a view of 200 shows the bottom shadow until the position reaches 300.
    const auto bottom = vy + vh < ch && vh < ch;

    if (bottom != bottomShadowShown)
    {
        bottomShadowShown = bottom;
        repaint();
    }
}

void SidebarViewport::visibleAreaChanged (const juce::Rectangle<int>&) { updateShadowFlags(); }

void SidebarViewport::componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized)
{
    updateShadowFlags();
    juce::Viewport::componentMovedOrResized (component, wasMoved, wasResized);
}

void SidebarViewport::paintOverChildren (juce::Graphics& g)
{
    const auto vy = getViewPositionY();
    const auto vh = getViewHeight();
    const auto* content = getViewedComponent();
    const auto ch = content != nullptr ? content->getHeight() : 0;
    const auto w = (float) getWidth();
    int topBand = 0;

    if (topShadowShown)
    {
        const auto d = juce::jmin (vy, shadowDepth);
        topBand = juce::jmin (d, getHeight());
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (shadowAlpha (d)), 0.0f, 0.0f,
                                                 juce::Colours::transparentBlack, 0.0f, (float) topBand, false));
        g.fillRect (0.0f, 0.0f, w, (float) topBand);
    }

    if (bottomShadowShown)
    {
        const auto e = juce::jmin (ch - vy - vh, shadowDepth);
        // The bottom band gets only the height the top band leaves, so the two never overlap. In a
        // viewport 100 high with both distances at 80, the top takes 80 and the bottom 20, though
        // its opacity still follows the full 80.
        const auto b = juce::jmin (e, getHeight() - topBand);
        const auto top = (float) (getHeight() - b);
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, top,
                                                 juce::Colours::black.withAlpha (shadowAlpha (e)), 0.0f,
                                                 (float) getHeight(), false));
        g.fillRect (0.0f, top, w, (float) b);
    }
}

#pragma once

#include "core/Clock.h"
#include "ui/InspectorPanelComponent.h"

/**
    The ring inspector's panel "Tap": twenty nested squares that light from
    the centre outwards as far as the last tap's strength reached, and go
    out again over the following second.
*/
class HaloRingTapPanel : public InspectorPanelComponent,
                         public ClockTimer
{
public:
    /** Ticks by the clock, which must outlive it. */
    explicit HaloRingTapPanel (Clock& clock);
    ~HaloRingTapPanel() override;

    /** Raises the level to the square root of the tap's strength; a negative strength changes nothing. */
    void addTapSignal (float value);
    float getTapLevel() const noexcept { return tapLevel; }

    /** Every tick the level falls by a fifth, to nothing below 0.01, and the panel is repainted. */
    void timerCallback() override;

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int>) override {}
    int getPreferredWidth() override { return 186; }

    /** The square all twenty are centred in, within the content area. */
    static juce::Rectangle<int> getSquareArea (juce::Rectangle<int> contentArea);

    static constexpr int tickIntervalMs = 41, numSquares = 20;

private:
    float tapLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HaloRingTapPanel)
};

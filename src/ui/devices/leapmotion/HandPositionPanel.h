#pragma once

#include "ui/InspectorPanelComponent.h"

/**
    The inspector panel "Hand Position": the hand seen from above as a dot
    in a square, and its height as a bar above the square.
*/
class HandPositionPanel final : public InspectorPanelComponent
{
public:
    HandPositionPanel();

    void setLeftToRight (float value) noexcept { leftToRight = value; }
    void setFrontToBack (float value) noexcept { frontToBack = value; }
    void setHeight (float value) noexcept { height = value; }

    float getLeftToRight() const noexcept { return leftToRight; }
    float getFrontToBack() const noexcept { return frontToBack; }
    float getHeightValue() const noexcept { return height; }

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int>) override {}
    int getPreferredWidth() override { return 100; }

private:
    float leftToRight = 0.5f, frontToBack = 0.5f, height = 0.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HandPositionPanel)
};

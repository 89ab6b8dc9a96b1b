#pragma once

#include "ui/InspectorPanelComponent.h"

#include <array>

/**
    The suit's body seen from the front: 17 joints joined by 14 bones on
    black, the head marked by a white dot. The inspector writes the joints;
    the panel repaints ten times a second.
*/
class StickPersonPanel final : public InspectorPanelComponent,
                               private juce::Timer
{
public:
    static constexpr int numJoints = 17;
    static constexpr int numBones = 14;

    /** The bones as joint pairs, in drawing order. */
    static const std::array<std::array<int, 2>, numBones> bones;

    StickPersonPanel();

    void paintContent (juce::Graphics& g, juce::Rectangle<int> area) override;
    void layoutContent (juce::Rectangle<int>) override {}
    int getPreferredWidth() override { return 300; }

    /** Where a joint (x, y, each -1 ... 1) lands in the area. */
    static juce::Point<float> mapJoint (juce::Point<float> joint, juce::Rectangle<int> area);

    std::array<juce::Point<float>, numJoints> joints {};

private:
    void timerCallback() override { repaint(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StickPersonPanel)
};

#pragma once

#include "devices/other/LeapMotion.h"
#include "ui/InspectorPanelComponent.h"

#include <array>

/**
    The inspector panel "Flex" of a hand tracker: a bar per finger joint, or
    the picture of either camera; a click on the panel moves on to the next
    of the three views. It repaints itself ten times a second.
*/
class LeapMotionFlexPanel final : public InspectorPanelComponent,
                                  public juce::Timer
{
public:
    static constexpr int numValues = LeapMotion::numFlexInputs;
    static constexpr int refreshIntervalMs = 100;

    explicit LeapMotionFlexPanel (LeapMotion& device);
    ~LeapMotionFlexPanel() override;

    /** Stores a joint's flex; an index outside 0 ... 13 is ignored. */
    void setFingerFlex (int index, float value);
    float getFingerFlex (int index) const { return flex[(size_t) juce::jlimit (0, numValues - 1, index)]; }

    /** 0 the finger bars, 1 camera 1, 2 camera 2. */
    int getViewMode() const noexcept { return viewMode; }

    void mouseDown (const juce::MouseEvent& event) override;
    void timerCallback() override { repaint(); }
    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int>) override {}
    int getPreferredWidth() override { return 250; }

private:
    void paintBars (juce::Graphics& g, juce::Rectangle<int> area);
    void paintCamera (juce::Graphics& g, juce::Rectangle<int> area, int camera);

    LeapMotion& device;
    int viewMode = 0;
    std::array<float, numValues> flex {};
    juce::Image picture; // the camera's bytes as an opaque grey image, reused while the size stays

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeapMotionFlexPanel)
};

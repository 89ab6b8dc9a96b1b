#pragma once

#include "ui/InspectorPanelComponent.h"

#include <array>

/*
    The phone app's display panels in its inspector: they show what the app's
    pads, sliders and buttons report and take no clicks.
*/

/** "Pads": the app's 3 × 3 pads, numbered 1 to 9 row by row, lit while pressed. */
class PhonePadsPanelComponent final : public InspectorPanelComponent
{
public:
    PhonePadsPanelComponent();

    void setPadState (int index, bool on);
    bool isPadOn (int index) const noexcept { return pads[(size_t) index]; }

    /** The cell of pad 0 ... 8 in the content area: up to 55 pixels square, 5 apart, inside a 5-pixel margin. */
    static juce::Rectangle<int> getPadArea (juce::Rectangle<int> contentArea, int index);

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int>) override {}
    int getPreferredWidth() override { return 186; }

private:
    std::array<bool, 9> pads {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhonePadsPanelComponent)
};

/** "Sliders": the app's six sliders as bars filled from the left. */
class PhoneSlidersPanelComponent final : public InspectorPanelComponent
{
public:
    PhoneSlidersPanelComponent();

    /** An index outside 0 ... 5 is ignored. */
    void setSliderValue (int index, float value);
    float getSliderValue (int index) const noexcept { return sliders[(size_t) index]; }

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int>) override {}
    int getPreferredWidth() override { return 186; }

private:
    std::array<float, 6> sliders {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhoneSlidersPanelComponent)
};

/** "Buttons": the app's four buttons as stacked bars, lit while pressed. */
class PhoneButtonsPanelComponent final : public InspectorPanelComponent
{
public:
    PhoneButtonsPanelComponent();

    void setButtonState (int index, bool on);
    bool isButtonOn (int index) const noexcept { return buttons[(size_t) index]; }

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int>) override {}
    int getPreferredWidth() override { return 186; }

private:
    std::array<bool, 4> buttons {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhoneButtonsPanelComponent)
};

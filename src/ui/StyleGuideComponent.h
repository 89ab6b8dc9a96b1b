#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    A developer's view of the colour palette: every shade of every palette hue
    as a grid of swatches on the window background, one row per hue, in the
    current theme.
*/
class StyleGuideComponent final : public juce::Component
{
public:
    StyleGuideComponent() = default;

    void paint (juce::Graphics& g) override;

    static constexpr int numHues = 20, margin = 20, rowHeight = 30, swatchWidth = 40, gap = 10;
    static constexpr std::array<int, 10> shades { 50, 100, 200, 300, 400, 500, 600, 700, 800, 900 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleGuideComponent)
};

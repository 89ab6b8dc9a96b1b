#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Healthcheck
{
/** A vector shape in one colour, scaled to fit the component with its proportions kept and centred. */
class Icon final : public juce::Component
{
public:
    Icon (const juce::Path& path, juce::Colour colour);

    juce::Colour getColour() const noexcept { return colour; }
    void paint (juce::Graphics&) override;

private:
    juce::Path path;
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Icon)
};
} // namespace Healthcheck

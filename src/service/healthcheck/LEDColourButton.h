#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Healthcheck
{
/** One answer of the LED test: a button that is all its colour, darker while the mouse is over it. */
class LEDColourButton final : public juce::Button
{
public:
    explicit LEDColourButton (juce::Colour colour);

    juce::Colour getColour() const noexcept { return colour; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDColourButton)
};
} // namespace Healthcheck

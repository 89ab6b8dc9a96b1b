/*
 * Fills the whole button with its colour, darkened under the mouse; the pressed state and the
 * button's name are not drawn.
 */
#include "service/healthcheck/LEDColourButton.h"

namespace Healthcheck
{
LEDColourButton::LEDColourButton (juce::Colour buttonColour) : juce::Button ("LEDColour"), colour (buttonColour) {}

void LEDColourButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.fillAll (highlighted ? colour.darker (0.4f) : colour);
}
} // namespace Healthcheck

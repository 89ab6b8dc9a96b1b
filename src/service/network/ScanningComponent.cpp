/*
 * Dims what lies beneath with half-transparent black and centres a white text in the bottom 50
 * pixels, or in the full height when that is less.
 */
#include "service/network/ScanningComponent.h"

namespace ConfigScreens
{
ScanningComponent::ScanningComponent (const juce::String& textToShow) : text (textToShow) {}

void ScanningComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 128));
    g.setColour (juce::Colours::white);
    auto bounds = getLocalBounds();
    g.drawText (text, bounds.removeFromBottom (juce::jmin (50, bounds.getHeight())), juce::Justification::centred,
                false);
}
} // namespace ConfigScreens

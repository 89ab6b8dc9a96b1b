/*
 * Fetches one drawable per theme at construction and chooses between them at each paint, so a
 * theme change needs only a repaint; a null icon draws nothing.
 */
#include "ui/look/IconComponent.h"

#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"

IconComponent::IconComponent (const juce::String& name, juce::Colour lightColour, juce::Colour darkColour)
    : iconName (name),
      lightIcon (ondo::Icons::find (name, lightColour)),
      darkIcon (ondo::Icons::find (name, darkColour))
{
}

void IconComponent::paint (juce::Graphics& g)
{
    if (const auto& icon = isLightTheme() ? lightIcon : darkIcon)
        icon->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

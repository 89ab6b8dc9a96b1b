/*
 * Paints a chord or melody button from flags its owner sets: the toggle state picks the fill,
 * hasEmptyText picks between number and text, and isSelected adds the outline.
 */
#include "ui/music/MusicalElementSelectionButton.h"

#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

MusicalElementSelectionButton::MusicalElementSelectionButton (int elementIndex)
    : juce::Button ("MusicalElementSelectionButton"),
      index (elementIndex)
{
    setClickingTogglesState (false);
    setTooltip (Tooltips::getTooltip (7));
}

void MusicalElementSelectionButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.fillAll (getToggleState() ? getColourForId (::ColourIds::accent) : getThemedColour (29, 37));

    // Indices start at 0 but the numbers shown start at 1, so element 0 reads "1".
    const auto text = hasEmptyText ? juce::String (index + 1) : getButtonText();
    g.setColour (hasEmptyText ? getThemedColour (23, 39) : getThemedColour (::ColourIds::black, ::ColourIds::white));
    g.setFont (juce::Font (juce::String(), 12.0f, juce::Font::plain));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);

    if (isSelected)
    {
        g.setColour (getThemedColour (::ColourIds::black, ::ColourIds::white));
        g.drawRect (getLocalBounds(), 1);
    }
}

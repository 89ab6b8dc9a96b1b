/*
 * Wraps one text editor that fills the component and passes its text changes on to a callback. The
 * search words are not stored but worked out from the current text at each call.
 */
#include "ui/presets/PresetSearchComponent.h"

#include "presets/Preset.h"
#include "ui/look/ThemeColours.h"

PresetSearchComponent::PresetSearchComponent()
{
    addAndMakeVisible (searchEditor);
    searchEditor.onTextChange = [this]
    {
        // Calling an empty std::function would throw, so an unset callback is skipped.
        if (onSearchTextChanged)
            onSearchTextChanged();
    };

    // Sets the colours and placeholder for the first display.
    lookAndFeelChanged();
}

juce::StringArray PresetSearchComponent::getSearchTokens() const
{
    return Preset::getSearchTokens (searchEditor.getText());
}

void PresetSearchComponent::resized() { searchEditor.setBounds (getLocalBounds()); }

void PresetSearchComponent::lookAndFeelChanged()
{
    searchEditor.setColour (juce::TextEditor::textColourId, getThemedColour (41, 20));
    searchEditor.setColour (juce::TextEditor::backgroundColourId, getThemedColour (26, 34));
    searchEditor.setColour (juce::TextEditor::outlineColourId, getThemedColour (24, 36));
    searchEditor.setColour (juce::TextEditor::focusedOutlineColourId, getColourForId (42));
    searchEditor.setTextToShowWhenEmpty ("Search...", getThemedColour (23, 38));
}

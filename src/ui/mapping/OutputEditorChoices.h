#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/**
    The fixed choices the speech and system control editors offer: the voices
    by name with their locale text, and the system actions a user may pick.
    Both are made once and never change.
*/
namespace OutputEditorChoices
{
/** The 73 voices in the order the voice chooser lists them, "Default" first with an empty locale. */
const std::vector<std::pair<juce::String, juce::String>>& speechVoices();

/** The actions the system control editor offers, in order. */
const std::vector<juce::Identifier>& systemControlActions();

/** The display name of an action: "Load File", "Keynote: Next Slide"...; "System Control Name Error" for others. */
juce::String getSystemControlActionName (const juce::Identifier& action);
} // namespace OutputEditorChoices

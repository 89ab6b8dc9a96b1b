#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Asks the user which glove generation to add. The program hands its engine
    the window that asks; tests hand theirs their own answer.
*/
class GloveTypeChooser
{
public:
    virtual ~GloveTypeChooser() = default;

    /** Calls onChosen later, on the message thread, with the chosen DeviceType; not at all when the user cancels. */
    virtual void chooseGloveType (std::function<void (juce::String)> onChosen) = 0;
};

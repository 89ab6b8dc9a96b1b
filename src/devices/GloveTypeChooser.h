#pragma once

#include "core/InstallableSeam.h"

#include <juce_core/juce_core.h>

#include <functional>

/**
    Asks the user which glove generation to add. The user interface installs
    the window that asks; tests install their own answer.
*/
class GloveTypeChooser : public InstallableSeam<GloveTypeChooser>
{
public:
    /** Calls onChosen later, on the message thread, with the chosen DeviceType; not at all when the user cancels. */
    virtual void chooseGloveType (std::function<void (juce::String)> onChosen) = 0;
};

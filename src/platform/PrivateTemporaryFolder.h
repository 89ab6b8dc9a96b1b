#pragma once

#include <juce_core/juce_core.h>

/**
    A new folder in the user's temporary folder that only the user can open,
    made under a name no other program could have taken first, for files that
    must not be shared with or swapped by anyone else. Returns an empty File
    when none could be made. Made in the given folder instead, when there is
    one.
*/
juce::File createPrivateTemporaryFolder (const juce::String& namePrefix, const juce::File& parent = {});

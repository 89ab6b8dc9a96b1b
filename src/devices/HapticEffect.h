#pragma once

#include <juce_core/juce_core.h>

/** One vibration effect of a glove kind: the code sent to the glove and the name shown in menus. */
struct HapticEffect
{
    int code = 0;
    juce::String name;
};

#pragma once

#include <juce_core/juce_core.h>

/** One entry of the processor list that the "Add Signal Processor" menu shows. */
struct ProcessorInfo
{
    enum Kind
    {
        builtIn = 0,
        plugIn = 1
    };

    juce::String name;
    juce::String description;
    juce::String version;
    int kind = builtIn;
};

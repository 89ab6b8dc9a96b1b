#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace testing_support
{
/** A node's property names in the order it holds them, as a stored file would write them. */
inline juce::StringArray propertyNames (const juce::ValueTree& node)
{
    juce::StringArray names;

    for (int i = 0; i < node.getNumProperties(); ++i)
        names.add (node.getPropertyName (i).toString());

    return names;
}
} // namespace testing_support

/*
 * Registers itself with each tree it holds and passes changes on to whichever functions are set at
 * that moment.
 */
#include "devices/ring/ValueTreeListener.h"

namespace halo
{
ValueTreeListener::ValueTreeListener (std::vector<juce::ValueTree> treesToListenTo)
    : trees (std::move (treesToListenTo))
{
    // JUCE ties a listener to one ValueTree object, not to the data behind it, so the stored
    // handles are the ones to register with, and the destructor must remove itself from the same
    // ones.
    for (auto& tree : trees)
        tree.addListener (this);
}

ValueTreeListener::~ValueTreeListener()
{
    for (auto& tree : trees)
        tree.removeListener (this);

    trees.clear();
    onChildAdded = nullptr;
    onChildRemoved = nullptr;
    onPropertyChanged = nullptr;
}

void ValueTreeListener::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (onPropertyChanged)
        onPropertyChanged (tree, property);
}

void ValueTreeListener::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (onChildAdded)
        onChildAdded (parent, child);
}

void ValueTreeListener::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    if (onChildRemoved)
        onChildRemoved (parent, child, index);
}
} // namespace halo

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace halo
{
/**
    Hands three kinds of change, anywhere below the trees it is given, to
    functions: a property set, a child added and a child removed. A function
    left empty ignores its kind.
*/
class ValueTreeListener final : public juce::ValueTree::Listener
{
public:
    /** Keeps its own handles of the trees and listens to each. */
    explicit ValueTreeListener (std::vector<juce::ValueTree> treesToListenTo);

    /** Stops listening before the functions go. */
    ~ValueTreeListener() override;

    std::function<void (juce::ValueTree& tree, const juce::Identifier& property)> onPropertyChanged;
    std::function<void (juce::ValueTree& parent, juce::ValueTree& child)> onChildAdded;
    std::function<void (juce::ValueTree& parent, juce::ValueTree& child, int index)> onChildRemoved;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

private:
    std::vector<juce::ValueTree> trees;

    JUCE_DECLARE_NON_COPYABLE (ValueTreeListener)
};
} // namespace halo

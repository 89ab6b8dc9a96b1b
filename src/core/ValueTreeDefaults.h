#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The properties one kind of node may carry, with their defaults. Applying it
    brings a node into that shape: undeclared properties go, stored values of
    declared ones stay, missing ones get their default, in declaration order.
*/
class ValueTreeDefaults
{
public:
    explicit ValueTreeDefaults (juce::Identifier nodeType) : type (std::move (nodeType)) {}

    ValueTreeDefaults& declare (const juce::Identifier& name, const juce::var& defaultValue);

    /** Without undo; listeners of the node see the removals and then the sets. */
    void applyTo (juce::ValueTree& target) const;

    const juce::Identifier& getType() const noexcept { return type; }
    const juce::NamedValueSet& getProperties() const noexcept { return properties; }

private:
    juce::Identifier type;
    juce::NamedValueSet properties;
};

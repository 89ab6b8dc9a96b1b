/*
 * Rebuilds a node's properties from the declared list: applyTo saves the present values, empties
 * the node and sets the declared names again. The declaration order comes from this rebuild, since
 * setting an existing property would leave it in its old place.
 */
#include "core/ValueTreeDefaults.h"

ValueTreeDefaults& ValueTreeDefaults::declare (const juce::Identifier& name, const juce::var& defaultValue)
{
    properties.set (name, defaultValue);
    return *this;
}

void ValueTreeDefaults::applyTo (juce::ValueTree& target) const
{
    if (! target.isValid())
        return;

    juce::NamedValueSet stored;

    for (int i = 0; i < target.getNumProperties(); ++i)
    {
        const auto name = target.getPropertyName (i);
        stored.set (name, target.getProperty (name));
    }

    target.removeAllProperties (nullptr);

    for (auto& declared : properties)
        target.setProperty (declared.name, stored.contains (declared.name) ? stored[declared.name] : declared.value,
                            nullptr);
}

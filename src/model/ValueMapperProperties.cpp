/*
 * Carries the mapping properties of a ValueTree node over to a ValueMapper: readAll() takes the
 * whole set, apply() the one property that changed, and isMapperProperty() tests a name without
 * touching a mapper.
 */
#include "model/ValueMapperProperties.h"

#include "core/ModelIDs.h"

namespace
{
// A property the node lacks arrives as a void var and converts to 0.
float floatOf (const juce::var& value) { return (float) (double) value; }
} // namespace

void ValueMapperProperties::readAll (ValueMapper& mapper, const juce::ValueTree& node)
{
    mapper.setRanges (floatOf (node[IDs::InputMin]), floatOf (node[IDs::InputMax]), floatOf (node[IDs::OutputMin]),
                      floatOf (node[IDs::OutputMax]), floatOf (node[IDs::WarpFactor]));
}

bool ValueMapperProperties::isMapperProperty (const juce::Identifier& property)
{
    return property == IDs::InputMin || property == IDs::InputMax || property == IDs::OutputMin ||
           property == IDs::OutputMax || property == IDs::WarpFactor;
}

bool ValueMapperProperties::apply (ValueMapper& mapper, const juce::ValueTree& node, const juce::Identifier& property)
{
    // Read before the name is known to match; for a foreign property the value goes unused and the
    // mapper stays as it was.
    const auto value = floatOf (node[property]);

    if (property == IDs::InputMin)
        mapper.setInputMin (value);
    else if (property == IDs::InputMax)
        mapper.setInputMax (value);
    else if (property == IDs::OutputMin)
        mapper.setOutputMin (value);
    else if (property == IDs::OutputMax)
        mapper.setOutputMax (value);
    else if (property == IDs::WarpFactor)
        mapper.setWarpFactor (value);
    else
        return false;

    return true;
}

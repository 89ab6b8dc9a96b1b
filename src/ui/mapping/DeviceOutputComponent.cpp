/*
 * Stores an editor's new value in its bound node, if any.
 */
#include "ui/mapping/DeviceOutputComponent.h"

#include "core/ModelIDs.h"

void DeviceOutputComponent::setOutputValue (juce::var value)
{
    if (node.isValid())
        node.setProperty (IDs::OutputValue, value, nullptr);
}

/*
 * Maps an input kind's number to fixed English text through one stateless switch.
 */
#include "devices/DeviceInputEvent.h"

juce::String getInputTypeName (int type)
{
    switch (type)
    {
        case (int) DeviceInputType::Event:        return "Event";
        case (int) DeviceInputType::Qualifier:    return "Qualifier";
        case (int) DeviceInputType::Movement:     return "Movement";
        case (int) DeviceInputType::QualifierSet: return "Qualifier Set";
        // Any number outside 1 to 4, such as 0, lands here.
        default:                                  return "NAME ERROR";
    }
}

/*
 * Stores a classifier's training set and finds posture names in the owner's device tree, where
 * both live as properties; getPostureNameValue leaves the range check to getPostureNameProperty.
 */
#include "devices/PostureClassifierOwner.h"

#include "devices/DeviceIDs.h"

void PostureClassifierOwner::storeTrainingSet (PostureClassifier&, const juce::String& text)
{
    getDeviceTree().setProperty (IDs::PostureTrainingSet, text, nullptr);
}

juce::Value PostureClassifierOwner::getPostureNameValue (int index)
{
    const auto property = getPostureNameProperty (index);

    if (property.isNull())
        return {};

    return getDeviceTree().getPropertyAsValue (property, nullptr);
}

juce::Identifier PostureClassifierOwner::getPostureNameProperty (int index)
{
    static const juce::Identifier names[maxNamedPostures] { IDs::PostureName1, IDs::PostureName2, IDs::PostureName3,
                                                            IDs::PostureName4, IDs::PostureName5, IDs::PostureName6,
                                                            IDs::PostureName7, IDs::PostureName8, IDs::PostureName9 };

    // An index such as 9 or -1 gives a null identifier, which getPostureNameValue answers with a
    // Value that is not bound to the tree.
    return juce::isPositiveAndBelow (index, maxNamedPostures) ? names[index] : juce::Identifier();
}

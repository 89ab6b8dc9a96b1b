#include "ui/scene/MappingOutputComponent.h"

#include "core/ModelIDs.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/OutputIDs.h"
#include "outputs/SceneSwitchOutputDevice.h"
#include "outputs/SystemControlOutputDevice.h"

MappingOutputComponent::MappingOutputComponent (const juce::ValueTree& outputTree)
    : NodeTile (outputTree),
      element (*this, (juce::int64) outputTree[IDs::UniqueId], 1, 0)
{
    element.setPortTitles (getDisplayedText());
}

juce::String MappingOutputComponent::getDisplayedText() const
{
    if (const auto name = tree[IDs::Name].toString().trim(); name.isNotEmpty())
        return name;

    if (tree.getNumChildren() == 0)
        return "Empty Mapping Output";

    if (tree.getNumChildren() > 1)
        return juce::String (tree.getNumChildren()) + " outputs";

    // One output: what it sends, in a line.
    const auto output = tree.getChild (0);
    const auto type = output.getType();

    if (type == IDs::MIDIOUTPUT)
        return MidiOutputDevice::getSummaryText (output);
    if (type == IDs::OSCOUTPUT)
        return output[IDs::AddressPattern].toString();
    if (type == IDs::DEVICEFEEDBACKOUTPUT)
        return "Feedback";
    if (type == IDs::SCENESWITCHOUTPUT)
        return SceneSwitchOutputDevice::getTargetSceneTitle (output);
    if (type == IDs::GLOBALMUTEOUTPUT)
        return "Global Mute";
    if (type == IDs::SYSTEMCONTROLOUTPUT)
        return SystemControlOutputDevice::getActionName (output);
    if (type == IDs::SPEECHOUTPUT)
        return output[IDs::Text].toString();

    return type.toString();
}

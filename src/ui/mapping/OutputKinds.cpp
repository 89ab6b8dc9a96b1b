/*
 * Looks up the name and node type of an output kind by its index in one fixed table.
 */
#include "ui/mapping/OutputKinds.h"

#include "outputs/OutputIDs.h"

namespace
{
struct Kind
{
    const char* name;
    const juce::Identifier& type;
};

// Doesn't check the index: callers test it with isKind() first.
const Kind& kindAt (int index)
{
    // The order must match the constants in OutputKinds: deviceFeedback is 3, so its row is the
    // fourth.
    static const Kind kinds[OutputKinds::numKinds] = {
        { "MIDI", IDs::MIDIOUTPUT },
        { "OSC", IDs::OSCOUTPUT },
        { "Scene Switch", IDs::SCENESWITCHOUTPUT },
        { "Device Feedback", IDs::DEVICEFEEDBACKOUTPUT },
        { "Global Mute", IDs::GLOBALMUTEOUTPUT },
        { "System Control", IDs::SYSTEMCONTROLOUTPUT },
        { "Speech", IDs::SPEECHOUTPUT },
    };

    return kinds[index];
}

// Accepts 0 to 6; -1 and 7 get the empty results below.
bool isKind (int index) { return index >= 0 && index < OutputKinds::numKinds; }
} // namespace

juce::Identifier OutputKinds::getNodeType (int kindIndex)
{
    return isKind (kindIndex) ? kindAt (kindIndex).type : juce::Identifier();
}

juce::String OutputKinds::getName (int kindIndex)
{
    return isKind (kindIndex) ? juce::String (kindAt (kindIndex).name) : juce::String();
}

/*
 * Keeps the node's text, voice and volume in members for the getters. refreshFromTree reads them
 * all afresh, while valueTreePropertyChanged replaces just the one that changed. WordsPerMinute is
 * declared but has no copy here.
 */
#include "outputs/SpeechOutputDevice.h"

SpeechOutputDevice::SpeechOutputDevice (const juce::ValueTree& node, const EngineFlags& flags)
    : PropertyOwner (IDs::SPEECHOUTPUT),
      OutputDevice (flags)
{
    declareProperty (IDs::Text, juce::String());
    declareProperty (IDs::Voice, "Default");
    declareProperty (IDs::Volume, 1.0);
    declareProperty (IDs::WordsPerMinute, 180);
    setTree (node);
}

void SpeechOutputDevice::refreshFromTree()
{
    bindMuteAndSolo();
    text = tree.getProperty (IDs::Text).toString();
    voice = tree.getProperty (IDs::Voice).toString();
    volume = (float) (double) tree.getProperty (IDs::Volume, 1.0);
}

void SpeechOutputDevice::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // A ValueTree also reports changes in its child nodes, whose properties must not overwrite
    // these.
    if (changed != tree)
        return;

    if (property == IDs::Text)
        text = changed.getProperty (property).toString();
    else if (property == IDs::Voice)
        voice = changed.getProperty (property).toString();
    else if (property == IDs::Volume)
        volume = (float) (double) changed.getProperty (property);
}

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

/**
    What remote control and the scene-switch output ask of the arrangements:
    the arrangement manager hands itself to its engine while it exists.
    Message thread, but for setCurrentActiveScene, which any thread may call.
*/
class ArrangementControl
{
public:
    virtual ~ArrangementControl() = default;

    /** The ARRANGEMENTMANAGER node, whose children are the arrangements. */
    virtual juce::ValueTree getArrangementManagerTree() = 0;

    /** The current arrangement's node, whose children are its scenes. */
    virtual juce::ValueTree getCurrentArrangementTree() = 0;

    virtual int getNumArrangements() const = 0;
    virtual int getCurrentArrangementIndex() const = 0;

    /** Makes a scene of the current arrangement current in a later turn of the message loop; out of range does nothing.
     */
    virtual void setCurrentActiveScene (int index) = 0;

    virtual void sendInitialisersOfScene (int index) = 0;
    virtual void sendExitMessagesOfScene (int index) = 0;

    /** Learns or matches a received MIDI message against the arrangements' assignments. */
    virtual void assignMidiMessage (const juce::String& inputName, const juce::MidiMessage& message) = 0;
};

#pragma once

#include "platform/MidiSequencer.h"

#include <juce_core/juce_core.h>

/**
    What the performer is told at start-up when the program could not make its
    own MIDI port: the cause in their words and what fixes it, and, where the
    sequencer is missing, how to watch the port's MIDI all the same (the MIDI
    port double, with which the port is made and no notice comes). MIDI meant
    for the port is dropped meanwhile, as it always is for a missing port.
*/
struct MidiPortNotice
{
    juce::String title;
    juce::String text;

    /** The notice for the sequencer's state and the driver's error code of the failed port. */
    static MidiPortNotice describe (const MidiSequencer::Status& sequencer, int portError);
};
